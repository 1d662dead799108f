#pragma once

#include "platform/Menus.h"

#include <functional>
#include <memory>

namespace moxen {

// The small main menu of an accessory application: the settings and quit commands, and the edit menu
// that makes the standard editing keys work in the settings window's text fields.
std::shared_ptr<platform::Menu> makeMainMenu(std::function<void()> showSettings, std::function<void()> quit);

} // namespace moxen
