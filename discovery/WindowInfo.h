#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtGlobal>
#include <optional>

// Reading single values out of window-list dictionaries. Any key may be missing or hold another type;
// such a value reads as nothing, and each caller decides what nothing means.
namespace moxen::WindowInfo {

// The integer inside a value, or nothing when it holds another type (a double, a string, a boolean) or
// does not fit.
std::optional<qint64> integerValue(const QVariant& value);

// The values under the keys a status window is read from, found in one pass over the dictionary (a
// window list is read every few seconds, and looking each key up searches the keys again). Each points
// into the dictionary, which must outlive it; a missing key leaves it null, which reads as nothing.
struct Fields {
    const QVariant* number = nullptr;
    const QVariant* layer = nullptr;
    const QVariant* bounds = nullptr;
    const QVariant* name = nullptr;
    const QVariant* ownerPID = nullptr;
    const QVariant* isOnscreen = nullptr;
};
Fields fields(const QVariantMap& info);
// As integerValue(), nothing for a missing value.
std::optional<qint64> integerValue(const QVariant* value);

// The window number (kCGWindowNumber), when it is an unsigned 32-bit integer.
std::optional<quint32> number(const QVariantMap& info);
std::optional<quint32> numberValue(const QVariant* value);
// The layer (kCGWindowLayer), when it is an integer.
std::optional<qint64> layer(const QVariantMap& info);
// The owner's process (kCGWindowOwnerPID), when it is a signed 32-bit integer.
std::optional<qint32> ownerPID(const QVariantMap& info);
std::optional<qint32> ownerPIDValue(const QVariant* value);
// A text value such as the window's or its owner's name, when it is a string.
std::optional<QString> text(const QVariantMap& info, const QString& key);

} // namespace moxen::WindowInfo
