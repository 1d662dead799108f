#pragma once

#include "sim/SimTypes.h"
#include "sim/desktop/RowListModel.h"
#include "sim/desktop/WindowContentHost.h"

#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace moxen::sim {

class MoxenHost;
class PacedClock;
class World;

// Everything the desktop view draws, read from the world and kept as plain properties and row lists for
// QML, rebuilt whenever the world changes; and the typed commands of the side strip and of the simulated
// System Settings. All coordinates are in window-server space (origin at the top-left of the first
// screen, y down); the view subtracts desktopX/desktopY.
class DesktopModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double desktopX READ desktopX NOTIFY geometryChanged)
    Q_PROPERTY(double desktopY READ desktopY NOTIFY geometryChanged)
    Q_PROPERTY(double desktopWidth READ desktopWidth NOTIFY geometryChanged)
    Q_PROPERTY(double desktopHeight READ desktopHeight NOTIFY geometryChanged)
    Q_PROPERTY(QVariantList screens READ screens NOTIFY geometryChanged)
    Q_PROPERTY(QVariantMap menuBar READ menuBar NOTIFY geometryChanged)
    Q_PROPERTY(QVariantMap housing READ housing NOTIFY geometryChanged)
    Q_PROPERTY(QVariantList menuTitles READ menuTitles NOTIFY menuTitlesChanged)
    Q_PROPERTY(moxen::sim::RowListModel* items READ items CONSTANT)
    Q_PROPERTY(moxen::sim::RowListModel* menus READ menus CONSTANT)
    Q_PROPERTY(moxen::sim::RowListModel* windows READ windows CONSTANT)
    Q_PROPERTY(QVariantMap drag READ drag NOTIFY dragChanged)
    Q_PROPERTY(QString settingsPane READ settingsPane NOTIFY systemChanged)
    Q_PROPERTY(bool settingsPaneGranted READ settingsPaneGranted NOTIFY systemChanged)
    Q_PROPERTY(QRectF settingsPaneFrame READ settingsPaneFrame NOTIFY geometryChanged)
    Q_PROPERTY(bool accessibility READ accessibility NOTIFY systemChanged)
    Q_PROPERTY(bool screenRecording READ screenRecording NOTIFY systemChanged)
    Q_PROPERTY(QVariantList applications READ applications NOTIFY systemChanged)
    Q_PROPERTY(bool hasCompetitor READ hasCompetitor NOTIFY systemChanged)
    Q_PROPERTY(QString competitorName READ competitorName NOTIFY systemChanged)
    Q_PROPERTY(bool competitorRunning READ competitorRunning NOTIFY systemChanged)
    Q_PROPERTY(bool externalScreen READ externalScreen NOTIFY geometryChanged)
    Q_PROPERTY(bool hasHost READ hasHost CONSTANT)
    Q_PROPERTY(bool moxenRunning READ moxenRunning NOTIFY systemChanged)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY statusLineChanged)
    Q_PROPERTY(moxen::sim::WindowContentHost* contents READ contents CONSTANT)
    Q_PROPERTY(bool canRecord READ canRecord NOTIFY recordingChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(QString recordingLine READ recordingLine NOTIFY recordingChanged)

public:
    // contents: where the content of Moxen's windows lives; without one the desktop makes its own.
    explicit DesktopModel(World& world, MoxenHost* host = nullptr, WindowContentHost* contents = nullptr,
                          QObject* parent = nullptr);
    ~DesktopModel() override;

    World& world() const { return m_world; }
    WindowContentHost* contents() const { return m_contents; }

    // The applications the side strip can launch again after they quit (a world file's applications).
    void setCatalogue(const QList<ApplicationSpec>& applications);
    // The competing menu-bar manager that the side strip starts and quits.
    void setCompetitor(const std::optional<ApplicationSpec>& competitor);

    // The clock the desktop runs on: each action of the user happens after it has caught up with real
    // time, and what the action started runs before the next.
    void setClock(PacedClock* clock) { m_clock = clock; }

    // Reads the world again. Runs on every change of the world; callers need it only after changing
    // something the world does not announce (the host's model).
    void rebuild();

    // The server-space point of a point of the desktop surface, and back.
    QPointF toServer(QPointF surfacePoint) const { return surfacePoint + m_bounds.topLeft(); }
    QPointF toSurface(QPointF serverPoint) const { return serverPoint - m_bounds.topLeft(); }
    // Whether a press at this server point belongs to the desktop's own drawing of System Settings rather
    // than to the world's event stream.
    bool handledByView(QPointF serverPoint) const;

    double desktopX() const { return m_bounds.x(); }
    double desktopY() const { return m_bounds.y(); }
    double desktopWidth() const { return m_bounds.width(); }
    double desktopHeight() const { return m_bounds.height(); }
    QVariantList screens() const { return m_screens; }
    QVariantMap menuBar() const { return m_menuBar; }
    QVariantMap housing() const { return m_housing; }
    QVariantList menuTitles() const { return m_menuTitles; }
    RowListModel* items() const { return m_items; }
    RowListModel* menus() const { return m_menus; }
    RowListModel* windows() const { return m_windows; }
    QVariantMap drag() const { return m_drag; }
    QString settingsPane() const { return m_settingsPane; }
    bool settingsPaneGranted() const { return m_settingsPaneGranted; }
    QRectF settingsPaneFrame() const;
    bool accessibility() const { return m_accessibility; }
    bool screenRecording() const { return m_screenRecording; }
    QVariantList applications() const { return m_applications; }
    bool hasCompetitor() const { return m_competitor.has_value(); }
    QString competitorName() const;
    bool competitorRunning() const { return m_competitorRunning; }
    bool externalScreen() const { return m_externalScreen.has_value(); }
    bool hasHost() const { return m_host != nullptr; }
    bool moxenRunning() const { return m_moxenRunning; }
    QString statusLine() const { return m_statusLine; }
    bool canRecord() const { return m_canRecord; }
    bool recording() const { return m_recording; }
    QString recordingLine() const { return m_recordingLine; }
    // Whoever records the session says whether it records and what the strip should say about it.
    void setRecordingState(bool canRecord, bool recording, const QString& line);

    // The user's input on the desktop, into the world's event stream.
    void userMouseDown(platform::ServerPoint at, platform::MouseButton button, quint64 modifiers);
    void userMouseUp(platform::ServerPoint at, platform::MouseButton button, quint64 modifiers);
    void userMouseMove(platform::ServerPoint to, quint64 modifiers);
    void userKey(int keyCode, quint64 modifiers, const QString& characters);
    // A link of Moxen's scheme from `moxen --url`, handed to the running Moxen.
    bool openLink(const QString& link);
    bool launchMoxenWith(const QStringList& arguments);

    // The strip's recorder buttons; whoever records hears them, at a settled moment of the clock.
    Q_INVOKABLE void startRecording() {
        syncClock();
        emit recordingStartRequested();
    }
    Q_INVOKABLE void stopRecording() {
        syncClock();
        emit recordingStopRequested();
    }
    Q_INVOKABLE void markMoment() {
        syncClock();
        emit momentMarked();
    }

    // Side strip.
    Q_INVOKABLE void setPermission(const QString& permission, bool granted);
    Q_INVOKABLE bool launchApplication(const QString& bundleIdentifier);
    Q_INVOKABLE bool quitApplication(const QString& bundleIdentifier);
    Q_INVOKABLE void setCompetitorRunning(bool running);
    Q_INVOKABLE void simulateWake();
    // Plugs an external screen in right of the first one, or takes it away again.
    Q_INVOKABLE void toggleExternalScreen();
    Q_INVOKABLE bool launchMoxen();
    Q_INVOKABLE bool quitMoxen();
    // Ends Moxen at once, as a crash or a forced quit would.
    Q_INVOKABLE bool killMoxen();
    // The simulated System Settings: the switch of the open pane, and closing it.
    Q_INVOKABLE void setSettingsPaneGranted(bool granted);
    Q_INVOKABLE void closeSettingsPane();

    // A left click at a point in window-server space, as the surface passes on a real one: what a
    // screen reader's press does to a control the simulated Mac draws (a menu's row, a window's button).
    Q_INVOKABLE void click(double x, double y);

signals:
    void geometryChanged();
    void menuTitlesChanged();
    void dragChanged();
    void systemChanged();
    void statusLineChanged();
    void recordingChanged();
    void recordingStartRequested();
    void recordingStopRequested();
    void momentMarked();
    // Just before an action runs: the step that will do it again (the world still as the action finds it).
    void acting(const QJsonObject& step);
    // Every action of the session, as the script step that does it again (pointer events as they came,
    // at their points); after it has run and settled.
    void acted(const QJsonObject& step);

private slots:
    void modelChanged() { rebuildStatusLine(); }

private:
    void rebuildGeometry();
    void rebuildMenuTitles();
    void rebuildItems();
    void rebuildMenusAndWindows();
    void rebuildSystem();
    void rebuildStatusLine();
    void watchModel();
    QString applicationName(Pid pid) const;
    void syncClock();
    // Runs an action at an exact moment of the clock; announces its step when it did something.
    bool act(const std::function<bool()>& action, const std::function<QJsonObject()>& step);

    World& m_world;
    MoxenHost* m_host;
    std::unique_ptr<WindowContentHost> m_ownContents;
    WindowContentHost* m_contents;
    QList<ApplicationSpec> m_catalogue;
    std::optional<ApplicationSpec> m_competitor;
    std::optional<QList<ScreenSpec>> m_externalScreen; // the screens before the external one came

    QRectF m_bounds;
    QVariantList m_screens;
    QVariantMap m_menuBar;
    QVariantMap m_housing;
    QVariantList m_menuTitles;
    RowListModel* m_items;
    RowListModel* m_menus;
    RowListModel* m_windows;
    QVariantMap m_drag;
    QString m_settingsPane;
    bool m_settingsPaneGranted = false;
    bool m_accessibility = false;
    bool m_screenRecording = false;
    QVariantList m_applications;
    bool m_competitorRunning = false;
    bool m_moxenRunning = false;
    QString m_statusLine;
    PacedClock* m_clock = nullptr;
    bool m_canRecord = false;
    bool m_recording = false;
    QString m_recordingLine;

    QPointer<QObject> m_watchedModel;
    QList<QMetaObject::Connection> m_modelConnections;
};

} // namespace moxen::sim
