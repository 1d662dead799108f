// Protects the status line, the login item, pausing and the two small menus on the simulated Mac: the line
// by the first rule that holds, what the login-item service's answers leave behind, what each menu item
// does when the user chooses it by title or by its key, and where the bar's menu opens and how it holds
// auto-hide back.
#include "Desk.h"

#include "app/Competitors.h"

#include <QSignalSpy>
#include <QTest>

using namespace moxen;
using namespace moxen::test;
using namespace std::chrono_literals;

namespace {

constexpr int commaKey = 43;
constexpr int qKey = 12;

} // namespace

class MenusTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void statusTextByFirstRule_data();
    void statusTextByFirstRule();
    void loginItem_data();
    void loginItem();
    void contextMenuUnderTheChevron();
    void contextMenuChoices_data();
    void contextMenuChoices();
    void pauseAndResumeFromTheContextMenu();
    void pauseCollapsesTheBar();
    void dividerClickOpensSettings();
    void barMenuUnderTheBarHoldsAutoHide();
    void barMenuChoices_data();
    void barMenuChoices();
    void barMenuNeedsTheBar();

private:
    // Launches Moxen trusted, with the settings window of the first launch closed again.
    void launchQuietly();
    int visibleSettingsWindows() const;
    // The one open menu of Moxen's, or nothing.
    std::optional<sim::OpenMenuState> openMenu() const;
    double length(const QString& name) const { return m_desk->moxenItem(name)->length; }
    // Three items between the dividers; Moxen launched, the bar expanded by a click on the chevron.
    void expandWithHiddenItems();
    // The bar's window as the window server lists it, if it is on screen.
    std::optional<sim::WindowState> barWindow() const;

    std::unique_ptr<Desk> m_desk;
};

void MenusTest::init() {
    m_desk = std::make_unique<Desk>();
}

void MenusTest::cleanup() {
    m_desk.reset();
}

void MenusTest::launchQuietly() {
    m_desk->world().setPermission(sim::Permission::accessibility, true);
    QVERIFY(m_desk->launch());
    if (auto settings = m_desk->session()->delegate()->settings())
        settings->close();
    m_desk->settle();
    QCOMPARE(visibleSettingsWindows(), 0);
}

int MenusTest::visibleSettingsWindows() const {
    int count = 0;
    for (const auto& window : m_desk->session()->process()->windows())
        count += window.title == QStringLiteral("Moxen") && window.visible;
    return count;
}

std::optional<sim::OpenMenuState> MenusTest::openMenu() const {
    const auto menus = m_desk->world().openMenus();
    if (menus.size() != 1)
        return std::nullopt;
    return menus.first();
}

void MenusTest::statusTextByFirstRule_data() {
    QTest::addColumn<bool>("competitor");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<QString>("text");
    const QString waiting = QStringLiteral("等待切换菜单栏管理器");
    QTest::newRow("competitor") << true << true << false << false << false << waiting;
    QTest::newRow("competitor without permission") << true << false << true << false << false << waiting;
    QTest::newRow("no permission") << false << false << true << true << true
                                   << QStringLiteral("需要辅助功能权限");
    QTest::newRow("paused") << false << true << true << true << true << QStringLiteral("管理已暂停");
    QTest::newRow("editing") << false << true << false << true << true << QStringLiteral("正在调整布局");
    QTest::newRow("expanded") << false << true << false << false << true << QStringLiteral("菜单栏已展开");
    QTest::newRow("otherwise") << false << true << false << false << false << QStringLiteral("菜单栏已收起");
}

