/*
 * Gives each expansion style its raw text and its Chinese title, and finds a style again by
 * comparing a text with every style's rawValue(), so reading and writing share one spelling.
 */
#include "core/ExpansionStyle.h"

namespace moxen {

std::optional<ExpansionStyle> ExpansionStyle::fromRawValue(QStringView rawValue) {
    for (ExpansionStyle style : allCases()) {
        if (rawValue == style.rawValue())
            return style;
    }
    return std::nullopt;
}

QString ExpansionStyle::rawValue() const {
    switch (m_case) {
    case panel:
        return QStringLiteral("panel");
    case inline_:
        return QStringLiteral("inline");
    }
    Q_UNREACHABLE();
    return {};
}

QString ExpansionStyle::title() const {
    switch (m_case) {
    case panel:
        return QStringLiteral("独立展开栏");
    case inline_:
        return QStringLiteral("菜单栏原位展开");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace moxen
