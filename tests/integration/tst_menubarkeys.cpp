// Protects the keyboard's way into the menu bar on the simulated Mac: ⌃F8 puts the system's focus on the
// status items, ← and → walk every item drawn and stop at the ends, a press does what a click does, the
// chevron pressed from the keyboard opens Moxen's menu, and that menu's ↑ ↓ Return Esc lead to the settings
// window or close it.
#include "Desk.h"
#include "platform/KeyCodes.h"

#include <QTest>

using namespace moxen;
using namespace moxen::test;
using namespace std::chrono_literals;

namespace {

namespace keys = platform::keycode;

const QString settingsTitle = QStringLiteral("Moxen 设置…");

} // namespace

class MenuBarKeysTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void keyboardOnlyToTheSettingsWindow();
    void focusWalksEveryItemDrawn();
    void focusEnds_data();
    void focusEnds();
    void withoutTheSystemSettingF8DoesNothing();
    void pressDoesWhatAClickDoes_data();
    void pressDoesWhatAClickDoes();
    void menuKeys_data();
    void menuKeys();

private:
    // Two items hidden, two visible left of the chevron (the second opens a popover); Moxen launched trusted
    // with its first settings window closed; the system's keyboard shortcuts on; the pointer far away.
    void launchWithBar();
    void key(int keyCode, quint64 flags = 0, const QString& characters = {}) {
        m_desk->world().userKey(keyCode, flags, characters);
        m_desk->settle();
    }
    // ⌃F8, then → until the focus is on item. False when the walk ends elsewhere.
    bool focusOn(sim::ItemId item);
    std::optional<sim::ItemId> focus() const { return m_desk->world().statusMenuFocus(); }
    std::optional<sim::OpenMenuState> openMenu() const;
    int visibleSettingsWindows() const;
    QList<sim::ItemId> drawnItems() const;

    std::unique_ptr<Desk> m_desk;
    QList<sim::ItemState> m_tools; // items of the application beside Moxen
    sim::ItemId m_notes = 0;       // just left of the chevron, opens a popover
};

void MenuBarKeysTest::init() {
    m_desk = std::make_unique<Desk>();
}

void MenuBarKeysTest::cleanup() {
    m_desk.reset();
    m_tools.clear();
    m_notes = 0;
}

void MenuBarKeysTest::launchWithBar() {
    auto& world = m_desk->world();
    const auto tools =
        m_desk->addApplication(QStringLiteral("com.example.tools"), QStringLiteral("Tools"), 3);
    QVERIFY(tools);
    m_tools = m_desk->itemsOf(*tools);
    sim::ApplicationSpec notes;
    notes.bundleIdentifier = QStringLiteral("com.example.notes");
    notes.name = QStringLiteral("Notes");
    sim::StatusItemSpec note;
    note.reaction = sim::ClickReaction::popover;
    notes.items.append(note);
    const auto notesPid = world.launchApplication(notes);
    QVERIFY(notesPid);
    m_notes = m_desk->itemsOf(*notesPid).first().id;
    QVERIFY(world.arrangeMenuBar(
        {permanentName, m_tools[0].id, m_tools[1].id, hiddenName, m_tools[2].id, m_notes, toggleName}));
    world.setPermission(sim::Permission::accessibility, true);
    world.setKeyboardNavigation(true);
    QVERIFY(m_desk->launch());
    if (auto settings = m_desk->session()->delegate()->settings())
        settings->close();
    world.userMouseMove({700, 600});
    m_desk->settle();
    QCOMPARE(visibleSettingsWindows(), 0);
    QCOMPARE(m_desk->model()->hiddenEntries().size(), 2);
}

bool MenuBarKeysTest::focusOn(sim::ItemId item) {
    key(keys::f8, platform::eventflags::control);
    for (int steps = 0; focus() && *focus() != item && steps < 20; ++steps)
        key(keys::right);
    return focus() == item;
}

std::optional<sim::OpenMenuState> MenuBarKeysTest::openMenu() const {
    const auto menus = m_desk->world().openMenus();
    if (menus.size() != 1)
        return std::nullopt;
    return menus.first();
}

int MenuBarKeysTest::visibleSettingsWindows() const {
    int count = 0;
    for (const auto& window : m_desk->session()->process()->windows())
        count += window.title == QStringLiteral("Moxen") && window.visible;
    return count;
}

QList<sim::ItemId> MenuBarKeysTest::drawnItems() const {
    QList<sim::ItemId> out;
    for (const auto& item : m_desk->world().menuBarItems())
        if (item.onscreen)
            out.append(item.id);
    return out;
}