void MenusTest::statusTextByFirstRule() {
    QFETCH(bool, competitor);
    QFETCH(bool, trusted);
    QFETCH(bool, paused);
    QFETCH(bool, editing);
    QFETCH(bool, expanded);
    QFETCH(QString, text);

    // Given a running Moxen
    launchQuietly();
    auto* model = m_desk->model();
    QCOMPARE(model->statusText(), QStringLiteral("菜单栏已收起"));
    QSignalSpy announced(model, &AppModel::statusTextChanged);

    // when the system and the model come into the row's state, the system's part seen by a tick
    if (competitor) {
        sim::ApplicationSpec rival;
        rival.bundleIdentifier = competitorBundleIdentifiers().first();
        rival.name = QStringLiteral("Rival");
        QVERIFY(m_desk->world().launchApplication(rival));
    }
    m_desk->world().setPermission(sim::Permission::accessibility, trusted);
    m_desk->advance(3s);
    if (paused)
        model->setPaused(true);
    model->setEditing(editing);
    model->setExpanded(expanded);
    m_desk->settle();

    // then the line is the first rule's that holds, and a changed line was announced.
    QCOMPARE(model->statusText(), text);
    QCOMPARE(model->property("statusText").toString(), text);
    QCOMPARE(announced.isEmpty(), text == QStringLiteral("菜单栏已收起"));
}

void MenusTest::loginItem_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("refuses");
    QTest::addColumn<bool>("requiresApproval");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<bool>("enabledAfter");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("approvalPane");
    using S = platform::LoginItemStatus;
    QTest::newRow("enable") << int(S::notRegistered) << false << false << true << true << QString() << false;
    QTest::newRow("enable, needs approval")
        << int(S::notRegistered) << false << true << true << false << QString() << true;
    QTest::newRow("enable, refused") << int(S::notRegistered) << true << false << true << false
                                     << QStringLiteral("登录项设置失败：操作不被允许。") << false;
    QTest::newRow("disable") << int(S::enabled) << false << false << false << false << QString() << false;
    QTest::newRow("disable, refused") << int(S::enabled) << true << false << false << true
                                      << QStringLiteral("登录项设置失败：操作不被允许。") << false;
    QTest::newRow("disable, not registered") << int(S::notRegistered) << false << false << false << false
                                             << QStringLiteral("登录项设置失败：找不到登录项。") << false;
}

void MenusTest::loginItem() {
    QFETCH(int, status);
    QFETCH(bool, refuses);
    QFETCH(bool, requiresApproval);
    QFETCH(bool, enable);
    QFETCH(bool, enabledAfter);
    QFETCH(QString, message);
    QFETCH(bool, approvalPane);

    // Given a login item in the row's state and a system that answers as the row says
    m_desk->world().setLoginItemStatus(platform::LoginItemStatus(status));
    sim::LoginItemBehaviour behaviour;
    behaviour.refuses = refuses;
    behaviour.requiresApproval = requiresApproval;
    m_desk->world().setLoginItemBehaviour(behaviour);
    launchQuietly();
    auto* model = m_desk->model();
    const bool enabledBefore = model->loginEnabled();
    QCOMPARE(enabledBefore, status == int(platform::LoginItemStatus::enabled));

    // when the general page flips the toggle
    QVERIFY(QMetaObject::invokeMethod(model, "setLogin", Q_ARG(bool, enable)));

    // then the model shows what the system now has, says why it failed, and sends the user to approve.
    QCOMPARE(model->loginEnabled(), enabledAfter);
    if (!message.isEmpty())
        QCOMPARE(model->loginEnabled(), enabledBefore);
    QCOMPARE(model->message(), message.isEmpty() ? std::nullopt : std::optional(message));
    QCOMPARE(m_desk->world().systemSettingsPane() == sim::SettingsPane::loginItems, approvalPane);
}

