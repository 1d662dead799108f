// Protects the links of Moxen's scheme that launchers and scripts open: each verb does what its control
// does, anything else is refused with one line and changes nothing, a flood is taken in order up to a
// bound and the rest is said to be dropped, and `moxen --url` hands a link to a running desktop.
#include "Desk.h"

#include "app/LinkInbox.h"
#include "app/MoxenLink.h"
#include "program/links/LinkChannel.h"
#include "sim/MoxenIdentity.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace moxen;
using namespace moxen::test;
using namespace std::chrono_literals;

namespace {

const QString tools = QStringLiteral("com.example.tools");
const QString barTitle = QStringLiteral("Moxen 展开栏");

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isOneLine(const QString& text) {
    return !text.contains(u'\n') && !text.contains(u'\r');
}

} // namespace

class LinksTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void eachLinkDoesWhatItsControlDoes_data();
    void eachLinkDoesWhatItsControlDoes();
    void aFloodIsTakenInOrderUpToItsBound();
    void linksMeetTheControlsRefusals();
    void urlHandsTheLinkToTheRunningDesktop();

private:
    bool moxenWindowShown(const QString& title) const {
        for (const auto& window : m_desk->world().windows())
            if (window.kind == sim::WindowKind::moxen && window.name == title)
                return window.onscreen;
        return false;
    }
    // The link as a launcher opens it, then time for what it started.
    void open(const QString& link, platform::Duration then = 2s) {
        QVERIFY(m_desk->session()->process()->openLink(link));
        m_desk->advance(then);
    }

    std::unique_ptr<Desk> m_desk;
    QList<sim::ItemState> m_items;
};

void LinksTest::init() {
    // Two hidden items and two visible ones, grouped, the preference file written.
    m_desk = std::make_unique<Desk>();
    auto& world = m_desk->world();
    world.setPermission(sim::Permission::accessibility, true);
    const auto pid = m_desk->addApplication(tools, QStringLiteral("Tools"), 4);
    QVERIFY(pid);
    m_items = m_desk->itemsOf(*pid);
    QVERIFY(world.arrangeMenuBar(
        {permanentName, m_items[0].id, m_items[1].id, hiddenName, m_items[2].id, m_items[3].id, toggleName}));
    // Not the first launch: the settings window stays closed.
    world.setDefaultsValue(sim::moxenBundleIdentifier, QStringLiteral("HasOpened"), true);
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    m_desk->model()->save();
    QVERIFY(!moxenWindowShown(QStringLiteral("Moxen")));
    QVERIFY(!world.item(m_items[0].id)->onscreen);
}

void LinksTest::cleanup() {
    m_desk.reset();
    m_items.clear();
}