void MenuBarKeysTest::keyboardOnlyToTheSettingsWindow() {
    // Given Moxen with items hidden, the pointer away from the menu bar
    launchWithBar();
    const auto chevron = *m_desk->moxenItem(toggleName);

    // when the user presses ⌃F8, walks to the chevron and presses Return
    QVERIFY(focusOn(chevron.id));
    key(keys::returnKey);

    // then Moxen's menu opens under the chevron with nothing highlighted yet, and the bar stays down
    auto menu = openMenu();
    QVERIFY(menu);
    QCOMPARE(menu->owner, m_desk->session()->process()->pid());
    QCOMPARE(menu->item, chevron.id);
    QCOMPARE(menu->titles.value(0), settingsTitle);
    QCOMPARE(menu->highlighted, -1);
    QVERIFY(!m_desk->model()->expanded());
    QVERIFY(!focus());

    // when ↓ highlights its first row and Return chooses it
    key(keys::down);
    QCOMPARE(openMenu()->highlighted, 0);
    key(keys::returnKey);

    // then the menu is gone and the settings window is open and takes the keys.
    QVERIFY(m_desk->world().openMenus().isEmpty());
    QCOMPARE(visibleSettingsWindows(), 1);
    QCOMPARE(m_desk->world().frontmostApplication(), m_desk->session()->process()->pid());
}

void MenuBarKeysTest::focusWalksEveryItemDrawn() {
    // Given Moxen with items hidden (off the screen, so not drawn)
    launchWithBar();
    const auto drawn = drawnItems();
    QCOMPARE(drawn, (QList<sim::ItemId>{m_tools[2].id, m_notes, m_desk->moxenItem(toggleName)->id}));

    // when the user presses ⌃F8
    key(keys::f8, platform::eventflags::control);

    // then the focus is on the leftmost item drawn, and the system took the key
    QCOMPARE(focus(), drawn.first());
    QCOMPARE(m_desk->world().eventLog().last().outcome, sim::EventOutcome::system);

    // when → is pressed once more than there are items, and then ← as often
    QList<sim::ItemId> right{*focus()};
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        key(keys::right);
        right.append(*focus());
    }
    QList<sim::ItemId> left{*focus()};
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        key(keys::left);
        left.append(*focus());
    }

    // then each way visits every drawn item in order, skipping none, and stops at the end instead of
    // wrapping round.
    QList<sim::ItemId> backwards(drawn.rbegin(), drawn.rend());
    QCOMPARE(right, drawn + QList<sim::ItemId>{drawn.last()});
    QCOMPARE(left, backwards + QList<sim::ItemId>{drawn.first()});
    QVERIFY(m_desk->world().openMenus().isEmpty());
}

void MenuBarKeysTest::focusEnds_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "escape";
    QTest::newRow("a click elsewhere") << "click";
    QTest::newRow("another key") << "letter";
}

void MenuBarKeysTest::focusEnds() {
    QFETCH(QString, how);

    // Given the focus on the chevron
    launchWithBar();
    QVERIFY(focusOn(m_desk->moxenItem(toggleName)->id));
    m_desk->world().clearEventLog();

    // when the user leaves it
    if (how == QLatin1String("click")) {
        m_desk->world().userMouseDown({700, 600});
        m_desk->world().userMouseUp({700, 600});
        m_desk->settle();
    } else if (how == QLatin1String("escape")) {
        key(keys::escape);
    } else {
        key(keys::k, 0, QStringLiteral("k"));
    }

    // then the focus is gone and nothing opened; a key that ended it went no further
    QVERIFY(!focus());
    QVERIFY(m_desk->world().openMenus().isEmpty());
    QVERIFY(!m_desk->model()->expanded());
    if (how != QLatin1String("click"))
        QCOMPARE(m_desk->world().eventLog().last().outcome, sim::EventOutcome::system);

    // and the arrows are the frontmost application's again.
    key(keys::right);
    QVERIFY(!focus());
    QVERIFY(m_desk->world().eventLog().last().outcome != sim::EventOutcome::system);
}

void MenuBarKeysTest::withoutTheSystemSettingF8DoesNothing() {
    // Given the system's keyboard shortcuts for the menu bar turned off
    launchWithBar();
    m_desk->world().setKeyboardNavigation(false);

    // when the user presses ⌃F8
    key(keys::f8, platform::eventflags::control);

    // then no item has the focus and the key went on as any other key does.
    QVERIFY(!focus());
    QVERIFY(m_desk->world().eventLog().last().outcome != sim::EventOutcome::system);
    key(keys::returnKey);
    QVERIFY(m_desk->world().openMenus().isEmpty());
    QVERIFY(!m_desk->model()->expanded());
}

