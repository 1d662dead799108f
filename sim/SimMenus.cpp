#include "sim/SimMenus.h"

#include "sim/MoxenProcess.h"
#include "sim/World.h"

#include <coroutine>

namespace moxen::sim {

namespace {

struct MenuWait {
    bool closed = false;
    std::coroutine_handle<> handle;
};

struct MenuClosed {
    std::shared_ptr<MenuWait> wait;
    bool await_ready() const noexcept { return wait->closed; }
    void await_suspend(std::coroutine_handle<> h) { wait->handle = h; }
    void await_resume() const noexcept {}
};

} // namespace

SimMenus::SimMenus(World& world, MoxenProcess& process)
    : m_world(world)
    , m_process(process) {}

platform::Task<> SimMenus::popUpMenu(std::shared_ptr<platform::Menu> menu, platform::AppKitPoint at) {
    if (!menu || !m_process.isRunning())
        co_return;
    auto wait = std::make_shared<MenuWait>();
    // As on a Mac the call returns as the menu closes, after the chosen action ran but before anything
    // that action queued: whatever it started finds the menu over.
    m_world.openMoxenMenu(m_process.pid(), std::move(menu), at, [wait] {
        wait->closed = true;
        if (const auto h = wait->handle)
            h.resume();
    });
    // A named awaiter: GCC 12 destroys a braced temporary inside co_await twice.
    MenuClosed closed{std::move(wait)};
    co_await closed;
}

} // namespace moxen::sim
