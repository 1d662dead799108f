#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>

namespace moxen::ui {

// A page of the settings window. Its raw value is its title; a page is made from a string only by an
// exact match of one of the four titles.
class SettingsPage {
public:
    enum Case : unsigned char { layout, general, shortcuts, about };
    constexpr SettingsPage(Case value) noexcept
        : m_case(value) {}
    constexpr operator Case() const noexcept { return m_case; }

    // Every page, in the order the sidebar lists them.
    static constexpr std::array<SettingsPage, 4> allCases() { return {layout, general, shortcuts, about}; }
    static std::optional<SettingsPage> fromRawValue(QStringView title);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const { return rawValue(); }
    // The system symbol beside the title in the sidebar.
    QString symbol() const;
    // The line under the title in the page header.
    QString subtitle() const;

private:
    Case m_case;
};

inline std::size_t qHash(SettingsPage page, std::size_t seed = 0) noexcept {
    return seed ^ (static_cast<std::size_t>(static_cast<SettingsPage::Case>(page)) + 0x9e3779b9u);
}

} // namespace moxen::ui

template <> struct std::hash<moxen::ui::SettingsPage> {
    std::size_t operator()(moxen::ui::SettingsPage page) const noexcept { return moxen::ui::qHash(page); }
};