void MenuBarKeysTest::pressDoesWhatAClickDoes_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("a menu item, Return") << "menu" << keys::returnKey << "its menu";
    QTest::newRow("a menu item, Space") << "menu" << keys::space << "its menu";
    QTest::newRow("a menu item, ↓") << "menu" << keys::down << "its menu";
    QTest::newRow("a popover item") << "popover" << keys::returnKey << "its popover";
    QTest::newRow("an item that ignores clicks") << "ignores" << keys::returnKey << "nothing";
    QTest::newRow("an item of a hanging application") << "hangs" << keys::returnKey << "nothing";
    QTest::newRow("the chevron under the pointer") << "chevron" << keys::returnKey << "expanded";
}

void MenuBarKeysTest::pressDoesWhatAClickDoes() {
    QFETCH(QString, item);
    QFETCH(int, keyCode);
    QFETCH(QString, outcome);

    // Given the focus on the row's item (the pointer resting on the chevron for the chevron's row)
    launchWithBar();
    auto& world = m_desk->world();
    sim::ItemId target = item == QLatin1String("popover") ? m_notes : m_tools[2].id;
    if (item == QLatin1String("ignores")) {
        sim::ItemFaults faults;
        faults.ignoresClicks = true;
        QVERIFY(world.setItemFaults(target, faults));
    } else if (item == QLatin1String("hangs")) {
        QVERIFY(world.setApplicationHangs(m_tools[2].owner, true));
    } else if (item == QLatin1String("chevron")) {
        const auto chevron = *m_desk->moxenItem(toggleName);
        target = chevron.id;
        world.userMouseMove({chevron.frame.midX(), chevron.frame.midY()});
        m_desk->settle();
    }
    QVERIFY(focusOn(target));
    const auto pointer = world.cursorLocation();

    // when the user presses it
    key(keyCode);

    // then what a click on it does happens, the pointer stays where it was, and the focus is over.
    const auto menus = world.openMenus();
    QVERIFY(!focus());
    QCOMPARE(world.cursorLocation(), pointer);
    if (outcome == QLatin1String("nothing")) {
        QVERIFY(menus.isEmpty());
        return;
    }
    if (outcome == QLatin1String("expanded")) {
        QVERIFY(menus.isEmpty());
        QVERIFY(m_desk->model()->expanded());
        return;
    }
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus.first().item, target);
    QCOMPARE(menus.first().kind,
             outcome == QLatin1String("its menu") ? sim::WindowKind::menu : sim::WindowKind::popover);
    QVERIFY(!m_desk->model()->expanded());
}

void MenuBarKeysTest::menuKeys_data() {
    QTest::addColumn<QList<int>>("presses");
    QTest::addColumn<QString>("outcome");
    using namespace keys;
    QTest::newRow("↓ Return") << QList<int>{down, returnKey} << "settings";
    QTest::newRow("↓ Space") << QList<int>{down, space} << "settings";
    QTest::newRow("↓ ↓ Return") << QList<int>{down, down, returnKey} << "paused";
    QTest::newRow("↓ ↓ ↓: past the separator") << QList<int>{down, down, down, returnKey} << "quit";
    QTest::newRow("↓ at the bottom stays") << QList<int>{down, down, down, down, down, returnKey} << "quit";
    QTest::newRow("↑ from none: the last") << QList<int>{up, returnKey} << "quit";
    QTest::newRow("↑ at the top stays") << QList<int>{down, up, up, returnKey} << "settings";
    QTest::newRow("Return with none") << QList<int>{returnKey} << "closed";
    QTest::newRow("Esc") << QList<int>{escape} << "closed";
    QTest::newRow("↓ Esc") << QList<int>{down, escape} << "closed";
}

void MenuBarKeysTest::menuKeys() {
    QFETCH(QList<int>, presses);
    QFETCH(QString, outcome);

    // Given Moxen's menu opened from the keyboard
    launchWithBar();
    QVERIFY(focusOn(m_desk->moxenItem(toggleName)->id));
    key(keys::returnKey);
    QVERIFY(openMenu());

    // when the user presses the row's keys
    for (const int press : presses)
        key(press);

    // then the menu is closed and did what the highlighted row says, or nothing.
    QVERIFY(m_desk->world().openMenus().isEmpty());
    if (outcome == QLatin1String("quit")) {
        QVERIFY(m_desk->clock().advanceUntil([this] { return !m_desk->session()->isRunning(); }, 10s));
        return;
    }
    QCOMPARE(visibleSettingsWindows(), outcome == QLatin1String("settings") ? 1 : 0);
    QCOMPARE(m_desk->model()->paused(), outcome == QLatin1String("paused"));
    QVERIFY(!m_desk->model()->expanded());
}

QTEST_MAIN(MenuBarKeysTest)
#include "tst_menubarkeys.moc"
