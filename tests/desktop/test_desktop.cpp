// Protects the desktop view as a user drives it with the real mouse and keyboard: a ⌘-drag moves an item
// in the world, a click opens an application's menu, keys reach the world as a Mac keyboard's, and the
// side strip's and System Settings' switches change what Moxen sees; the report of what it shows says
// where a click must land.
#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "platform/VirtualScheduler.h"
#include "platform/Windows.h"
#include "program/host/SessionHost.h"
#include "program/report/DesktopReport.h"
#include "program/session/Session.h"
#include "sim/World.h"
#include "sim/WorldFile.h"
#include "sim/desktop/DesktopModel.h"
#include "sim/desktop/DesktopWindow.h"
#include "sim/desktop/WindowContentHost.h"
#include "sim/script/ItemNames.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace moxen;
using namespace std::chrono_literals;

namespace {

const QString notes = QStringLiteral("org.example.glimmerlog:org.example.glimmerlog.status");
const QString tools = QStringLiteral("org.example.thistledown:org.example.thistledown.player");

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void commandDragMovesTheItemInTheWorld();
    void clickOnAnApplicationsItemOpensItsMenu();
    void keysArriveAsAMacKeyboardsKeys();
    void sideStripPermissionSwitchReachesMoxenWithinOnePollingTick();
    void grantingInSystemSettingsReachesMoxen();
    void realInputReachesTheContentOfMoxensWindowOnce();
    void forcedQuitFromTheSideStripLeavesNoItemOfMoxens();
    void reportSaysWhereAnItemIsOnTheScreen();
    void tabGoesRoundTheSettingsWindowOnly();

private:
    // The window point over a point of the world (window-server space).
    QPoint windowPoint(QPointF server) const;
    std::optional<sim::NamedItem> named(const QString& id) const;
    QPoint centreOf(const QString& id) const;
    QPoint centreOf(QQuickItem* item) const;
    // The window's first press has no earlier position; a move puts the pointer there first.
    void click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void settle() { m_clock->runUntilIdle(); }

    std::unique_ptr<platform::VirtualScheduler> m_clock;
    std::unique_ptr<sim::World> m_world;
    std::unique_ptr<SessionHost> m_host;
    std::unique_ptr<sim::DesktopModel> m_desktop;
    std::unique_ptr<sim::DesktopWindow> m_window;
};

void DesktopTest::init() {
    m_clock = std::make_unique<platform::VirtualScheduler>();
    m_world = std::make_unique<sim::World>(*m_clock);
    const auto description = sim::WorldFile::read(sim::WorldFile::defaultWorldPath());
    QVERIFY(description);
    QVERIFY(!sim::WorldFile::apply(description.value(), *m_world));
    m_host = std::make_unique<SessionHost>(*m_world);
    m_desktop = std::make_unique<sim::DesktopModel>(*m_world, m_host.get());
    m_desktop->setCatalogue(description.value().applications);
    m_window = std::make_unique<sim::DesktopWindow>(*m_desktop);
    QVERIFY2(m_window->root(), qPrintable(m_window->errors()));
    // Smaller than the desktop, so the view scales it down and input has to be scaled back.
    m_window->view().resize(1100, 640);
    m_window->view().show();
    QCoreApplication::processEvents();
    QVERIFY(m_window->view().isExposed());

    QVERIFY(m_host->launch({}));
    m_clock->advance(1s);
    QVERIFY(m_host->model());
}

void DesktopTest::cleanup() {
    m_window.reset();
    m_desktop.reset();
    m_host.reset();
    m_world.reset();
    m_clock.reset();
}

QPoint DesktopTest::windowPoint(QPointF server) const {
    auto* surface = m_window->find(QStringLiteral("surface"));
    Q_ASSERT(surface);
    return surface->mapToScene(m_desktop->toSurface(server)).toPoint();
}

std::optional<sim::NamedItem> DesktopTest::named(const QString& id) const {
    return sim::findNamedItem(*m_world, id);
}

QPoint DesktopTest::centreOf(const QString& id) const {
    const auto item = named(id);
    Q_ASSERT(item);
    return windowPoint({item->item.frame.midX(), item->item.frame.midY()});
}

