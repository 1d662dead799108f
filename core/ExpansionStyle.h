#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace moxen {

// How hidden items are shown. Kept in the preferences, but normalizing always makes it `panel` and
// expanding always shows the expansion bar. `inline` is a C++ keyword, hence the trailing underscore.
class ExpansionStyle {
public:
    enum Case : unsigned char { panel, inline_ };

    constexpr ExpansionStyle(Case value) noexcept
        : m_case(value) {}
    constexpr operator Case() const noexcept { return m_case; }

    static constexpr std::array<ExpansionStyle, 2> allCases() { return {panel, inline_}; }
    // Only an exact, case-sensitive raw value makes a style.
    static std::optional<ExpansionStyle> fromRawValue(QStringView rawValue);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;

private:
    Case m_case;
};

} // namespace moxen
