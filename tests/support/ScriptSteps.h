#pragma once
// Drives a session from a test the way a script does, one step at a time, each written as its JSON, so a
// test reads like the script a user's session would make.

#include "sim/script/Script.h"
#include "sim/script/ScriptRunner.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace moxen::test {

class ScriptSteps {
public:
    ScriptSteps(sim::World& world, platform::VirtualScheduler& clock, sim::MoxenHost& host)
        : m_runner(world, clock, host) {
        m_runner.setSnapshotSink([this](const QJsonObject& s) { m_snapshots.append(s); });
    }
    ScriptSteps(const ScriptSteps&) = delete;
    ScriptSteps& operator=(const ScriptSteps&) = delete;

    // Runs one step; false with the reason in error() when it could not be carried out. A step that does
    // not parse is the test's own fault and ends it.
    bool step(const QByteArray& json) {
        QString error;
        const auto script = sim::Script::parse("{\"steps\": [" + json + "]}", QString(), &error);
        if (!script)
            qFatal("unreadable step %s: %s", json.constData(), qPrintable(error));
        m_error.clear();
        return m_runner.runStep(script->steps.first(), &m_error);
    }

    // What a snapshot step records now; empty when it could not be taken.
    QJsonObject snapshot() {
        if (!step(R"({"do": "snapshot"})"))
            return {};
        return m_snapshots.last();
    }

    const QString& error() const { return m_error; }
    sim::ScriptRunner& runner() { return m_runner; }

private:
    sim::ScriptRunner m_runner;
    QList<QJsonObject> m_snapshots;
    QString m_error;
};

} // namespace moxen::test
