#pragma once

#include "platform/ScreenCapture.h"

namespace moxen::sim {

class World;
class MoxenProcess;

// Screen recording for one Moxen process. Answers arrive on the main thread after the world's capture
// latency (at the scheduler's next turn by default), never inline.
class SimCapture final : public platform::ScreenCapture {
public:
    SimCapture(World& world, MoxenProcess& process);

    bool preflightAccess() const override;
    void requestAccess() override;
    platform::Task<platform::Result<platform::ShareableContent>>
    shareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly) override;
    platform::Task<platform::Result<QImage>>
    captureWindow(const platform::ShareableWindow& window,
                  const platform::CaptureConfiguration& configuration) override;

private:
    World& m_world;
    MoxenProcess& m_process;
};

} // namespace moxen::sim
