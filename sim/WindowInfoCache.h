#pragma once

#include "platform/Geometry.h"
#include "sim/SimTypes.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace moxen::sim {

// What one window's dictionary in the window list says. Equal values give an equal dictionary.
struct WindowInfoValues {
    WindowNumber number = 0;
    int level = 0;
    platform::ServerRect frame;
    std::optional<QString> name; // absent where the caller may not see it
    std::optional<QString> ownerName;
    Pid owner = 0;
    bool onscreen = false;

    bool operator==(const WindowInfoValues&) const = default;
};

// The dictionaries of the last listing, by position: each listing is read from the world afresh, but a
// window whose values are those its position had last time hands out the dictionary built then, shared.
// Polling an unchanged world then builds no dictionary at all, which is most of what the list costs.
// Used under the world's lock.
class WindowInfoCache {
public:
    QVariant info(std::size_t position, WindowInfoValues values);
    // Forgets the positions from size on, after a listing of that many windows.
    void truncate(std::size_t size);

    static QVariant build(const WindowInfoValues& values);

private:
    std::vector<std::pair<WindowInfoValues, QVariant>> m_slots;
};

} // namespace moxen::sim
