#pragma once

#include "platform/Geometry.h"

#include <QList>
#include <optional>

namespace moxen::platform {

struct Screen {
    AppKitRect frame;
    // The part windows may stand in: the frame without the menu bar on the screen that carries it.
    // Empty when the system does not say.
    AppKitRect visibleFrame;
    double safeAreaTopInset = 0; // the camera housing's height, 0 without one
    // The part of the menu-bar row right of the camera housing, when the screen has one.
    std::optional<AppKitRect> auxiliaryTopRightArea;
    std::optional<AppKitRect> auxiliaryTopLeftArea;
};

class Screens {
public:
    virtual ~Screens() = default;
    // The first one carries the menu bar and is the reference for coordinate conversion.
    virtual QList<Screen> screens() const = 0;
    virtual std::optional<Screen> mainScreen() const = 0;
};

} // namespace moxen::platform