void MenusTest::contextMenuUnderTheChevron() {
    // Given a running Moxen
    launchQuietly();
    const auto chevron = *m_desk->moxenItem(toggleName);

    // when the chevron's context menu is shown
    m_desk->model()->contextMenu();
    m_desk->settle();

    // then it is Moxen's menu of the chevron, just under it, with its items in order
    const auto menu = openMenu();
    QVERIFY(menu);
    QCOMPARE(menu->owner, m_desk->session()->process()->pid());
    QCOMPARE(menu->item, chevron.id);
    QCOMPARE(menu->frame.x, chevron.frame.x);
    QCOMPARE(menu->frame.y, chevron.frame.maxY());
    QCOMPARE(menu->titles, (QStringList{QStringLiteral("Moxen 设置…"), QStringLiteral("暂停管理"), QString(),
                                        QStringLiteral("退出 Moxen")}));

    // and once it closes it is no longer attached: pressing the chevron opens no menu.
    m_desk->world().dismissAllMenus();
    const platform::ServerPoint centre{chevron.frame.midX(), chevron.frame.midY()};
    m_desk->world().userMouseDown(centre);
    m_desk->world().userMouseUp(centre);
    m_desk->settle();
    QVERIFY(m_desk->world().openMenus().isEmpty());
}

void MenusTest::contextMenuChoices_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<QString>("characters");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("settings") << QStringLiteral("Moxen 设置…") << -1 << QString() << "settings";
    QTest::newRow("⌘,") << QString() << commaKey << QStringLiteral(",") << "settings";
    QTest::newRow("pause") << QStringLiteral("暂停管理") << -1 << QString() << "paused";
    QTest::newRow("quit") << QStringLiteral("退出 Moxen") << -1 << QString() << "quit";
    QTest::newRow("⌘Q") << QString() << qKey << QStringLiteral("q") << "quit";
}

void MenusTest::contextMenuChoices() {
    QFETCH(QString, title);
    QFETCH(int, keyCode);
    QFETCH(QString, characters);
    QFETCH(QString, outcome);

    // Given the chevron's context menu open
    launchQuietly();
    m_desk->model()->contextMenu();
    m_desk->settle();
    const auto menu = openMenu();
    QVERIFY(menu);

    // when the user chooses an item by its title or its key
    if (keyCode >= 0)
        m_desk->world().userKey(keyCode, platform::eventflags::command, characters);
    else
        QVERIFY(m_desk->world().chooseMenuItem(menu->id, title));
    m_desk->settle();

    // then the menu is gone and its item did what it says.
    QVERIFY(m_desk->world().openMenus().isEmpty());
    if (outcome == QLatin1String("quit")) {
        QVERIFY(m_desk->clock().advanceUntil([this] { return !m_desk->session()->isRunning(); }, 10s));
        return;
    }
    QCOMPARE(visibleSettingsWindows(), outcome == QLatin1String("settings") ? 1 : 0);
    QCOMPARE(m_desk->model()->paused(), outcome == QLatin1String("paused"));
}

void MenusTest::pauseAndResumeFromTheContextMenu() {
    // Given items grouped hidden and always hidden, behind stretched dividers
    const auto pid = m_desk->addApplication(QStringLiteral("com.example.tools"), QStringLiteral("Tools"), 3);
    QVERIFY(pid);
    const auto items = m_desk->itemsOf(*pid);
    QVERIFY(m_desk->world().arrangeMenuBar(
        {items[0].id, permanentName, items[1].id, hiddenName, items[2].id, toggleName}));
    launchQuietly();
    QCOMPARE(length(hiddenName), 10000.0);
    QCOMPARE(length(permanentName), 10000.0);
    QVERIFY(!m_desk->world().item(items[1].id)->onscreen);

    // when the user pauses from the chevron's context menu
    m_desk->model()->contextMenu();
    m_desk->settle();
    QVERIFY(m_desk->world().chooseMenuItem(openMenu()->id, QStringLiteral("暂停管理")));
    m_desk->settle();

    // then both dividers are 0 long, every item shows, and the menu now offers to resume
    QVERIFY(m_desk->model()->paused());
    QCOMPARE(m_desk->model()->statusText(), QStringLiteral("管理已暂停"));
    QCOMPARE(length(hiddenName), 0.0);
    QCOMPARE(length(permanentName), 0.0);
    for (const auto& item : items)
        QVERIFY(m_desk->world().item(item.id)->onscreen);
    m_desk->model()->contextMenu();
    m_desk->settle();
    QCOMPARE(openMenu()->titles.value(1), QStringLiteral("继续管理"));

    // when the user resumes from it
    QVERIFY(m_desk->world().chooseMenuItem(openMenu()->id, QStringLiteral("继续管理")));
    m_desk->settle();

    // then the items hide again in the groups they had, and the title is back.
    QVERIFY(!m_desk->model()->paused());
    QCOMPARE(length(hiddenName), 10000.0);
    QCOMPARE(length(permanentName), 10000.0);
    QVERIFY(!m_desk->world().item(items[0].id)->onscreen);
    QVERIFY(!m_desk->world().item(items[1].id)->onscreen);
    QVERIFY(m_desk->world().item(items[2].id)->onscreen);
    m_desk->model()->contextMenu();
    m_desk->settle();
    QCOMPARE(openMenu()->titles.value(1), QStringLiteral("暂停管理"));
}

