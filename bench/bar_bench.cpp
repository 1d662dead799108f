// The expansion bar on the wall clock: showPanel() with 20 hidden items until the bar's content exists,
// then its first frame drawn; and a second showing, which reuses the window and its content.
#include "app/AppModel.h"
#include "platform/VirtualScheduler.h"
#include "program/session/Session.h"
#include "sim/World.h"
#include "sim/desktop/WindowContentHost.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>
#include <QtQml/qqmlextensionplugin.h>
#include <chrono>

// Pulls the statically linked QML module into the executable; with nothing else referring to the
// plugin, the linker could drop it.
Q_IMPORT_QML_PLUGIN(Moxen_UiPlugin)

using namespace moxen;
using namespace std::chrono_literals;

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QGuiApplication is constructed, so this has to come
    // first. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);

    constexpr int hidden = 20;
    platform::VirtualScheduler clock;
    sim::World world{clock};
    sim::WindowContentHost host(world);
    world.setPermission(sim::Permission::accessibility, true);
    sim::ApplicationSpec spec;
    spec.bundleIdentifier = QStringLiteral("com.example.bench");
    spec.name = QStringLiteral("Bench");
    // 23 items in all: index 0 goes before the always-hidden divider, 1 to 20 are the hidden ones,
    // 21 and 22 stay visible.
    for (int i = 0; i < hidden + 3; ++i)
        spec.items.append(sim::StatusItemSpec{});
    const auto pid = world.launchApplication(spec);
    if (!pid)
        return 1;
    const auto items = world.application(*pid)->items;
    QList<sim::BarSlot> order{items[0], QStringLiteral("Moxen.AlwaysHidden")};
    for (int i = 1; i <= hidden; ++i)
        order.append(items[i]);
    order << QStringLiteral("Moxen.Hidden") << items[hidden + 1] << items[hidden + 2]
          << QStringLiteral("Moxen.Toggle");
    if (!world.arrangeMenuBar(order))
        return 1;
    auto session = Session::launch(world);
    // Start-up work runs out on the virtual clock before any timer starts, so neither showing pays
    // for it.
    clock.runUntilIdle();
    clock.advance(1s);
    auto* model = session ? session->model() : nullptr;
    if (!model || model->hiddenEntries().size() != hidden) {
        out << "could not set up " << hidden << " hidden items\n";
        return 1;
    }

    // Both readings come from one timer that is never restarted, so the second includes the first:
    // 12 ms and 20 ms mean that drawing took 8 ms.
    const auto showing = [&](const char* what) {
        QElapsedTimer timer;
        timer.start();
        model->showPanel();
        host.sync();
        QQuickItem* content = model->panel() ? host.content(model->panel()->windowNumber()) : nullptr;
        const qint64 made = timer.nsecsElapsed();
        if (!content || !content->window()) {
            out << what << ": the bar has no content\n";
            return false;
        }
        // grabWindow() renders and reads the picture back before returning, so the second reading
        // covers a finished frame.
        const QImage frame = content->window()->grabWindow();
        const qint64 drawn = timer.nsecsElapsed();
        out << QStringLiteral(
                   "%1: showPanel() until its content exists %2 ms, first frame %3 ms (%4 × %5 px)\n")
                   .arg(QString::fromLatin1(what))
                   .arg(double(made) / 1e6, 0, 'f', 2)
                   .arg(double(drawn) / 1e6, 0, 'f', 2)
                   .arg(frame.width())
                   .arg(frame.height());
        // A null frame still gets its line printed, but makes the program exit with 1.
        return !frame.isNull();
    };
    out << "expansion bar, " << hidden << " hidden items, wall clock\n";
    if (!showing("first showing"))
        return 1;
    // The panel exists here, because a successful first showing found content through it. Hiding
    // and syncing happen outside the timed part.
    model->panel()->orderOut();
    host.sync();
    return showing("second showing (window and content reused)") ? 0 : 1;
}
