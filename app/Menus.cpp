#include "app/AppModel.h"

#include "app/MenuItems.h"

namespace moxen {

namespace {

// Where the bar's menu opens: left of the bar's right edge, under the bar.
constexpr double barMenuInset = 38;
constexpr double barMenuDrop = 4;

} // namespace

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

void AppModel::showBarMenu() {
    const QPointer<AppModel> self(this);
    auto* application = m_platform.application;
    auto menu = std::make_shared<platform::Menu>();
    menu->items = {
        menuItem(QStringLiteral("设置…"), QStringLiteral(","),
                 [self] {
                     if (self)
                         self->barPreferences();
                 }),
        platform::MenuItem::separatorItem(),
        menuItem(QStringLiteral("收起展开栏"), {},
                 [self] {
                     if (self)
                         self->hideBarFromMenu();
                 }),
        // Sent to the application itself, as a menu item without a target would be.
        menuItem(QStringLiteral("退出 Moxen"), QStringLiteral("q"),
                 [application] { application->terminate(); }),
    };
    presentBarMenu(std::move(menu));
}

void AppModel::presentBarMenu(std::shared_ptr<platform::Menu> menu) {
    if (!m_panel || !m_panel->isVisible())
        return;
    // One at a time: a second menu would end the first one's tracking while it is still open.
    if (m_trackingBarMenu)
        return;
    if (m_autoHideTask)
        m_autoHideTask->cancel();
    // Counts as an open menu from now on, so nothing collapses the bar under it.
    m_trackingBarMenu = true;
    const auto frame = m_panel->frame();
    const platform::AppKitPoint at{frame.maxX() - barMenuInset, frame.minY() - barMenuDrop};
    const QPointer<AppModel> self(this);
    auto* menus = m_platform.menus;
    platform::spawn(*m_platform.scheduler, [self, menus, menu = std::move(menu), at] {
        return trackBarMenu(self, menus, menu, at);
    });
}

platform::Task<> AppModel::trackBarMenu(QPointer<AppModel> model, platform::MenuService* menus,
                                        std::shared_ptr<platform::Menu> menu, platform::AppKitPoint at) {
    co_await menus->popUpMenu(std::move(menu), at);
    if (!model)
        co_return;
    model->m_trackingBarMenu = false;
    model->m_lastActivity = model->m_platform.scheduler->currentDate();
    model->scheduleHide();
}

} // namespace moxen
