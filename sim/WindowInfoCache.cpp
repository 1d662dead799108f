/*
 * Remembers, for each position in the window list, the last values and the variant built from
 * them, so an unchanged entry costs a comparison instead of a new map.
 */
#include "sim/WindowInfoCache.h"

#include "platform/WindowServer.h"

namespace moxen::sim {

QVariant WindowInfoCache::info(std::size_t position, WindowInfoValues values) {
    if (position < m_slots.size()) {
        auto& slot = m_slots[position];
        if (slot.first == values)
            return slot.second;
        // Built before the move, which may leave values empty.
        slot.second = build(values);
        slot.first = std::move(values);
        return slot.second;
    }
    QVariant built = build(values);
    // Appends at the end whatever the position, so new positions must be asked for in order,
    // without gaps.
    m_slots.emplace_back(std::move(values), built);
    return built;
}

void WindowInfoCache::truncate(std::size_t size) {
    if (size < m_slots.size())
        m_slots.resize(size);
}

QVariant WindowInfoCache::build(const WindowInfoValues& values) {
    namespace wl = platform::windowlist;
    QVariantMap info;
    info.insert(wl::number, QVariant::fromValue<uint>(values.number));
    info.insert(wl::layer, QVariant::fromValue<int>(values.level));
    info.insert(wl::bounds, platform::dictionaryFromRect(values.frame));
    // An absent name leaves its key out altogether, which differs from an empty name.
    if (values.name)
        info.insert(wl::name, *values.name);
    if (values.ownerName)
        info.insert(wl::ownerName, *values.ownerName);
    info.insert(wl::ownerPID, QVariant::fromValue<int>(values.owner));
    info.insert(wl::isOnscreen, values.onscreen);
    return info;
}

} // namespace moxen::sim
