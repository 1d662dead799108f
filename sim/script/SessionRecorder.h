#pragma once

#include "sim/script/Script.h"

#include <QByteArrayList>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

namespace moxen::platform {
class Scheduler;
}

namespace moxen::sim {

class DesktopModel;
class MoxenHost;
class WindowContentHost;
class World;

// Keeps the desktop's session as a script that replays it headless (docs/script-format.md): the world
// the desktop started from, the Moxen files of its home as they were then, and every action since, each
// at its exact moment of the desktop's clock. It keeps the steps from the desktop's start, whether or
// not a recording runs, because that is the only way a replay comes exactly to the world as it stood
// when a recording began: a recording started later writes them all, with a snapshot marking the start.
// Only one recording at a time; a file that cannot be written is a line in the strip, the session and the
// recording going on.
class SessionRecorder : public QObject {
    Q_OBJECT
public:
    // world: the world file's content, as the desktop loaded it (without its home folder). Reads the
    // home's Moxen files now, so make it before Moxen launches.
    SessionRecorder(DesktopModel& desktop, World& world, platform::Scheduler& clock, MoxenHost& host,
                    WindowContentHost* contents, const QJsonObject& worldFile);
    ~SessionRecorder() override;

    bool isRecording() const { return m_recording; }
    // Starts a recording that "停止并保存…" writes to path (empty: a new file in the home folder).
    // False, with the line the strip shows, when one already runs.
    bool begin(const QString& path = {});
    // Ends the recording with a snapshot and writes it. When the file cannot be written, the recording
    // goes on and the strip says why; false then.
    bool stopAndSave();
    // A snapshot step here, stating what the desktop shows, for the replay to reach.
    void markMoment();
    // The line the strip shows about recording.
    QString line() const { return m_line; }
    QString path() const { return m_path; }

    // The script as it would be written now.
    QByteArray script() const;

private:
    struct Pending {
        QJsonObject step;
        qint64 at = 0;
    };

    void acting(const QJsonObject& step);
    void acted(const QJsonObject& step);
    void append(QJsonObject step, qint64 at);
    void flushPending();
    void snapshotStep(const QString& name);
    // Names the item or element of Moxen's under the pointer, as the runner would find it again.
    void nameTarget(QJsonObject& step, bool elements) const;
    qint64 nowMs() const;
    void show(const QString& line);

    DesktopModel& m_desktop;
    World& m_world;
    platform::Scheduler& m_clock;
    MoxenHost& m_host;
    WindowContentHost* m_contents;
    QJsonObject m_worldFile;
    QList<Script::HomeFile> m_home;
    QByteArrayList m_steps; // compact JSON, one step each
    qint64 m_lastAt = 0;
    std::optional<Pending> m_pending;   // a press that may yet be a click
    std::optional<QJsonObject> m_named; // the step about to run, with its target named
    bool m_recording = false;
    int m_marks = 0;
    QString m_path;
    QString m_line;
};

} // namespace moxen::sim
