// Protects expanding and collapsing end to end: the chevron's click and hover, the bar's window under
// the chevron, auto-hide and what holds it back, and the hint when nothing is tucked away.
#include "Desk.h"

#include "sim/SimWindows.h"

#include <QTest>
#include <algorithm>

using namespace moxen;
using namespace moxen::test;
using namespace std::chrono_literals;

namespace {

const QString barTitle = QStringLiteral("Moxen 展开栏");
const QString hint = QStringLiteral(
    "还没有收起的图标。在菜单栏布局中，把想收纳的应用设为「收进展开栏」，再点击菜单栏上的 ∨。");

// A point of the desktop that no window covers, left of the settings window.
constexpr platform::ServerPoint emptyDesktop{100, 700};

} // namespace

class ExpandTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void clickShowsBarUnderChevron();
    void clickAgainHides();
    void barWindowIsMadeOnce();
    void barWindowShowsOnlyItsContent();
    void rightClickOpensMenuInstead();
    void pauseCollapses();
    void hover_data();
    void hover();
    void autoHideAfterDelay();
    void heldButtonPostpones();
    void openMenuPostpones();
    void outsideClickRestartsIdleTime();
    void pointerInBarStopsWatch();
    void autoHideOffKeepsBar();
    void emptyHiddenGroupGivesHint();
    void secondToggleWhileCapturingHidesAtOnce();
    void anIdleBarWaitingForPicturesGoesAfterTheDelay_data();
    void anIdleBarWaitingForPicturesGoesAfterTheDelay();
    void barTakesNoFocus();
    void closingSettingsCollapses();

private:
    bool settingsShown() const;
    // Closes the settings window with a click on its close button. False when it is not open.
    bool closeSettings();
    // Three items between the dividers, 20, 24 and 30 points wide, and one visible item whose click
    // opens a menu; Moxen launched with the accessibility permission.
    void launchWithHiddenItems(bool screenRecording = false);
    void clickAt(platform::ServerPoint at, platform::MouseButton button = platform::MouseButton::left) {
        m_desk->world().userMouseMove(at);
        m_desk->world().userMouseDown(at, button);
        m_desk->world().userMouseUp(at, button);
    }
    // The user's click on the chevron; nothing else runs yet.
    void clickChevron(platform::MouseButton button = platform::MouseButton::left) {
        clickAt(chevronCentre(), button);
    }
    platform::ServerPoint chevronCentre() const {
        const auto frame = m_desk->moxenItem(toggleName)->frame;
        return {frame.midX(), frame.midY()};
    }
    // The bar's window as the window server lists it.
    QList<sim::WindowState> barWindows() const {
        QList<sim::WindowState> found;
        for (const auto& window : m_desk->world().windows())
            if (window.kind == sim::WindowKind::moxen && window.name == barTitle)
                found.append(window);
        return found;
    }
    // Moxen's own object for the bar's window.
    const sim::SimWindow* barWindow() const {
        const auto windows = barWindows();
        if (windows.size() != 1)
            return nullptr;
        for (const auto* process : m_desk->world().moxenProcesses())
            if (const auto* window = process->windowFactory().windowWithNumber(windows.first().number))
                return window;
        return nullptr;
    }
    bool barVisible() const {
        const auto windows = barWindows();
        return windows.size() == 1 && windows.first().onscreen;
    }
    bool expanded() const { return m_desk->model()->expanded(); }
    void setPreference(const std::function<void(Preferences&)>& change) {
        auto preferences = m_desk->model()->preferences();
        change(preferences);
        m_desk->model()->setPreferences(preferences);
        m_desk->model()->save();
    }
    // Expands by a click and lets it finish; the clock then stands at the last activity.
    void expand() {
        clickChevron();
        m_desk->settle();
        QVERIFY(expanded());
        QVERIFY(barVisible());
    }

    std::unique_ptr<Desk> m_desk;
    QList<sim::ItemState> m_hidden;
    QList<sim::ItemState> m_visible;
};

void ExpandTest::init() {
    m_desk = std::make_unique<Desk>();
}

void ExpandTest::cleanup() {
    m_desk.reset();
    m_hidden.clear();
    m_visible.clear();
}

