#include "discovery/WindowInfo.h"

#include "platform/WindowServer.h"

#include <limits>

namespace moxen::WindowInfo {

std::optional<qint64> integerValue(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        return v.toLongLong();
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
    case QMetaType::ULongLong: {
        const auto u = v.toULongLong();
        if (u > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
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
            f.number = it.value();
        else if (key == wl::layer)
            f.layer = it.value();
        else if (key == wl::bounds)
            f.bounds = it.value();
        else if (key == wl::name)
            f.name = it.value();
        else if (key == wl::ownerPID)
            f.ownerPID = it.value();
        else if (key == wl::isOnscreen)
            f.isOnscreen = it.value();
    }
    return f;
}

std::optional<quint32> number(const QVariantMap& info) {
    return numberValue(info.value(platform::windowlist::number));
}

std::optional<quint32> numberValue(const QVariant& value) {
    const auto n = integerValue(value);
    if (!n || *n < 0 || *n > qint64(std::numeric_limits<quint32>::max()))
        return std::nullopt;
    return quint32(*n);
}

std::optional<qint64> layer(const QVariantMap& info) {
    return integerValue(info.value(platform::windowlist::layer));
}

std::optional<qint32> ownerPID(const QVariantMap& info) {
    return ownerPIDValue(info.value(platform::windowlist::ownerPID));
}

std::optional<qint32> ownerPIDValue(const QVariant& value) {
    const auto pid = integerValue(value);
    if (!pid || *pid < std::numeric_limits<qint32>::min() || *pid > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(*pid);
}

std::optional<QString> text(const QVariantMap& info, const QString& key) {
    const auto v = info.value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

} // namespace moxen::WindowInfo
