#include "app/AppModel.h"

#include "discovery/WindowInfo.h"

namespace moxen {

namespace {

// A screen-drawing helper of another program that sits at the pop-up menu level without being a menu.
const QString excludedWindowName = QStringLiteral("Software Cursor");
const QString excludedOwnerName = QStringLiteral("ChatGPT Computer Use");

constexpr quint32 onScreenWindows =
    platform::windowlist::optionOnScreenOnly | platform::windowlist::excludeDesktopElements;

} // namespace

bool AppModel::hasOpenMenu() const {
    // 1. The expansion bar's own menu.
    if (m_trackingBarMenu)
        return true;

    // 2. The popup of the item Moxen pressed.
    if (m_clicker.targetPID() && m_clicker.hasTargetPopup())
        return true;

    // 3. Any pop-up menu but Moxen's own. A failing list counts as empty.
    auto& windowServer = *m_platform.windowServer;
    const int menuLevel = windowServer.windowLevelForKey(platform::WindowLevelKey::popUpMenu);
    const qint32 ownPID = m_platform.process->processIdentifier();
    const auto list = windowServer.copyWindowInfo(onScreenWindows, platform::windowlist::nullWindowID);
    if (!list)
        return false;
    for (const auto& value : *list) {
        const auto info = value.toMap();
        if (WindowInfo::layer(info).value_or(0) != menuLevel)
            continue;
        if (WindowInfo::text(info, platform::windowlist::name) == excludedWindowName &&
            WindowInfo::text(info, platform::windowlist::ownerName) == excludedOwnerName)
            continue;
        const auto owner = WindowInfo::ownerPID(info);
        if (!owner || *owner != ownPID)
            return true;
    }
    return false;
}

} // namespace moxen