void LinksTest::eachLinkDoesWhatItsControlDoes_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("outcome"); // what the user sees afterwards
    QTest::addColumn<QString>("message"); // a part of the model's message; empty: none

    const QString item = tools + QStringLiteral(":0");
    // Valid links.
    QTest::newRow("toggle") << "moxen://toggle"
                            << "expanded"
                            << "";
    QTest::newRow("expand") << "moxen://expand"
                            << "expanded"
                            << "";
    QTest::newRow("scheme in capitals") << "MOXEN://expand"
                                        << "expanded"
                                        << "";
    QTest::newRow("collapse while collapsed") << "moxen://collapse"
                                              << "unchanged"
                                              << "";
    QTest::newRow("settings") << "moxen://settings"
                              << "settings"
                              << "";
    QTest::newRow("pause") << "moxen://pause"
                           << "paused"
                           << "";
    QTest::newRow("resume while running") << "moxen://resume"
                                          << "unchanged"
                                          << "";
    QTest::newRow("open, id as is") << "moxen://open?item=" + item << "opened"
                                    << "";
    QTest::newRow("open, id percent-encoded") << "moxen://open?item=com%2Eexample%2etools%3A0"
                                              << "opened"
                                              << "";
    // Refused.
    QTest::newRow("empty") << ""
                           << "unchanged"
                           << "不是 moxen:// 链接";
    QTest::newRow("wrong scheme") << "https://expand"
                                  << "unchanged"
                                  << "不是 moxen:// 链接";
    QTest::newRow("no slashes") << "moxen:expand"
                                << "unchanged"
                                << "不是 moxen:// 链接";
    QTest::newRow("no verb") << "moxen://"
                             << "unchanged"
                             << "不认识的操作";
    QTest::newRow("unknown verb") << "moxen://explode"
                                  << "unchanged"
                                  << "不认识的操作";
    QTest::newRow("verb in capitals") << "moxen://Expand"
                                      << "unchanged"
                                      << "不认识的操作";
    QTest::newRow("trailing slash") << "moxen://expand/"
                                    << "unchanged"
                                    << "不认识的操作";
    QTest::newRow("fragment") << "moxen://expand#now"
                              << "unchanged"
                              << "# 片段";
    QTest::newRow("space") << "moxen://expand now"
                           << "unchanged"
                           << "空白";
    QTest::newRow("line break") << "moxen://ex\npand"
                                << "unchanged"
                                << "控制字符";
    QTest::newRow("raw non-ASCII") << "moxen://open?item=工具"
                                   << "unchanged"
                                   << "未编码";
    QTest::newRow("parameter on toggle") << "moxen://toggle?item=x"
                                         << "unchanged"
                                         << "只有 open 带参数";
    QTest::newRow("open without item") << "moxen://open"
                                       << "unchanged"
                                       << "只有 open 带参数";
    QTest::newRow("open, other parameter") << "moxen://open?id=" + item << "unchanged"
                                           << "只有 open 带参数";
    QTest::newRow("open, extra parameter") << "moxen://open?item=" + item + "&then=settings"
                                           << "unchanged"
                                           << "只有 open 带参数";
    QTest::newRow("open, item twice") << "moxen://open?item=" + item + "&item=" + item << "unchanged"
                                      << "只有 open 带参数";
    QTest::newRow("open, bare equals sign") << "moxen://open?item=a=b"
                                            << "unchanged"
                                            << "百分号编码";
    QTest::newRow("bad percent digits") << "moxen://open?item=%zz"
                                        << "unchanged"
                                        << "百分号编码有误";
    QTest::newRow("cut percent") << "moxen://open?item=tools%3"
                                 << "unchanged"
                                 << "百分号编码有误";
    QTest::newRow("percent of no UTF-8") << "moxen://open?item=%C3%28"
                                         << "unchanged"
                                         << "百分号编码有误";
    QTest::newRow("percent of a control") << "moxen://open?item=a%00b"
                                          << "unchanged"
                                          << "百分号编码有误";
    QTest::newRow("empty item") << "moxen://open?item="
                                << "unchanged"
                                << "item 参数是空的";
    QTest::newRow("over-long item") << "moxen://open?item=" + QString(MoxenLink::maximumItemLength + 1, u'a')
                                    << "unchanged"
                                    << "图标标识超过 512 个字符";
    QTest::newRow("over-long link") << "moxen://open?item=" + QString(MoxenLink::maximumLength, u'a')
                                    << "unchanged"
                                    << "链接超过 2048 个字符";
    QTest::newRow("item nobody has") << "moxen://open?item=com.example.none%3A0"
                                     << "unchanged"
                                     << "不在展开栏里";
    QTest::newRow("visible item") << "moxen://open?item=" + tools + ":2"
                                  << "unchanged"
                                  << "不在展开栏里";
}

void LinksTest::eachLinkDoesWhatItsControlDoes() {
    QFETCH(QString, link);
    QFETCH(QString, outcome);
    QFETCH(QString, message);
    // Given grouped items, the bar collapsed, the preference file written
    auto* model = m_desk->model();
    auto& world = m_desk->world();
    const QByteArray preferences = contentsOf(m_desk->preferenceFile());
    QVERIFY(!preferences.isEmpty());

    // when a launcher opens the link
    open(link);

    // then the user sees what the row says
    const bool itemOut = world.item(m_items[0].id)->onscreen;
    QCOMPARE(moxenWindowShown(barTitle), outcome == QLatin1String("expanded"));
    QCOMPARE(moxenWindowShown(QStringLiteral("Moxen")), outcome == QLatin1String("settings"));
    QCOMPARE(itemOut, outcome == QLatin1String("opened") || outcome == QLatin1String("paused"));
    QCOMPARE(model->paused(), outcome == QLatin1String("paused"));
    if (outcome == QLatin1String("opened")) {
        QCOMPARE(world.openMenus().size(), 1);
        QVERIFY(model->restoredEntry());
        QCOMPARE(model->restoredEntry()->item.id, tools + QStringLiteral(":0"));
    } else {
        QVERIFY(world.openMenus().isEmpty());
    }
    if (message.isEmpty()) {
        QCOMPARE(model->message(), std::nullopt);
    } else {
        QVERIFY(model->message());
        QVERIFY2(model->message()->contains(message), qPrintable(*model->message()));
        QVERIFY(isOneLine(*model->message()));
    }
    // and no link touched the settings or the groups
    QCOMPARE(contentsOf(m_desk->preferenceFile()), preferences);
    if (outcome != QLatin1String("paused") && outcome != QLatin1String("opened")) {
        QVERIFY(!world.item(m_items[1].id)->onscreen);
        QVERIFY(world.item(m_items[2].id)->onscreen);
    }
}

