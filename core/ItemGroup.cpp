/*
 * Gives each group its raw text and its Chinese title, and turns a raw text back into a group by
 * trying rawValue() of each one.
 */
#include "core/ItemGroup.h"

namespace moxen {

std::optional<ItemGroup> ItemGroup::fromRawValue(QStringView rawValue) {
    for (ItemGroup group : allCases()) {
        if (rawValue == group.rawValue())
            return group;
    }
    return std::nullopt;
}

QString ItemGroup::rawValue() const {
    switch (m_case) {
    case visible:
        return QStringLiteral("visible");
    case hidden:
        return QStringLiteral("hidden");
    case alwaysHidden:
        return QStringLiteral("alwaysHidden");
    }
    // Reaching this is undefined behaviour, so a new case needs its own branch in both switches.
    Q_UNREACHABLE();
    return {};
}

QString ItemGroup::title() const {
    switch (m_case) {
    case visible:
        return QStringLiteral("始终显示");
    case hidden:
        return QStringLiteral("收进展开栏");
    case alwaysHidden:
        return QStringLiteral("始终隐藏");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace moxen