void ExpandTest::launchWithHiddenItems(bool screenRecording) {
    auto& world = m_desk->world();
    world.setPermission(sim::Permission::accessibility, true);
    world.setPermission(sim::Permission::screenRecording, screenRecording);
    sim::ApplicationSpec tools;
    tools.bundleIdentifier = QStringLiteral("com.example.tools");
    tools.name = QStringLiteral("Tools");
    for (const double length : {20.0, 24.0, 30.0}) {
        sim::StatusItemSpec item;
        item.length = length;
        tools.items.append(item);
    }
    const auto toolsPid = world.launchApplication(tools);
    const auto notesPid =
        m_desk->addApplication(QStringLiteral("org.example.notes"), QStringLiteral("Notes"), 1);
    QVERIFY(toolsPid && notesPid);
    m_hidden = m_desk->itemsOf(*toolsPid);
    m_visible = m_desk->itemsOf(*notesPid);
    QVERIFY(world.arrangeMenuBar({permanentName, m_hidden[0].id, m_hidden[1].id, m_hidden[2].id, hiddenName,
                                  m_visible[0].id, toggleName}));
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QCOMPARE(m_desk->model()->hiddenEntries().size(), 3);
    QVERIFY(!expanded());
}

void ExpandTest::clickShowsBarUnderChevron() {
    // Given three hidden items 20, 24 and 30 points wide
    launchWithHiddenItems();

    // when the user clicks the chevron
    const auto clickedAt = m_desk->clock().now();
    clickChevron();
    m_desk->settle();

    // then the bar is up without any time passing, 133 points wide, 4 points under the menu bar, centred
    // under the chevron as far as the screen's 12-point margin allows
    QVERIFY(expanded());
    QVERIFY(barVisible());
    const auto bar = barWindows().first();
    const auto chevron = m_desk->moxenItem(toggleName)->frame;
    const double screenWidth = m_desk->world().screens().first().frame.width;
    QCOMPARE(bar.frame.width, 133.0);
    QCOMPARE(bar.frame.height, m_desk->world().menuBarHeight());
    QCOMPARE(bar.frame.y, m_desk->world().menuBarHeight() + 4);
    QCOMPARE(bar.frame.x, std::clamp(chevron.midX() - 133.0 / 2, 12.0, screenWidth - 12 - 133.0));
    QCOMPARE(bar.level, sim::popUpMenuWindowLevel);
    QCOMPARE(m_desk->model()->barHeight(), bar.frame.height);
    QCOMPARE(m_desk->model()->trigger()->button()->image()->name, QStringLiteral("chevron.up"));
    QVERIFY(!m_desk->model()->busy());
    QCOMPARE(m_desk->clock().now(), clickedAt);
}

void ExpandTest::clickAgainHides() {
    // Given an expanded bar
    launchWithHiddenItems();
    expand();

    // when the user clicks the chevron again
    clickChevron();
    m_desk->settle();

    // then the bar is gone and the chevron points down again.
    QVERIFY(!expanded());
    QVERIFY(!barVisible());
    QCOMPARE(barWindows().size(), 1);
    QCOMPARE(m_desk->model()->trigger()->button()->image()->name, QStringLiteral("chevron.down"));
}

void ExpandTest::barWindowIsMadeOnce() {
    // Given a bar shown and hidden once
    launchWithHiddenItems();
    expand();
    const auto first = barWindows().first().number;
    clickChevron();
    m_desk->settle();

    // when it is shown again, and shown once more while it is up
    expand();
    m_desk->model()->showPanel();

    // then it is the same window each time.
    QCOMPARE(barWindows().size(), 1);
    QCOMPARE(barWindows().first().number, first);
    QVERIFY(barVisible());
}

