#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>

namespace moxen {

// The group of a menu-bar item: where it stands relative to the two dividers. A small value type that
// converts to its case, so it can be compared with `ItemGroup::hidden` and used in a switch.
class ItemGroup {
public:
    enum Case : unsigned char { visible, hidden, alwaysHidden };

    constexpr ItemGroup(Case value) noexcept
        : m_case(value) {}
    constexpr operator Case() const noexcept { return m_case; }

    // Every group, in the order the interface lists them.
    static constexpr std::array<ItemGroup, 3> allCases() { return {visible, hidden, alwaysHidden}; }
    // Only an exact, case-sensitive raw value makes a group.
    static std::optional<ItemGroup> fromRawValue(QStringView rawValue);

    // The raw value is also the group's identifier and its JSON form.
    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;

private:
    Case m_case;
};

inline std::size_t qHash(ItemGroup group, std::size_t seed = 0) noexcept {
    return seed ^ (static_cast<std::size_t>(static_cast<ItemGroup::Case>(group)) + 0x9e3779b9u);
}

} // namespace moxen

template <> struct std::hash<moxen::ItemGroup> {
    std::size_t operator()(moxen::ItemGroup group) const noexcept { return moxen::qHash(group); }
};
