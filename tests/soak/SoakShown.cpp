// The soak's check that the settings window shows what is true: the layout page's group filter, every
// row's group picker and the status line, read as a user reads them (as the next frame draws them),
// against the model.
#include "SoakChecks.h"

#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "platform/Windows.h"
#include "program/host/SessionHost.h"
#include "program/session/Session.h"
#include "sim/desktop/UiElements.h"
#include "sim/desktop/WindowContentHost.h"

namespace moxen::soak {

std::optional<QString> Checker::shownIsTrue() const {
    if (!m_contents || !m_model || !m_host.isRunning())
        return std::nullopt;
    auto* delegate = m_host.session() ? m_host.session()->delegate() : nullptr;
    if (!delegate || !delegate->settings() || !delegate->settings()->isVisible())
        return std::nullopt;
    // Read as a user sees the window: after the polish that comes before every frame, which is when a
    // list view applies the rows' changes (read before it, a view still shows the rows it had).
    QList<sim::UiElement> elements;
    bool shown = false;
    for (const auto& window : m_contents->visibleWindows()) {
        if (window.number == delegate->settings()->windowNumber()) {
            elements = window.elements;
            shown = true;
        }
    }
    if (!shown)
        return std::nullopt;
    const auto entries = m_model->entries();
    const QString status = m_model->statusText();
    static const QStringList statuses = {
        QStringLiteral("等待切换菜单栏管理器"), QStringLiteral("需要辅助功能权限"),
        QStringLiteral("管理已暂停"),           QStringLiteral("正在调整布局"),
        QStringLiteral("菜单栏已展开"),         QStringLiteral("菜单栏已收起")};
    const QString suffix = QStringLiteral(" 的分组");

    std::optional<QString> filter;
    QStringList rowGroups;
    for (const auto& element : elements) {
        if (element.kind == sim::UiElement::Kind::text && statuses.contains(element.name) &&
            element.name != status)
            return QStringLiteral("the status line reads %1 where the model says %2")
                .arg(element.name, status);
        if (element.kind != sim::UiElement::Kind::picker || !element.value)
            continue;
        if (element.name == QLatin1String("分组")) {
            filter = *element.value;
            continue;
        }
        if (!element.name.endsWith(suffix))
            continue;
        // The row's item, when its name is its own.
        const QString name = element.name.chopped(suffix.size());
        std::optional<ItemGroup> group;
        bool alone = true;
        for (const auto& entry : entries) {
            if (entry.name != name)
                continue;
            alone = alone && !group;
            group = entry.group;
        }
        if (!group || !alone)
            continue;
        if (*element.value != group->title())
            return QStringLiteral("the group picker of %1 reads %2 where the model says %3")
                .arg(name, *element.value, group->title());
        rowGroups.append(*element.value);
    }
    if (!filter)
        return std::nullopt;
    if (filter->startsWith(QStringLiteral("全部 "))) {
        if (*filter != QStringLiteral("全部 %1").arg(entries.size()))
            return QStringLiteral("the group filter reads %1 with %2 items").arg(*filter).arg(entries.size());
        return std::nullopt;
    }
    for (const auto& shown : std::as_const(rowGroups)) {
        if (shown != *filter)
            return QStringLiteral("the group filter reads %1 but the list shows an item of %2")
                .arg(*filter, shown);
    }
    return std::nullopt;
}

} // namespace moxen::soak