void ExpandTest::barWindowShowsOnlyItsContent() {
    // Given Moxen with hidden items
    launchWithHiddenItems();

    // when the user clicks the chevron
    expand();

    // then the bar's window adds nothing to what the bar draws: no shadow, not opaque, a clear
    // background, the dark appearance; and it was drawn at once, not at the end of the turn
    const auto* window = barWindow();
    QVERIFY(window);
    QVERIFY(!window->hasShadow());
    QVERIFY(!window->isOpaque());
    QVERIFY(window->backgroundColor());
    QCOMPARE(*window->backgroundColor(), QColor(Qt::transparent));
    QCOMPARE(window->appearance(), platform::WindowAppearance::darkAqua);
    QCOMPARE(window->immediateDisplays(), 1);

    // and so on every later showing of the same window.
    clickChevron();
    m_desk->settle();
    expand();
    QCOMPARE(barWindow(), window);
    QVERIFY(!window->hasShadow());
    QCOMPARE(window->appearance(), platform::WindowAppearance::darkAqua);
    QCOMPARE(window->immediateDisplays(), 2);
}

void ExpandTest::rightClickOpensMenuInstead() {
    launchWithHiddenItems();

    clickChevron(platform::MouseButton::right);
    m_desk->settle();

    // The chevron's own menu opens instead.
    const auto menus = m_desk->world().openMenus();
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus.first().titles.first(), QStringLiteral("Moxen 设置…"));
    QVERIFY(!expanded());
    QVERIFY(barWindows().isEmpty());
}

void ExpandTest::pauseCollapses() {
    // Given an expanded bar
    launchWithHiddenItems();
    expand();

    // when the user pauses from the chevron's menu
    clickChevron(platform::MouseButton::right);
    m_desk->settle();
    QCOMPARE(m_desk->world().openMenus().size(), 1);
    QVERIFY(
        m_desk->world().chooseMenuItem(m_desk->world().openMenus().first().id, QStringLiteral("暂停管理")));
    m_desk->settle();

    // then the bar is gone and every item is back in view.
    QVERIFY(m_desk->model()->paused());
    QVERIFY(!expanded());
    QVERIFY(!barVisible());
    QCOMPARE(m_desk->moxenItem(hiddenName)->length, 0.0);
}

void ExpandTest::hover_data() {
    QTest::addColumn<int>("restMs");
    QTest::addColumn<bool>("expands");
    QTest::newRow("resting 0.35 s expands") << 350 << true;
    QTest::newRow("resting 0.2 s then leaving does not") << 200 << false;
    QTest::newRow("leaving just before the delay does not") << 340 << false;
}

void ExpandTest::hover() {
    QFETCH(int, restMs);
    QFETCH(bool, expands);
    // Given hover-to-open on
    launchWithHiddenItems();
    setPreference([](Preferences& p) { p.hoverToOpen = true; });

    // when the pointer rests on the chevron for a while and then leaves
    m_desk->world().userMouseMove(chevronCentre());
    m_desk->advance(std::chrono::milliseconds(restMs));
    m_desk->world().userMouseMove(emptyDesktop);
    m_desk->advance(1s);

    // then the bar opened only after the full delay.
    QCOMPARE(expanded(), expands);
    QCOMPARE(barVisible(), expands);
}

void ExpandTest::autoHideAfterDelay() {
    // Given auto-hide with a 5-second delay and a bar just expanded
    launchWithHiddenItems();
    setPreference([](Preferences& p) { p.hideDelay = 5; });
    expand();

    // when nothing happens, the bar stays for 5 seconds and is gone by 5.5.
    m_desk->advance(4990ms);
    QVERIFY(expanded());
    m_desk->advance(510ms);
    QVERIFY(!expanded());
    QVERIFY(!barVisible());
}

void ExpandTest::heldButtonPostpones() {
    // Given an expanded bar
    launchWithHiddenItems();
    expand();

    // when the user holds a mouse button down for a long time
    m_desk->world().userMouseMove(emptyDesktop);
    m_desk->world().userMouseDown(emptyDesktop);
    m_desk->advance(20250ms);

    // then the bar stays; after the release it goes between 4.5 and 5.5 seconds later (the last check
    // that saw the button held counts as the last activity).
    QVERIFY(expanded());
    m_desk->world().userMouseUp(emptyDesktop);
    m_desk->advance(4400ms);
    QVERIFY(expanded());
    m_desk->advance(1100ms);
    QVERIFY(!expanded());
}