void LinksTest::aFloodIsTakenInOrderUpToItsBound() {
    // Given a running Moxen
    auto* model = m_desk->model();
    auto& world = m_desk->world();
    int expansions = 0;
    QObject::connect(model, &AppModel::expandedChanged, model,
                     [&] { expansions += model->expanded() ? 1 : 0; });

    // when a script opens forty links before Moxen gets to the first: fifteen toggles, a pause, then
    // resumes
    const std::size_t bound = LinkInbox::maximumPending;
    QCOMPARE(bound, std::size_t(16));
    for (int i = 0; i < 40; ++i) {
        const QString link = i < 15    ? QStringLiteral("moxen://toggle")
                             : i == 15 ? QStringLiteral("moxen://pause")
                                       : QStringLiteral("moxen://resume");
        QVERIFY(m_desk->session()->process()->openLink(link));
    }
    m_desk->advance(10s);

    // then the first sixteen were carried out, in order: fifteen toggles leave the bar expanded, and the
    // pause after them collapsed it and shows every item; the other twenty-four were dropped, and said so
    QVERIFY(model->paused());
    QVERIFY(!model->expanded());
    QVERIFY(!moxenWindowShown(barTitle));
    QVERIFY(world.item(m_items[0].id)->onscreen);
    QCOMPARE(model->message(),
             std::optional(QStringLiteral("链接来得太快，已丢弃 24 个（最多 16 个排队等候）。")));
    QCOMPARE(expansions, 8);

    // and once the flood is over, the next link is taken again
    open(QStringLiteral("moxen://resume"), 4s);
    QVERIFY(!model->paused());
    QVERIFY(!world.item(m_items[0].id)->onscreen);
}

void LinksTest::linksMeetTheControlsRefusals() {
    // Given Moxen without the accessibility permission
    auto* model = m_desk->model();
    auto& world = m_desk->world();
    world.setPermission(sim::Permission::accessibility, false);
    m_desk->advance(4s);
    QVERIFY(!model->canManage());

    // when a link asks to open a hidden item, then to expand
    open(QStringLiteral("moxen://open?item=") + tools + QStringLiteral(":0"));
    const bool openedAnything = !world.openMenus().isEmpty() || model->restoredEntry().has_value();
    open(QStringLiteral("moxen://expand"));

    // then, as the bar's picture and the chevron do, opening does nothing and expanding shows the settings
    // window instead of the bar
    QVERIFY(!openedAnything);
    QVERIFY(!moxenWindowShown(barTitle));
    QVERIFY(moxenWindowShown(QStringLiteral("Moxen")));
    QVERIFY(!model->expanded());
}

void LinksTest::urlHandsTheLinkToTheRunningDesktop() {
    // Given a desktop listening on a socket of its own, handing links to the Moxen in its world
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString name = folder.filePath(QStringLiteral("links"));
    auto& world = m_desk->world();
    bool running = true;
    LinkServer server([&](const QString& link) {
        const auto processes = world.moxenProcesses();
        return running && !processes.isEmpty() && processes.first()->openLink(link);
    });
    QString why;
    QVERIFY2(server.listen(name, &why), qPrintable(why));

    // when `moxen --url moxen://expand` sends its link
    const auto send = [&](const QString& link) {
        LinkClient client;
        QSignalSpy finished(&client, &LinkClient::finished);
        client.send(name, link);
        if (finished.isEmpty() && !finished.wait(5000))
            return std::pair<int, QString>{-1, QString()};
        return std::pair<int, QString>{finished.first().at(0).toInt(), finished.first().at(1).toString()};
    };
    const auto sent = send(QStringLiteral("moxen://expand"));
    m_desk->advance(2s);

    // then it leaves with 0, and the bar is shown
    QCOMPARE(sent.first, 0);
    QVERIFY(sent.second.isEmpty());
    QVERIFY(moxenWindowShown(barTitle));

    // and with Moxen gone from the desktop it leaves with 1 and says so
    running = false;
    const auto refused = send(QStringLiteral("moxen://collapse"));
    QCOMPARE(refused.first, 1);
    QVERIFY(refused.second.contains(QStringLiteral("没有在运行")));

    // and with no desktop at all, too
    LinkClient lonely;
    QSignalSpy finished(&lonely, &LinkClient::finished);
    lonely.send(folder.filePath(QStringLiteral("nobody")), QStringLiteral("moxen://collapse"));
    QVERIFY(!finished.isEmpty() || finished.wait(5000));
    QCOMPARE(finished.first().at(0).toInt(), 1);
    QVERIFY(finished.first().at(1).toString().contains(QStringLiteral("没有正在运行的 Moxen 桌面")));
}

QTEST_MAIN(LinksTest)
#include "tst_links.moc"
