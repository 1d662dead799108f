/*
 * Gives the texts for each page of the settings window and finds a page again by its title. The
 * title doubles as the raw value, so changing one in rawValue also changes what fromRawValue
 * accepts.
 */
#include "ui/SettingsPage.h"

namespace moxen::ui {

std::optional<SettingsPage> SettingsPage::fromRawValue(QStringView title) {
    for (SettingsPage page : allCases()) {
        // The whole title must match, case included; an empty or unknown one runs through the loop
        // to nullopt.
        if (title == page.rawValue())
            return page;
    }
    return std::nullopt;
}

QString SettingsPage::rawValue() const {
    switch (m_case) {
    case layout:
        return QStringLiteral("菜单栏布局");
    case general:
        return QStringLiteral("通用设置");
    case shortcuts:
        return QStringLiteral("快捷键");
    case about:
        return QStringLiteral("关于");
    }
    // The switch names each Case and has no default, so a new page needs its own text in all three
    // switches.
    Q_UNREACHABLE();
    return {};
}

QString SettingsPage::symbol() const {
    switch (m_case) {
    case layout:
        return QStringLiteral("menubar.rectangle");
    case general:
        return QStringLiteral("slider.horizontal.3");
    case shortcuts:
        return QStringLiteral("keyboard");
    case about:
        return QStringLiteral("info.circle");
    }
    Q_UNREACHABLE();
    return {};
}

QString SettingsPage::subtitle() const {
    switch (m_case) {
    case layout:
        return QStringLiteral("常用的留在眼前，其他的轻轻收起。");
    case general:
        return QStringLiteral("按照你的习惯，保持安静与顺手。");
    case shortcuts:
        return QStringLiteral("不用离开键盘，也能展开菜单栏。");
    case about:
        return QStringLiteral("一个轻量、原生的 macOS 菜单栏工具。");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace moxen::ui
