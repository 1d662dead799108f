#pragma once

#include "platform/Menus.h"

namespace moxen::sim {

class World;
class MoxenProcess;

// Moxen's pop-up menus: a menu window at the pop-up menu level whose top-left corner is the given point;
// the call finishes as the menu closes (an item chosen or dismissed), after a chosen item's action and
// before anything that action queued.
class SimMenus final : public platform::MenuService {
public:
    SimMenus(World& world, MoxenProcess& process);

    platform::Task<> popUpMenu(std::shared_ptr<platform::Menu> menu, platform::AppKitPoint at) override;

private:
    World& m_world;
    MoxenProcess& m_process;
};

} // namespace moxen::sim
