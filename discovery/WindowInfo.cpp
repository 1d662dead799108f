/*
 * Turns loosely typed window-list values into integers and strings, and gives nothing for a
 * missing key, another type or a number out of range. number() and ownerPID() look their key up
 * and pass a pointer, null when the key is missing, to numberValue() and ownerPIDValue(), which
 * narrow what integerValue() read. A caller that needs several keys can call fields() once and
 * hand its pointers to the same functions.
 */
#include "discovery/WindowInfo.h"

#include "platform/WindowServer.h"

#include <limits>

namespace moxen::WindowInfo {

std::optional<qint64> integerValue(const QVariant& v) {
    // The types a window list holds are read in place; the others go through QVariant's conversion.
    switch (v.typeId()) {
    case QMetaType::Int:
        return *static_cast<const int*>(v.constData());
    case QMetaType::LongLong:
        return *static_cast<const qlonglong*>(v.constData());
    case QMetaType::UInt:
        return *static_cast<const uint*>(v.constData());
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::SChar:
        return v.toLongLong();
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
    case QMetaType::ULongLong: {
        const auto u = v.toULongLong();
        // Above 9223372036854775807 the cast below would turn the number negative.
        if (u > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    // Doubles, booleans and strings end here although QVariant could convert them: the text "25"
    // is not the number 25.
    default:
        return std::nullopt;
    }
}

Fields fields(const QVariantMap& info) {
    namespace wl = platform::windowlist;
    Fields f;
    for (auto it = info.cbegin(); it != info.cend(); ++it) {
        const QString& key = it.key();
        if (key == wl::number)
            f.number = &it.value();
        else if (key == wl::layer)
            f.layer = &it.value();
        else if (key == wl::bounds)
            f.bounds = &it.value();
        else if (key == wl::name)
            f.name = &it.value();
        else if (key == wl::ownerPID)
            f.ownerPID = &it.value();
        else if (key == wl::isOnscreen)
            f.isOnscreen = &it.value();
    }
    return f;
}

std::optional<qint64> integerValue(const QVariant* value) {
    if (!value)
        return std::nullopt;
    return integerValue(*value);
}

std::optional<quint32> number(const QVariantMap& info) {
    const auto it = info.constFind(platform::windowlist::number);
    return numberValue(it == info.cend() ? nullptr : &*it);
}

std::optional<quint32> numberValue(const QVariant* value) {
    const auto n = integerValue(value);
    // Tested at 64 bits, before narrowing: otherwise -1 would become 4294967295 and 4294967296
    // would become 0.
    if (!n || *n < 0 || *n > qint64(std::numeric_limits<quint32>::max()))
        return std::nullopt;
    return quint32(*n);
}

std::optional<qint64> layer(const QVariantMap& info) {
    // A missing key gives an invalid QVariant, which falls into integerValue()'s default case.
    return integerValue(info.value(platform::windowlist::layer));
}

std::optional<qint32> ownerPID(const QVariantMap& info) {
    const auto it = info.constFind(platform::windowlist::ownerPID);
    return ownerPIDValue(it == info.cend() ? nullptr : &*it);
}

std::optional<qint32> ownerPIDValue(const QVariant* value) {
    const auto pid = integerValue(value);
    if (!pid || *pid < std::numeric_limits<qint32>::min() || *pid > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(*pid);
}

std::optional<QString> text(const QVariantMap& info, const QString& key) {
    const auto v = info.value(key);
    // toString() would turn a number into text as well, so the type decides first.
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

} // namespace moxen::WindowInfo