void ExpandTest::openMenuPostpones() {
    // Given an expanded bar
    launchWithHiddenItems();
    expand();

    // when the user opens another application's menu and leaves it open
    const auto notes = m_desk->world().item(m_visible[0].id)->frame;
    clickAt({notes.midX(), notes.midY()});
    m_desk->settle();
    QVERIFY(!m_desk->world().openMenus().isEmpty());
    m_desk->advance(20s);

    // then the bar stays while the menu is open, and goes once it has been closed and the delay passed.
    QVERIFY(expanded());
    clickAt(emptyDesktop);
    m_desk->settle();
    QVERIFY(m_desk->world().openMenus().isEmpty());
    m_desk->advance(4400ms);
    QVERIFY(expanded());
    m_desk->advance(1100ms);
    QVERIFY(!expanded());
}

void ExpandTest::outsideClickRestartsIdleTime() {
    // Given an expanded bar
    launchWithHiddenItems();
    expand();

    // when the user clicks elsewhere 3 seconds later
    m_desk->advance(3s);
    clickAt(emptyDesktop);

    // then the bar stays, and goes 5 seconds after that click instead.
    m_desk->advance(4900ms);
    QVERIFY(expanded());
    QVERIFY(barVisible());
    m_desk->advance(600ms);
    QVERIFY(!expanded());
}

void ExpandTest::pointerInBarStopsWatch() {
    // Given an expanded bar
    launchWithHiddenItems();
    expand();

    // when the pointer is in the bar for a long time
    const auto bar = barWindows();
    QCOMPARE(bar.size(), 1);
    m_desk->world().userMouseMove({bar.first().frame.midX(), bar.first().frame.midY()});
    m_desk->model()->touchPanel(true);
    m_desk->advance(30s);

    // then the bar stays, and goes the delay after the pointer left.
    QVERIFY(expanded());
    m_desk->world().userMouseMove({bar.first().frame.midX(), bar.first().frame.maxY() + 200});
    m_desk->model()->touchPanel(false);
    m_desk->advance(4900ms);
    QVERIFY(expanded());
    m_desk->advance(600ms);
    QVERIFY(!expanded());
}

void ExpandTest::autoHideOffKeepsBar() {
    launchWithHiddenItems();
    setPreference([](Preferences& p) { p.autoHide = false; });
    expand();

    m_desk->advance(60s);

    QVERIFY(expanded());
    QVERIFY(barVisible());
}

void ExpandTest::emptyHiddenGroupGivesHint() {
    // Given a managed menu bar with nothing between the dividers
    m_desk->world().setPermission(sim::Permission::accessibility, true);
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QVERIFY(m_desk->model()->hiddenEntries().isEmpty());
    QVERIFY(closeSettings());
    m_desk->settle();
    QVERIFY(!settingsShown());

    // when the user clicks the chevron
    clickChevron();
    m_desk->settle();

    // then the settings window says what to do, and nothing expands.
    QCOMPARE(m_desk->model()->setupHint(), std::optional<QString>(hint));
    QVERIFY(settingsShown());
    QVERIFY(!expanded());
    QVERIFY(barWindows().isEmpty());
}

void ExpandTest::secondToggleWhileCapturingHidesAtOnce() {
    // Given screen recording and no pictures yet, so expanding waits for a capture
    launchWithHiddenItems(true);
    auto* model = m_desk->model();
    clickChevron();
    m_desk->settle();
    QVERIFY(barVisible());
    QVERIFY(model->loadingImages());
    QVERIFY(model->busy());

    // when the user toggles again with the shortcut (a click now would fall into the capture's drag)
    m_desk->world().userKey(11, platform::eventflags::option | platform::eventflags::command,
                            QStringLiteral("b"));
    m_desk->settle();

    // then the bar is gone at once; the expansion still finishes later and clears busy.
    QVERIFY(!barVisible());
    QVERIFY(!expanded());
    QVERIFY(model->busy());
    QVERIFY(m_desk->clock().advanceUntil([model] { return !model->busy(); }, 30s));
    QVERIFY(!expanded());
    QVERIFY(!barVisible());
    // and no longer counts as loading pictures, or the next expansion would go at the first click
    QVERIFY(!model->loadingImages());
}

