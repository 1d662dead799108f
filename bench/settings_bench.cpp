// The settings window's cost on simulated menu bars of 100 and 500 items: the time from making its
// content for the model to its first rendered frame, and per keystroke in the search field the time
// until the item list is filtered and laid out again, and until the next frame is rendered. Keystrokes
// that show or hide a quarter of the list or more are counted apart from the ordinary ones. Wall time,
// offscreen, real key events delivered to the focused field.
#include "app/AppModel.h"
#include "platform/VirtualScheduler.h"
#include "program/session/Session.h"
#include "sim/World.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdlib>
#include <vector>

Q_IMPORT_QML_PLUGIN(Moxen_UiPlugin)

using namespace moxen;
using namespace std::chrono_literals;

namespace {

constexpr int itemsPerApplication = 5;

double median(std::vector<qint64> nanoseconds) {
    std::sort(nanoseconds.begin(), nanoseconds.end());
    return double(nanoseconds[nanoseconds.size() / 2]) / 1e6;
}

double worst(const std::vector<qint64>& nanoseconds) {
    return double(*std::max_element(nanoseconds.begin(), nanoseconds.end())) / 1e6;
}

// Lays out everything that waits for the next frame, as the scene graph does before it renders.
void polish(QQuickItem* item) {
    const auto children = item->childItems();
    for (QQuickItem* child : children)
        polish(child);
    item->ensurePolished();
}

struct Keystrokes {
    std::vector<qint64> filtered;
    std::vector<qint64> framed;
    int rowsChanged = 0; // the most rows one of them showed or hid
};

QString describe(const Keystrokes& keys) {
    if (keys.filtered.empty())
        return QStringLiteral("none");
    return QStringLiteral("%1 keystrokes, filtered and laid out %2 ms (worst %3), with its frame %4 ms "
                          "(worst %5)")
        .arg(keys.filtered.size())
        .arg(median(keys.filtered), 0, 'f', 2)
        .arg(worst(keys.filtered), 0, 'f', 2)
        .arg(median(keys.framed), 0, 'f', 2)
        .arg(worst(keys.framed), 0, 'f', 2);
}

QQuickItem* findField(QQuickItem* item) {
    if (item->inherits("QQuickTextInput") && item->isVisible())
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findField(child))
            return found;
    return nullptr;
}

// The key that types c: a lower-case letter, a digit or the space bar.
int keyOf(QChar c) {
    if (c.isDigit())
        return Qt::Key_0 + c.digitValue();
    if (c == u' ')
        return Qt::Key_Space;
    return Qt::Key_A + (c.unicode() - u'a');
}

// One key press and release into the window, as the platform delivers it.
void press(QQuickWindow& window, int key, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&window, &down);
    QCoreApplication::sendEvent(&window, &up);
}

void run(int items, int rounds, QTextStream& out) {
    platform::VirtualScheduler clock;
    sim::World world(clock);
    world.setPermission(sim::Permission::accessibility, true);
    for (int a = 0; a * itemsPerApplication < items; ++a) {
        sim::ApplicationSpec spec;
        spec.bundleIdentifier = QStringLiteral("com.example.bench%1").arg(a);
        spec.name = QStringLiteral("Bench %1").arg(a);
        spec.icon = sim::Glyph{};
        for (int i = 0; i < itemsPerApplication && a * itemsPerApplication + i < items; ++i) {
            sim::StatusItemSpec item;
            item.length = 22;
            item.identifier = QStringLiteral("item%1").arg(i);
            item.description = QStringLiteral("Bench %1 项目 %2").arg(a).arg(i);
            spec.items.append(item);
        }
        if (!world.launchApplication(spec))
            return;
    }
    auto session = Session::launch(world);
    clock.runUntilIdle();
    clock.advance(1s);
    AppModel* model = session ? session->model() : nullptr;
    if (!model || model->entries().size() != items) {
        out << "could not set up " << items << " items\n";
        return;
    }

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Moxen/Ui/SettingsView.qml")));
    if (!component.isReady()) {
        out << component.errorString();
        return;
    }

    // The first frame: the content made for the model, laid out and rendered.
    QQuickWindow window;
    window.resize(1000, 730);
    QElapsedTimer timer;
    timer.start();
    auto* view = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)}}));
    view->setParentItem(window.contentItem());
    view->setSize(QSizeF(1000, 730));
    polish(view);
    const QImage first = window.grabWindow();
    const double firstFrame = double(timer.nsecsElapsed()) / 1e6;
    if (first.isNull()) {
        out << "no frame\n";
        return;
    }

    // Keystrokes: a search that narrows the list letter by letter, then widens it again.
    QQuickItem* field = findField(view);
    if (!field) {
        out << "no search field\n";
        return;
    }
    field->forceActiveFocus();
    // The rows the list shows, as the page's own state counts them.
    QObject* state = nullptr;
    for (QObject* child : view->children())
        if (child->inherits("moxen::ui::SettingsState"))
            state = child;
    if (!state) {
        out << "no settings state\n";
        return;
    }
    const auto shownRows = [state] { return int(state->property("visibleEntries").toStringList().size()); };
    const QString typed = QStringLiteral("bench 7");
    Keystrokes ordinary;
    Keystrokes sweeping;
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 2 * typed.size(); ++k) {
            const bool typing = k < typed.size();
            const int rowsBefore = shownRows();
            timer.restart();
            if (typing)
                press(window, keyOf(typed[k]), typed.mid(k, 1));
            else
                press(window, Qt::Key_Backspace, QString());
            polish(view);
            const qint64 filtered = timer.nsecsElapsed();
            window.grabWindow();
            const qint64 framed = timer.nsecsElapsed();
            const int changed = std::abs(shownRows() - rowsBefore);
            Keystrokes& keys = 4 * changed >= items ? sweeping : ordinary;
            keys.filtered.push_back(filtered);
            keys.framed.push_back(framed);
            keys.rowsChanged = std::max(keys.rowsChanged, changed);
        }
    }
    out << QStringLiteral("%1 items: first frame %2 ms\n").arg(items, 3).arg(firstFrame, 0, 'f', 1);
    out << QStringLiteral("  ordinary keystrokes (at most %1 rows shown or hidden): %2\n")
               .arg(ordinary.rowsChanged)
               .arg(describe(ordinary));
    out << QStringLiteral("  sweeping keystrokes (%1 rows shown or hidden): %2\n")
               .arg(sweeping.rowsChanged)
               .arg(describe(sweeping));
    out.flush();
    delete view;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    out << "settings window, wall time, offscreen; medians over five rounds of typing \"bench 7\" and "
           "deleting it again\n";
    run(100, 5, out);
    run(500, 5, out);
    return 0;
}
