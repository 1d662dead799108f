#pragma once

#include "platform/AXService.h"
#include "sim/SimTypes.h"

#include <atomic>

namespace moxen::sim {

class World;
class MoxenProcess;

// An accessibility element of the simulated Mac: which process and which part of it. Each element
// carries its own messaging timeout, as the real references do.
class SimAXElement final : public platform::AXElementObject {
public:
    enum class Kind { application, extrasMenuBar, menuBar, statusItem, menuTitle };

    SimAXElement(Kind kind, Pid pid, ItemId item = 0, int index = 0)
        : m_kind(kind)
        , m_pid(pid)
        , m_item(item)
        , m_index(index) {}

    Kind kind() const { return m_kind; }
    Pid pid() const { return m_pid; }
    ItemId item() const { return m_item; }
    int index() const { return m_index; }
    // Seconds; 0 means the system's default.
    double messagingTimeout() const { return m_timeout.load(); }
    void setMessagingTimeout(double seconds) { m_timeout.store(seconds); }

private:
    Kind m_kind;
    Pid m_pid;
    ItemId m_item;
    int m_index;
    std::atomic<double> m_timeout{0};
};

// The accessibility API as Moxen's process sees it. Thread-safe.
class SimAccessibility final : public platform::AXService {
public:
    SimAccessibility(World& world, MoxenProcess& process);

    bool isProcessTrusted() const override;
    void requestTrustWithPrompt() override;
    platform::AXElement createApplication(qint32 pid) override;
    platform::AXError setMessagingTimeout(const platform::AXElement& element, double seconds) override;
    platform::AXError copyAttributeValue(const platform::AXElement& element, const QString& attribute,
                                         platform::AXAnyValue& value) override;

private:
    World& m_world;
    MoxenProcess& m_process;
};

} // namespace moxen::sim