QPoint DesktopTest::centreOf(QQuickItem* item) const {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void DesktopTest::click(QPoint at, Qt::KeyboardModifiers modifiers) {
    QTest::mouseMove(&m_window->view(), at);
    QTest::mouseClick(&m_window->view(), Qt::LeftButton, modifiers, at);
    settle();
}

void DesktopTest::commandDragMovesTheItemInTheWorld() {
    // Given: two items on screen, the first left of the second.
    const auto first = named(notes);
    const auto second = named(tools);
    QVERIFY(first && second);
    QVERIFY(first->item.onscreen && second->item.onscreen);
    QVERIFY(first->item.frame.x < second->item.frame.x);
    QCOMPARE(m_window->view().size(), QSize(1100, 640));

    // When: Ctrl (the Mac's ⌘) held, the first is pressed, moved over the right half of the second and
    // let go there.
    const QPoint from = centreOf(notes);
    const QPoint to =
        windowPoint({second->item.frame.x + second->item.frame.width * 0.75, second->item.frame.midY()});
    QTest::mouseMove(&m_window->view(), from);
    QTest::mousePress(&m_window->view(), Qt::LeftButton, Qt::ControlModifier, from);
    QVERIFY(m_world->draggedItem() == first->item.id);
    QTest::mouseMove(&m_window->view(), to);
    QTest::mouseRelease(&m_window->view(), Qt::LeftButton, Qt::ControlModifier, to);
    m_clock->advance(1s);

    // Then: the world has the first item right of the second.
    QVERIFY(!m_world->draggedItem());
    const auto movedFirst = named(notes);
    const auto movedSecond = named(tools);
    QVERIFY(movedFirst && movedSecond);
    QVERIFY(movedFirst->item.frame.x > movedSecond->item.frame.x);
}

void DesktopTest::clickOnAnApplicationsItemOpensItsMenu() {
    // Given
    const auto item = named(notes);
    QVERIFY(item);
    QVERIFY(m_world->openMenus().isEmpty());

    // When: a plain click on the item.
    click(centreOf(notes));

    // Then: the world has its menu open below it, and the view draws it.
    const auto menus = m_world->openMenus();
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus.first().item, item->item.id);
    QCOMPARE(menus.first().kind, sim::WindowKind::menu);
    auto* drawn = m_window->find(QStringLiteral("menu-%1").arg(menus.first().id));
    QVERIFY(drawn && drawn->isVisible());

    // When: a click elsewhere on the desktop.
    click(windowPoint({400, 600}));

    // Then: the menu is gone from the world and from the view.
    QVERIFY(m_world->openMenus().isEmpty());
    QVERIFY(!m_window->find(QStringLiteral("menu-%1").arg(menus.first().id)));
}

