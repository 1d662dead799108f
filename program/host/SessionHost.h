#pragma once

#include "sim/script/MoxenHost.h"

#include <memory>

namespace moxen {

class Session;

namespace sim {
class World;
}

// Moxen as the simulated Mac's tools see it: one session of the real application at a time, launched
// into the world, quit by its normal path, launched again after it has gone.
class SessionHost final : public sim::MoxenHost {
public:
    explicit SessionHost(sim::World& world);
    ~SessionHost() override;

    bool launch(const QStringList& arguments) override;
    bool quit() override;
    bool kill() override;
    bool isRunning() const override;
    QObject* model() const override;
    // The preferences as their file holds them; entries as id, name, group and window; the restore
    // bookmark as id, group and following window; stored pictures as the sorted ids that have one.
    std::optional<QJsonValue> toJson(const QVariant& value) const override;

    Session* session() const { return m_session.get(); }

private:
    sim::World& m_world;
    std::unique_ptr<Session> m_session;
};

} // namespace moxen
