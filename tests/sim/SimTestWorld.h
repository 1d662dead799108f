#pragma once

#include "platform/VirtualScheduler.h"
#include "sim/MoxenIdentity.h"
#include "sim/MoxenProcess.h"
#include "sim/World.h"

#include <QList>
#include <memory>
#include <optional>

namespace moxen::simtest {

// A world on a virtual clock; tests make a fresh one in init() and drop it in cleanup().
struct Sandbox {
    platform::VirtualScheduler clock;
    sim::World world{clock};
};

// An application with one item per length (no identifiers, click opens a menu); its pid.
inline sim::Pid addApp(sim::World& world, const QString& bundleIdentifier, const QList<double>& lengths) {
    sim::ApplicationSpec spec;
    spec.bundleIdentifier = bundleIdentifier;
    spec.name = bundleIdentifier.section(QLatin1Char('.'), -1);
    for (double length : lengths) {
        sim::StatusItemSpec item;
        item.length = length;
        spec.items.append(item);
    }
    return *world.launchApplication(spec);
}

// The items of an application, in the order of its extras menu bar.
inline QList<sim::ItemState> itemsOf(const sim::World& world, sim::Pid pid) {
    QList<sim::ItemState> out;
    const auto app = world.application(pid);
    for (const auto id : app->items)
        out.append(*world.item(id));
    return out;
}

// Item ids of the menu bar, left to right, fixed items left out.
inline QList<sim::ItemId> barOrder(const sim::World& world) {
    QList<sim::ItemId> out;
    for (const auto& item : world.menuBarItems())
        if (!item.fixed)
            out.append(item.id);
    return out;
}

// The window-list entry of a window, if it is listed.
inline std::optional<sim::WindowState> windowNamed(const sim::World& world, sim::WindowNumber number) {
    for (const auto& w : world.windows())
        if (w.number == number)
            return w;
    return std::nullopt;
}

// Posts a command-drag of window from anchor to drop through a process's event services, as the item
// mover does: command mouse-down at the anchor, then command mouse-up at the drop point, both addressed
// to the window by field 51.
inline void commandDrag(sim::MoxenProcess& process, sim::WindowNumber window, platform::ServerPoint anchor,
                        platform::ServerPoint drop) {
    auto& events = *process.platform().events;
    const auto source = events.createEventSource(platform::EventSourceState::hidSystem);
    for (const auto& [type, at] : {std::pair{platform::MouseEventType::leftMouseDown, anchor},
                                   std::pair{platform::MouseEventType::leftMouseUp, drop}}) {
        auto event = events.createMouseEvent(source, type, at, platform::MouseButton::left);
        event->setFlags(platform::eventflags::command);
        event->setIntegerValueField(platform::eventfield::targetWindow, window);
        events.post(platform::EventTap::session, *event);
    }
}

// Posts a plain click addressed (fields 91 and 92) to window at its centre, as the item clicker does.
inline void addressedClick(sim::MoxenProcess& process, sim::WindowNumber window, platform::ServerPoint at) {
    auto& events = *process.platform().events;
    const auto source = events.createEventSource(platform::EventSourceState::privateState);
    for (const auto type : {platform::MouseEventType::leftMouseDown, platform::MouseEventType::leftMouseUp}) {
        auto event = events.createMouseEvent(source, type, at, platform::MouseButton::left);
        event->setFlags(0);
        event->setIntegerValueField(platform::eventfield::clickState, 1);
        for (const int field : {platform::eventfield::targetWindow, platform::eventfield::windowUnderPointer,
                                platform::eventfield::windowUnderPointerThatCanHandle})
            event->setIntegerValueField(field, window);
        events.post(platform::EventTap::hid, *event);
    }
}

} // namespace moxen::simtest
