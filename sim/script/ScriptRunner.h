#pragma once

#include "sim/SimTypes.h"
#include "sim/script/Script.h"

#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace moxen::platform {
class VirtualScheduler;
}

namespace moxen::sim {

class DesktopModel;
class DesktopWindow;
class MoxenHost;
class WindowContentHost;
class World;
struct UiElement;

// Runs a script's steps on a world, on the virtual clock: each step acts as the user or the system would
// (through the world's typed calls and its event stream), then lets everything due at that moment run.
// A step that cannot be carried out stops the run.
class ScriptRunner {
public:
    ScriptRunner(World& world, platform::VirtualScheduler& clock, MoxenHost& host);
    ~ScriptRunner();

    // The applications launchApp may start: the world's own, as its file describes them.
    void setCatalogue(const QList<ApplicationSpec>& applications);
    // The other menu-bar manager the desktop's side strip offers, for the pictures.
    void setCompetitor(const std::optional<ApplicationSpec>& competitor) { m_competitor = competitor; }
    // Receives every snapshot, in order.
    void setSnapshotSink(std::function<void(const QJsonObject&)> sink);
    // Also writes a picture of the desktop per snapshot into folder ("01-name.png", ...). Needs a GUI
    // application (the offscreen platform will do).
    void setScreenshotFolder(const QString& folder);

    // Runs every step in order. On failure, error names the step's index and verb and says why.
    bool run(const Script& script, QString* error);
    bool runStep(const ScriptStep& step, QString* error);

    int snapshotCount() const { return m_snapshots; }
    // Where the content of Moxen's windows lives during the run.
    WindowContentHost& contents() const { return *m_contents; }

private:
    bool launch(const QStringList& arguments, QString* why);
    bool quit(QString* why);
    bool setFault(const QJsonObject& arguments, QString* why);
    bool screenshot(const QString& name, QString* why);
    // Moxen's element called name (in the window of that title, when given), front window first.
    std::optional<platform::ServerPoint> elementCentre(const QJsonObject& arguments, const QString& key,
                                                       QString* why);
    std::optional<QRectF> elementFrame(const QJsonObject& arguments, const QString& key, QString* why);
    // The step's "x" and "y" when given (they must lie on the named element), else its centre.
    std::optional<platform::ServerPoint> elementPoint(const QJsonObject& arguments, const QString& key,
                                                      QString* why);
    // A click at a point: with heldMs, the button stays down that long on the clock.
    void press(platform::ServerPoint at, platform::MouseButton button, quint64 modifiers, qint64 heldMs);
    bool pointerEvent(const QString& verb, const QJsonObject& arguments, QString* why);
    bool typeText(const QString& text, QString* why);
    bool closeWindow(const QString& title, QString* why);
    void clickAt(platform::ServerPoint at);

    World& m_world;
    platform::VirtualScheduler& m_clock;
    MoxenHost& m_host;
    QList<ApplicationSpec> m_catalogue;
    std::optional<ApplicationSpec> m_competitor;
    std::function<void(const QJsonObject&)> m_sink;
    QString m_screenshotFolder;
    std::unique_ptr<WindowContentHost> m_contents;
    std::unique_ptr<DesktopModel> m_desktop;
    std::unique_ptr<DesktopWindow> m_desktopWindow;
    QStringList m_lastArguments;
    int m_snapshots = 0;
};

} // namespace moxen::sim
