#include "app/AppModel.h"

#include "app/MenuItems.h"

namespace moxen {

void AppModel::openSettings() {
    if (m_showSettings)
        m_showSettings();
}

void AppModel::quit() {
    // The delegate answers with the orderly quit.
    m_platform.application->terminate();
}

void AppModel::contextMenu() {
    auto* button = m_trigger ? m_trigger->button() : nullptr;
    if (!button)
        return;
    const QPointer<AppModel> self(this);
    auto menu = std::make_shared<platform::Menu>();
    menu->items = {
        menuItem(QStringLiteral("Moxen 设置…"), QStringLiteral(","),
                 [self] {
                     if (self)
                         self->openSettings();
                 }),
        menuItem(m_paused ? QStringLiteral("继续管理") : QStringLiteral("暂停管理"), {},
                 [self] {
                     if (self)
                         self->togglePause();
                 }),
        platform::MenuItem::separatorItem(),
        menuItem(QStringLiteral("退出 Moxen"), QStringLiteral("q"),
                 [self] {
                     if (self)
                         self->quit();
                 }),
    };
    // Attached only for this click: a left click afterwards must reach the chevron's action again.
    m_trigger->setMenu(menu);
    button->performClick();
    m_trigger->setMenu(nullptr);
}

} // namespace moxen