void DesktopTest::keysArriveAsAMacKeyboardsKeys() {
    // Given
    m_world->clearEventLog();

    // When: Ctrl+Alt+B on the real keyboard.
    QTest::keyClick(&m_window->view(), Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    settle();

    // Then: the world saw the B key (virtual key code 11) with ⌘ and option.
    std::optional<sim::DeliveredEvent> key;
    for (const auto& event : m_world->eventLog())
        if (!event.mouseType)
            key = event;
    QVERIFY(key);
    QCOMPARE(key->keyCode, 11);
    QCOMPARE(key->characters, QStringLiteral("b"));
    QCOMPARE(key->flags, platform::eventflags::command | platform::eventflags::option);
}

void DesktopTest::sideStripPermissionSwitchReachesMoxenWithinOnePollingTick() {
    // Given: the permission taken away, and Moxen has noticed.
    m_world->setPermission(sim::Permission::accessibility, false);
    m_clock->advance(3s);
    auto* model = m_host->session()->model();
    QVERIFY(!model->trusted());
    auto* toggle = m_window->find(QStringLiteral("accessibilitySwitchToggle"));
    QVERIFY(toggle);
    auto* statusLine = m_window->find(QStringLiteral("statusLine"));
    QVERIFY(statusLine);
    QCOMPARE(statusLine->property("text").toString(), QStringLiteral("需要辅助功能权限"));

    // When: the side strip's switch is clicked.
    click(centreOf(toggle));

    // Then: the world has the permission at once, and Moxen within one polling tick (3 s).
    QVERIFY(m_world->permission(sim::Permission::accessibility));
    m_clock->advance(3s);
    QVERIFY(model->trusted());
    QVERIFY(statusLine->property("text").toString() != QStringLiteral("需要辅助功能权限"));
}

void DesktopTest::grantingInSystemSettingsReachesMoxen() {
    // Given: no permission, and Moxen has sent the user to the privacy pane.
    m_world->setPermission(sim::Permission::accessibility, false);
    m_clock->advance(3s);
    auto* model = m_host->session()->model();
    model->openPrivacy(QStringLiteral("Privacy_Accessibility"));
    settle();
    QCOMPARE(m_world->systemSettingsPane(), std::optional(sim::SettingsPane::accessibility));
    auto* pane = m_window->find(QStringLiteral("systemSettings"));
    QVERIFY(pane && pane->isVisible());

    // When: the user turns Moxen's switch on in the pane.
    auto* toggle = m_window->find(QStringLiteral("paneToggle"));
    QVERIFY(toggle);
    click(centreOf(toggle));

    // Then
    QVERIFY(m_world->permission(sim::Permission::accessibility));
    m_clock->advance(3s);
    QVERIFY(model->trusted());
}

void DesktopTest::realInputReachesTheContentOfMoxensWindowOnce() {
    // Given: the settings window open, with stand-in content bound to the model.
    AppDelegate* delegate = m_host->session()->delegate();
    delegate->showSettings();
    delegate->settings()->setContent({QUrl(QStringLiteral("qrc:/probe/ProbeContent.qml")), m_host->model()});
    settle();
    auto centre = [this](const QString& name) {
        for (const auto& window : m_desktop->contents()->visibleWindows())
            for (const auto& element : window.elements)
                if (element.name == name)
                    return windowPoint(element.frame.center());
        qFatal("no element %s", qPrintable(name));
    };
    auto fieldText = [this] {
        for (const auto& window : m_desktop->contents()->visibleWindows())
            for (const auto& element : window.elements)
                if (element.kind == sim::UiElement::Kind::field)
                    return element.value.value_or(QString());
        return QString();
    };

    // When: the real mouse clicks the switch, then the field, and the real keyboard types.
    click(centre(QStringLiteral("暂停管理")));
    const bool paused = m_host->session()->model()->paused();
    click(centre(QStringLiteral("搜索项目")));
    for (const Qt::Key key : {Qt::Key_M, Qt::Key_O, Qt::Key_S, Qt::Key_S})
        QTest::keyClick(&m_window->view(), key);
    settle();

    // Then: the switch's handler ran through the world, and each key arrived once.
    QVERIFY(paused);
    QCOMPARE(fieldText(), QStringLiteral("moss"));
}

void DesktopTest::forcedQuitFromTheSideStripLeavesNoItemOfMoxens() {
    // Given
    auto* kill = m_window->find(QStringLiteral("killButton"));
    QVERIFY(kill && kill->isVisible());
    QVERIFY(named(QStringLiteral("Moxen.Toggle")));

    // When
    click(centreOf(kill));

    // Then: Moxen is gone at once, and its items with it.
    QVERIFY(!m_host->isRunning());
    QVERIFY(!named(QStringLiteral("Moxen.Toggle")));
    QVERIFY(!named(QStringLiteral("Moxen.Hidden")));
    QVERIFY(!kill->isVisible());
}

void DesktopTest::reportSaysWhereAnItemIsOnTheScreen() {
    // Given: the report of the scaled-down desktop, as a tool driving it reads it.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("snapshot.json"));
    DesktopReport report(path, *m_world, *m_host, *m_desktop, *m_window);
    QString error;
    QVERIFY2(report.write(&error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject snapshot = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject desktop = snapshot.value(QStringLiteral("desktop")).toObject();
    QJsonObject frame;
    for (const QJsonValue& item : snapshot.value(QStringLiteral("menuBar")).toArray())
        if (item.toObject().value(QStringLiteral("id")).toString() == notes)
            frame = item.toObject().value(QStringLiteral("frame")).toObject();
    QVERIFY(!frame.isEmpty());
    QVERIFY(desktop.value(QStringLiteral("scale")).toDouble() < 1);

    // When: a click at the screen pixel the report gives for the item's centre.
    const double scale = desktop.value(QStringLiteral("scale")).toDouble();
    const QPoint screen(qFloor(desktop.value(QStringLiteral("x")).toDouble() +
                               (frame.value(QStringLiteral("x")).toDouble() +
                                frame.value(QStringLiteral("width")).toDouble() / 2) *
                                   scale),
                        qFloor(desktop.value(QStringLiteral("y")).toDouble() +
                               (frame.value(QStringLiteral("y")).toDouble() +
                                frame.value(QStringLiteral("height")).toDouble() / 2) *
                                   scale));
    click(m_window->view().mapFromGlobal(screen));

    // Then: the item's menu opened.
    const auto menus = m_world->openMenus();
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus.first().item, named(notes)->item.id);
}

void DesktopTest::tabGoesRoundTheSettingsWindowOnly() {
    AppDelegate* delegate = m_host->session()->delegate();
    // Where Tab takes the focus, press by press; a place outside the settings window's content ends it.
    auto tabRound = [this, delegate](Qt::KeyboardModifiers modifiers) {
        QStringList names;
        QQuickItem* content = m_desktop->contents()->content(delegate->settings()->windowNumber());
        for (int i = 0; i < 40 && content; ++i) {
            QTest::keyClick(&m_window->view(), Qt::Key_Tab, modifiers);
            settle();
            QQuickItem* focus = m_window->view().activeFocusItem();
            if (!focus || !content->isAncestorOf(focus)) {
                names << QStringLiteral("outside: ") +
                             (focus ? focus->property("text").toString() : QStringLiteral("nothing"));
                break;
            }
            names << focus->property("text").toString();
        }
        return names;
    };

    // Given: the settings window open in the desktop, beside the desktop's own buttons
    delegate->showSettings();
    settle();

    // When: Tab is pressed again and again, then the window is closed and opened again, and the same is
    // done forwards and backwards
    const QStringList first = tabRound(Qt::NoModifier);
    delegate->settings()->close();
    settle();
    delegate->showSettings();
    settle();
    const QStringList again = tabRound(Qt::NoModifier);
    const QStringList backwards = tabRound(Qt::ShiftModifier);

    // Then: the focus goes round the window's own controls, the sidebar and the page alike, and never
    // into the desktop's
    for (const QStringList& round : {first, again, backwards}) {
        QVERIFY2(round.size() == 40 && !round.last().startsWith(QStringLiteral("outside")),
                 qPrintable(round.join(u',')));
        QVERIFY2(round.contains(QStringLiteral("关于")), qPrintable(round.join(u',')));
        QVERIFY2(round.contains(QStringLiteral("调整布局")), qPrintable(round.join(u',')));
    }
}

QTEST_MAIN(DesktopTest)
#include "test_desktop.moc"