void MenusTest::pauseCollapsesTheBar() {
    // Given the expanded bar
    expandWithHiddenItems();

    // when the settings window's pause button pauses
    QVERIFY(QMetaObject::invokeMethod(m_desk->model(), "togglePause"));
    m_desk->settle();

    // then the bar is gone and nothing is hidden.
    QVERIFY(m_desk->model()->paused());
    QVERIFY(!m_desk->model()->expanded());
    QVERIFY(!barWindow());
    QCOMPARE(length(hiddenName), 0.0);
    QCOMPARE(length(permanentName), 0.0);
}

void MenusTest::dividerClickOpensSettings() {
    // Given layout editing, where the dividers stand 16 points wide
    launchQuietly();
    platform::spawn(m_desk->clock(),
                    [model = QPointer<AppModel>(m_desk->model())] { return model->beginEditing(); });
    m_desk->advance(2s);
    const auto divider = *m_desk->moxenItem(hiddenName);
    QCOMPARE(divider.length, 16.0);

    // when the user clicks the divider
    const platform::ServerPoint centre{divider.frame.midX(), divider.frame.midY()};
    m_desk->world().userMouseDown(centre);
    m_desk->world().userMouseUp(centre);
    m_desk->settle();

    // then the settings window opens.
    QCOMPARE(visibleSettingsWindows(), 1);
}

void MenusTest::expandWithHiddenItems() {
    const auto pid = m_desk->addApplication(QStringLiteral("com.example.tools"), QStringLiteral("Tools"), 3);
    QVERIFY(pid);
    const auto items = m_desk->itemsOf(*pid);
    QVERIFY(m_desk->world().arrangeMenuBar(
        {permanentName, items[0].id, items[1].id, items[2].id, hiddenName, toggleName}));
    launchQuietly();
    const auto chevron = *m_desk->moxenItem(toggleName);
    const platform::ServerPoint centre{chevron.frame.midX(), chevron.frame.midY()};
    m_desk->world().userMouseMove(centre);
    m_desk->world().userMouseDown(centre);
    m_desk->world().userMouseUp(centre);
    m_desk->settle();
    QVERIFY(m_desk->model()->expanded());
    QVERIFY(barWindow());
}

std::optional<sim::WindowState> MenusTest::barWindow() const {
    for (const auto& window : m_desk->world().windows())
        if (window.kind == sim::WindowKind::moxen && window.onscreen && window.level > 0)
            return window;
    return std::nullopt;
}

