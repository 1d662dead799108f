#pragma once

#include "discovery/StatusEntry.h"
#include "platform/Async.h"
#include "platform/Platform.h"

#include <QSet>
#include <QtGlobal>
#include <optional>

namespace moxen {

// Presses another application's menu-bar item with a synthesized left click on its window's centre,
// addressed to that window, and remembers which windows the item's application already had on screen so
// that the menu or popover the press opens can be recognised (hasTargetPopup).
//
// Main thread. Presses are serialised by the model's busy flag; each press replaces the one followed.
class StatusClicker {
public:
    explicit StatusClicker(const platform::Platform& platform);

    // The process of the last pressed item; nothing while no press is followed.
    std::optional<qint32> targetPID() const { return m_targetPID; }
    void setTargetPID(std::optional<qint32> pid) { m_targetPID = pid; }
    // The on-screen windows that process owned just before the press.
    const QSet<quint32>& existingWindows() const { return m_existingWindows; }
    void setExistingWindows(QSet<quint32> windows) { m_existingWindows = std::move(windows); }

    // True when the click was dispatched; false when it was refused, in which case nothing was posted
    // and neither the cursor nor the followed press changed. Whether the item reacted is for
    // hasTargetPopup to tell.
    platform::Task<bool> press(StatusEntry entry);

    // A window of the pressed item's process that was not on screen before the press, above the normal
    // window layer and below the screen saver's, and not an item window. Reads the window list afresh.
    bool hasTargetPopup() const;

private:
    platform::Platform m_platform;
    std::optional<qint32> m_targetPID;
    QSet<quint32> m_existingWindows;
};

} // namespace moxen
