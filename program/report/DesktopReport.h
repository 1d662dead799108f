#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

namespace moxen::sim {
class DesktopModel;
class DesktopWindow;
class MoxenHost;
class World;
} // namespace moxen::sim

namespace moxen {

// Keeps a file holding what the interactive desktop shows, as a script's snapshot, for tools that drive
// the desktop with real input and must know where things are and what they say. The file is replaced
// whole after each change on screen. Its "desktop" member turns window-server points into screen pixels:
// pixel = offset + point × scale.
class DesktopReport : public QObject {
public:
    DesktopReport(QString path, sim::World& world, const sim::MoxenHost& host, sim::DesktopModel& desktop,
                  sim::DesktopWindow& window);

    // False with the reason when the file cannot be written.
    bool write(QString* error = nullptr);

private:
    QString m_path;
    sim::World& m_world;
    const sim::MoxenHost& m_host;
    sim::DesktopModel& m_desktop;
    sim::DesktopWindow& m_window;
    QTimer m_pending;
    QByteArray m_written;
};

} // namespace moxen