void MenusTest::barMenuUnderTheBarHoldsAutoHide() {
    // Given the expanded bar, auto-hide on after 5 idle seconds
    expandWithHiddenItems();
    auto* model = m_desk->model();
    QCOMPARE(model->preferences().hideDelay, 5.0);
    const auto bar = *barWindow();

    // when the bar's menu button asks for its menu
    QVERIFY(QMetaObject::invokeMethod(model, "showBarMenu"));
    m_desk->settle();

    // then it opens with its top-left corner 38 points left of the bar's right edge and 4 points below it
    const auto menu = openMenu();
    QVERIFY(menu);
    QCOMPARE(menu->owner, m_desk->session()->process()->pid());
    QCOMPARE(menu->frame.x, bar.frame.maxX() - 38);
    QCOMPARE(menu->frame.y, bar.frame.maxY() + 4);
    QCOMPARE(menu->titles, (QStringList{QStringLiteral("设置…"), QString(), QStringLiteral("收起展开栏"),
                                        QStringLiteral("退出 Moxen")}));
    QVERIFY(model->trackingBarMenu());
    QVERIFY(model->hasOpenMenu());

    // and however long it stays open the bar stays
    m_desk->advance(30s);
    QVERIFY(model->expanded());
    QVERIFY(barWindow());

    // when it closes unused, the idle time starts then: the bar goes between 5 and 5.5 seconds later.
    m_desk->world().dismissAllMenus();
    m_desk->settle();
    QVERIFY(!model->trackingBarMenu());
    m_desk->advance(4900ms);
    QVERIFY(model->expanded());
    m_desk->advance(600ms);
    QVERIFY(!model->expanded());
    QVERIFY(!barWindow());
}

void MenusTest::barMenuChoices_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<QString>("characters");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("settings") << QStringLiteral("设置…") << -1 << QString() << "settings";
    QTest::newRow("⌘,") << QString() << commaKey << QStringLiteral(",") << "settings";
    QTest::newRow("collapse") << QStringLiteral("收起展开栏") << -1 << QString() << "collapsed";
    QTest::newRow("quit") << QStringLiteral("退出 Moxen") << -1 << QString() << "quit";
    QTest::newRow("⌘Q") << QString() << qKey << QStringLiteral("q") << "quit";
}

void MenusTest::barMenuChoices() {
    QFETCH(QString, title);
    QFETCH(int, keyCode);
    QFETCH(QString, characters);
    QFETCH(QString, outcome);

    // Given the bar's menu open over the expanded bar
    expandWithHiddenItems();
    m_desk->model()->showBarMenu();
    m_desk->settle();
    const auto menu = openMenu();
    QVERIFY(menu);

    // when the user chooses an item by its title or its key
    if (keyCode >= 0)
        m_desk->world().userKey(keyCode, platform::eventflags::command, characters);
    else
        QVERIFY(m_desk->world().chooseMenuItem(menu->id, title));
    m_desk->settle();

    // then the menu is gone and its item did what it says: the bar collapsed first where it goes.
    QVERIFY(m_desk->world().openMenus().isEmpty());
    if (outcome == QLatin1String("quit")) {
        QVERIFY(m_desk->clock().advanceUntil([this] { return !m_desk->session()->isRunning(); }, 10s));
        return;
    }
    QVERIFY(!m_desk->model()->expanded());
    QVERIFY(!barWindow());
    QCOMPARE(visibleSettingsWindows(), outcome == QLatin1String("settings") ? 1 : 0);
}

void MenusTest::barMenuNeedsTheBar() {
    // Given a collapsed bar
    expandWithHiddenItems();
    platform::spawn(m_desk->clock(),
                    [model = QPointer<AppModel>(m_desk->model())] { return model->collapse(); });
    m_desk->settle();
    QVERIFY(!barWindow());

    // when the menu is asked for, nothing opens and nothing counts as an open menu.
    m_desk->model()->showBarMenu();
    m_desk->settle();
    QVERIFY(m_desk->world().openMenus().isEmpty());
    QVERIFY(!m_desk->model()->trackingBarMenu());
}

QTEST_MAIN(MenusTest)
#include "tst_menus.moc"
