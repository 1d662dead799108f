#pragma once

#include "discovery/StatusEntry.h"
#include "platform/Async.h"
#include "platform/Geometry.h"
#include "platform/Platform.h"

#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

namespace moxen {

// Moves another application's menu-bar item by a synthesized command-drag: a command mouse-down at the
// anchor (the chevron's centre) and, 180 ms later, a command mouse-up at the drop point, both addressed
// to the item's window by number. Whether the item moved is read from the window list afterwards, never
// from the events. Knows nothing of groups: callers choose the point and judge the outcome.
//
// Main thread. Owned by the model; a move under way finishes its gesture (mouse-up, cursor) even if the
// mover is destroyed meanwhile.
class StatusMover {
public:
    // The point for the mouse-down in window-server space; nothing when it cannot be had.
    using Anchor = std::function<std::optional<platform::ServerPoint>()>;

    explicit StatusMover(const platform::Platform& platform);
    ~StatusMover();
    StatusMover(const StatusMover&) = delete;
    StatusMover& operator=(const StatusMover&) = delete;

    // True from the moment the item's window has been found until the move returns.
    bool busy() const;
    const Anchor& anchor() const;
    void setAnchor(Anchor anchor);

    // Drags the item to `to` (window-server space). With settleInsertion the drop waits for the item
    // under the point to stop moving and aims one point inside its nearer edge, and the result waits for
    // the item itself to settle. True when the item's window ended more than 2 points from where it
    // started. A cancelled token cuts the waits short; the mouse-up is still posted.
    platform::Task<bool> move(StatusEntry entry, platform::ServerPoint to, bool settleInsertion,
                              std::optional<platform::CancellationToken> cancellation = std::nullopt);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace moxen
