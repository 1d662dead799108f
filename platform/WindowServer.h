#pragma once

#include "platform/Geometry.h"

#include <QVariant>
#include <optional>

namespace moxen::platform {

// Window-list options and keys, spelled as the window server spells them.
namespace windowlist {
constexpr quint32 optionOnScreenOnly = 1;
constexpr quint32 excludeDesktopElements = 16;
constexpr quint32 nullWindowID = 0;

inline const QString number = QStringLiteral("kCGWindowNumber");
inline const QString layer = QStringLiteral("kCGWindowLayer");
inline const QString bounds = QStringLiteral("kCGWindowBounds");
inline const QString name = QStringLiteral("kCGWindowName");
inline const QString ownerName = QStringLiteral("kCGWindowOwnerName");
inline const QString ownerPID = QStringLiteral("kCGWindowOwnerPID");
inline const QString isOnscreen = QStringLiteral("kCGWindowIsOnscreen");
// A bounds dictionary's keys, made once: the list is read on every poll.
inline const QString rectKeys[4] = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Width"),
                                    QStringLiteral("Height")};
} // namespace windowlist

enum class WindowLevelKey : int { popUpMenu = 11, screenSaver = 13 };

inline bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The rectangle-from-dictionary conversion: a map with numeric "X", "Y", "Width", "Height". Text or a
// boolean is no number, however it reads.
inline std::optional<ServerRect> rectFromDictionary(const QVariant& v) {
    if (v.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    // Read in place: the list is decoded on every poll.
    const auto& m = *static_cast<const QVariantMap*>(v.constData());
    // One pass over the entries: looking each key up would search them four times.
    const QVariant* found[4] = {};
    for (auto it = m.cbegin(); it != m.cend(); ++it) {
        for (int i = 0; i < 4; ++i) {
            if (it.key() == windowlist::rectKeys[i]) {
                found[i] = &it.value();
                break;
            }
        }
    }
    double out[4];
    for (int i = 0; i < 4; ++i) {
        if (!found[i] || !isNumber(*found[i]))
            return std::nullopt;
        if (found[i]->typeId() == QMetaType::Double) {
            out[i] = *static_cast<const double*>(found[i]->constData());
            continue;
        }
        bool ok = false;
        out[i] = found[i]->toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    return ServerRect{out[0], out[1], out[2], out[3]};
}
inline QVariantMap dictionaryFromRect(const ServerRect& r) {
    using windowlist::rectKeys;
    return {{rectKeys[0], r.x}, {rectKeys[1], r.y}, {rectKeys[2], r.width}, {rectKeys[3], r.height}};
}

// The window server's window list. Safe from any thread.
class WindowServer {
public:
    virtual ~WindowServer() = default;

    // One dictionary per window, front to back, keyed as in windowlist::; any key may be missing or of
    // another type. Nothing when the call fails.
    virtual std::optional<QVariantList> copyWindowInfo(quint32 options, quint32 relativeToWindow) = 0;
    virtual int windowLevelForKey(WindowLevelKey key) const = 0;
};

} // namespace moxen::platform