void ExpandTest::anIdleBarWaitingForPicturesGoesAfterTheDelay_data() {
    QTest::addColumn<bool>("pointerOnBar");
    QTest::newRow("nobody there: it goes") << false;
    QTest::newRow("the pointer resting on it: it stays") << true;
}

void ExpandTest::anIdleBarWaitingForPicturesGoesAfterTheDelay() {
    QFETCH(bool, pointerOnBar);

    // Given screen recording, no pictures yet, and moves and captures slow enough that taking the
    // pictures outlasts the 5-second wait
    launchWithHiddenItems(true);
    auto& world = m_desk->world();
    world.setMoveAnimation(1500ms);
    world.setCaptureLatency(1s);
    auto* model = m_desk->model();
    setPreference([](Preferences& p) { p.hideDelay = 5; });

    // when the user expands, then (maybe) rests the pointer on the bar and does nothing more
    clickChevron();
    m_desk->advance(100ms);
    QVERIFY(model->loadingImages());
    if (pointerOnBar) {
        const auto bar = barWindows();
        QCOMPARE(bar.size(), 1);
        world.userMouseMove({bar.first().frame.midX(), bar.first().frame.midY()});
    }
    m_desk->advance(6s);

    // then an idle bar has gone at the wait's end, though pictures were still missing, and the capture
    // ends with nothing left out; a bar with the pointer on it stays and keeps loading
    QCOMPARE(expanded(), pointerOnBar);
    QCOMPARE(barVisible(), pointerOnBar);
    if (pointerOnBar)
        return;
    QVERIFY(m_desk->clock().advanceUntil([model] { return !model->busy(); }, 10s));
    QVERIFY(!model->restoredEntry());
    for (const auto& item : m_hidden)
        QVERIFY(!world.item(item.id)->onscreen);
}

void ExpandTest::barTakesNoFocus() {
    // Given another application in front and the bar up
    launchWithHiddenItems();
    const auto notes = m_visible[0].owner;
    QVERIFY(m_desk->world().setFrontmostApplication(notes));
    expand();

    // when the user clicks in the bar a moment later, away from its pictures
    m_desk->advance(1s);
    const auto bar = barWindows().first().frame;
    clickAt({bar.maxX() - 4, bar.midY()});
    m_desk->settle();

    // then the other application keeps the front, the bar stays, and the click did not restart the
    // idle time as an outside click would.
    QCOMPARE(m_desk->world().frontmostApplication(), std::optional<sim::Pid>(notes));
    QVERIFY(barVisible());
    QVERIFY(m_desk->model()->lastActivity() < m_desk->clock().currentDate());
}

void ExpandTest::closingSettingsCollapses() {
    // Given the settings window open (Moxen in front) and the bar up
    launchWithHiddenItems();
    m_desk->model()->showSettings()();
    expand();

    // when another application comes to the front, the bar stays (it does not hide with Moxen)
    QVERIFY(m_desk->world().setFrontmostApplication(m_visible[0].owner));
    m_desk->settle();
    QVERIFY(barVisible());

    // and when the user closes the settings window with its close button, the bar collapses.
    QVERIFY(closeSettings());
    m_desk->settle();
    QVERIFY(!expanded());
    QVERIFY(!barVisible());
}

bool ExpandTest::settingsShown() const {
    for (const auto& window : m_desk->world().windows())
        if (window.kind == sim::WindowKind::moxen && window.name == QStringLiteral("Moxen"))
            return window.onscreen;
    return false;
}

bool ExpandTest::closeSettings() {
    for (const auto& window : m_desk->world().windows()) {
        const auto* simWindow = m_desk->session()->process()->windowFactory().windowWithNumber(window.number);
        if (!simWindow || !window.onscreen || window.name != QStringLiteral("Moxen") ||
            !simWindow->closeButtonFrame())
            continue;
        const QPointF button = simWindow->closeButtonFrame()->center();
        clickAt({window.frame.x + button.x(), window.frame.y + button.y()});
        return true;
    }
    return false;
}

QTEST_GUILESS_MAIN(ExpandTest)
#include "tst_expand.moc"
