// Protects the simulated accessibility API: trust, extras menu bars and their children as the world
// describes them, the frontmost application's menu bar, and timeouts of hanging applications on the clock.
#include "SimTestWorld.h"

#include "platform/Async.h"

#include <QTest>
#include <atomic>
#include <thread>

using namespace moxen;
using namespace moxen::sim;
using namespace moxen::simtest;
using namespace std::chrono_literals;
using platform::AXAnyValue;
using platform::AXElement;
using platform::AXError;

namespace {

AXError read(platform::AXService& ax, const AXElement& e, const char* attribute, AXAnyValue& value) {
    return ax.copyAttributeValue(e, QString::fromLatin1(attribute), value);
}

QList<AXElement> axChildren(platform::AXService& ax, const AXElement& e) {
    AXAnyValue value;
    QList<AXElement> out;
    if (read(ax, e, "AXChildren", value) != AXError::success || !value.isList())
        return out;
    for (const auto& v : std::get<std::vector<AXAnyValue>>(value.value))
        if (v.isElement())
            out.append(std::get<AXElement>(v.value));
    return out;
}

AXElement extrasMenuBar(platform::AXService& ax, Pid pid) {
    AXAnyValue value;
    if (read(ax, ax.createApplication(pid), "AXExtrasMenuBar", value) != AXError::success ||
        !value.isElement())
        return nullptr;
    return std::get<AXElement>(value.value);
}

std::optional<QString> text(platform::AXService& ax, const AXElement& e, const char* attribute) {
    AXAnyValue value;
    if (read(ax, e, attribute, value) != AXError::success || !value.isString())
        return std::nullopt;
    return std::get<QString>(value.value);
}

std::optional<platform::ServerRect> frame(platform::AXService& ax, const AXElement& e) {
    AXAnyValue position, size;
    if (read(ax, e, "AXPosition", position) != AXError::success ||
        read(ax, e, "AXSize", size) != AXError::success)
        return std::nullopt;
    const auto p = platform::axPoint(position);
    const auto s = platform::axSize(size);
    if (!p || !s)
        return std::nullopt;
    return platform::ServerRect{p->x, p->y, s->width, s->height};
}

} // namespace

class TestSimAccessibility : public QObject {
    Q_OBJECT

    std::unique_ptr<Sandbox> box;
    World& world() { return box->world; }
    MoxenProcess* moxen = nullptr;
    platform::AXService& ax() { return *moxen->platform().accessibility; }

private slots:
    void init() {
        box = std::make_unique<Sandbox>();
        world().setPermission(Permission::accessibility, true);
        moxen = world().launchMoxen();
    }
    void cleanup() {
        moxen = nullptr;
        box.reset();
    }

    void withoutTrustEveryReadFails() {
        // given an application with an item and no accessibility permission
        const Pid pid = addApp(world(), QStringLiteral("org.example.a"), {30});
        world().setPermission(Permission::accessibility, false);
        // then the process is not trusted and reads fail without a value
        QVERIFY(!ax().isProcessTrusted());
        AXAnyValue value;
        QCOMPARE(read(ax(), ax().createApplication(pid), "AXExtrasMenuBar", value), AXError::apiDisabled);
        QVERIFY(value.isNull());
        // and asking with the prompt leads the user to the accessibility pane
        ax().requestTrustWithPrompt();
        box->clock.runUntilIdle();
        QCOMPARE(world().permissionRequests(Permission::accessibility), 1);
        QCOMPARE(world().systemSettingsPane(), std::optional(SettingsPane::accessibility));
        // when the user grants it there, reads work
        world().setPermission(Permission::accessibility, true);
        QVERIFY(ax().isProcessTrusted());
        QVERIFY(extrasMenuBar(ax(), pid));
    }

    void extrasMenuBarChildrenAreTheItemsAsTheWorldSaysThem() {
        // given an application whose two items say different things
        ApplicationSpec spec;
        spec.bundleIdentifier = QStringLiteral("org.example.sync");
        spec.name = QStringLiteral("Sync");
        StatusItemSpec first;
        first.length = 30;
        first.identifier = QStringLiteral("org.example.sync.status");
        first.description = QStringLiteral("同步状态");
        StatusItemSpec second;
        second.length = 22;
        second.title = QStringLiteral("CPU 12%");
        spec.items = {first, second};
        const Pid pid = *world().launchApplication(spec);
        const auto items = itemsOf(world(), pid);
        // when its extras menu bar is read
        const auto bar = extrasMenuBar(ax(), pid);
        QVERIFY(bar);
        const auto kids = axChildren(ax(), bar);
        // then its children are the items in the application's order, with their frames and texts
        QCOMPARE(kids.size(), 2);
        QCOMPARE(frame(ax(), kids[0]), std::optional(items[0].frame));
        QCOMPARE(frame(ax(), kids[1]), std::optional(items[1].frame));
        QCOMPARE(text(ax(), kids[0], "AXIdentifier"),
                 std::optional(QStringLiteral("org.example.sync.status")));
        QCOMPARE(text(ax(), kids[0], "AXDescription"), std::optional(QStringLiteral("同步状态")));
        QCOMPARE(text(ax(), kids[1], "AXTitle"), std::optional(QStringLiteral("CPU 12%")));
        AXAnyValue missing;
        QCOMPARE(read(ax(), kids[1], "AXIdentifier", missing), AXError::noValue);
        QVERIFY(missing.isNull());
        // and the application element's own title is its name
        QCOMPARE(text(ax(), ax().createApplication(pid), "AXTitle"), std::optional(QStringLiteral("Sync")));
    }

    void childOrderIsTheApplicationsNotTheMenuBars() {
        // given an application with two items, the first dragged left of the second
        const Pid pid = addApp(world(), QStringLiteral("org.example.two"), {30, 30});
        auto items = itemsOf(world(), pid);
        commandDrag(*moxen, items[0].window, {700, 12}, {items[1].frame.x + 2, 12});
        items = itemsOf(world(), pid);
        QVERIFY(items[0].frame.x < items[1].frame.x);
        // then the extras menu bar still lists the first item first, at its new position
        const auto kids = axChildren(ax(), extrasMenuBar(ax(), pid));
        QCOMPARE(frame(ax(), kids[0]), std::optional(items[0].frame));
    }

    void reportedGeometryCanDifferFromTheWindow() {
        // given an item that reports a size of its own and a shifted position
        ApplicationSpec spec;
        spec.bundleIdentifier = QStringLiteral("org.example.odd");
        StatusItemSpec item;
        item.length = 30;
        item.accessibilitySize = QSizeF(0, 22);
        item.accessibilityOffset = QPointF(7.5, 1);
        spec.items = {item};
        const Pid pid = *world().launchApplication(spec);
        const auto window = itemsOf(world(), pid)[0].frame;
        // then its position and size read as the world says
        const auto kids = axChildren(ax(), extrasMenuBar(ax(), pid));
        QCOMPARE(frame(ax(), kids[0]),
                 std::optional(platform::ServerRect{window.x + 7.5, window.y + 1, 0, 22}));
    }

    void applicationsWithoutItemsOrMenusHaveNoSuchBars() {
        // given an application without items or menus
        ApplicationSpec spec;
        spec.bundleIdentifier = QStringLiteral("org.example.quiet");
        const Pid pid = *world().launchApplication(spec);
        // then both bars are missing
        AXAnyValue value;
        QCOMPARE(read(ax(), ax().createApplication(pid), "AXExtrasMenuBar", value), AXError::noValue);
        QCOMPARE(read(ax(), ax().createApplication(pid), "AXMenuBar", value), AXError::noValue);
        // and a process that does not exist gives an invalid element
        QCOMPARE(read(ax(), ax().createApplication(99999), "AXExtrasMenuBar", value),
                 AXError::invalidUIElement);
    }

    void theFrontmostApplicationsMenuBarHasItsTitles() {
        // given a frontmost application with three menus
        ApplicationSpec spec;
        spec.bundleIdentifier = QStringLiteral("org.example.editor");
        spec.menuTitles = {QStringLiteral("Editor"), QStringLiteral("文件"), QStringLiteral("编辑")};
        const Pid pid = *world().launchApplication(spec);
        world().setFrontmostApplication(pid);
        // when its menu bar is read
        AXAnyValue value;
        QCOMPARE(read(ax(), ax().createApplication(pid), "AXMenuBar", value), AXError::success);
        const auto titles = axChildren(ax(), std::get<AXElement>(value.value));
        // then it lists the system menu and the three titles, left to right, where the world draws them
        QCOMPARE(titles.size(), 4);
        const auto frames = world().menuTitleFrames();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(frame(ax(), titles[i]), std::optional(frames[i]));
        QCOMPARE(text(ax(), titles[2], "AXTitle"), std::optional(QStringLiteral("文件")));
        QVERIFY(frames[1].x >= frames[0].maxX() && frames[3].x >= frames[2].maxX());
    }

    void aRemovedItemsElementIsInvalid() {
        // given an item's element
        const Pid pid = addApp(world(), QStringLiteral("org.example.a"), {30});
        const auto kids = axChildren(ax(), extrasMenuBar(ax(), pid));
        // when the item goes away
        QVERIFY(world().removeStatusItem(itemsOf(world(), pid)[0].id));
        // then reading it fails
        AXAnyValue value;
        QCOMPARE(read(ax(), kids[0], "AXPosition", value), AXError::invalidUIElement);
    }

    void moxensOwnItemsAreInItsExtrasMenuBar() {
        // given one of Moxen's items with an accessibility identifier and label
        auto item = moxen->platform().statusBar->statusItemWithLength(28);
        item->button()->setAccessibilityIdentifier(QStringLiteral("Moxen.Toggle"));
        item->button()->setAccessibilityLabel(QStringLiteral("Moxen · 展开菜单栏"));
        // then its own extras menu bar shows them
        const auto kids = axChildren(ax(), extrasMenuBar(ax(), moxen->pid()));
        QCOMPARE(kids.size(), 1);
        QCOMPARE(text(ax(), kids[0], "AXIdentifier"), std::optional(QStringLiteral("Moxen.Toggle")));
        QCOMPARE(text(ax(), kids[0], "AXDescription"), std::optional(QStringLiteral("Moxen · 展开菜单栏")));
    }

    void aHangingApplicationCostsExactlyItsTimeouts_data() {
        QTest::addColumn<QList<double>>("timeouts");
        QTest::addColumn<int>("expectedMs");
        QTest::newRow("one read at 0.15 s") << QList<double>{0.15} << 150;
        QTest::newRow("two reads, 0.15 s and 0.25 s") << QList<double>{0.15, 0.25} << 400;
        QTest::newRow("no timeout set: the system's 6 s") << QList<double>{0} << 6000;
    }
    void aHangingApplicationCostsExactlyItsTimeouts() {
        QFETCH(QList<double>, timeouts);
        QFETCH(int, expectedMs);
        // given a hanging application
        const Pid pid = addApp(world(), QStringLiteral("org.example.stuck"), {30});
        world().setApplicationHangs(pid, true);
        // when a background job reads one element per timeout
        auto* service = &ax();
        const std::vector<double> seconds(timeouts.begin(), timeouts.end());
        QList<AXError> results;
        std::optional<platform::Duration> finished;
        // (The job is a named local: GCC 12 destroys a lambda temporary inside co_await twice.)
        const auto job = [service, pid, seconds] {
            QList<AXError> out;
            for (const double t : seconds) {
                const auto element = service->createApplication(pid);
                service->setMessagingTimeout(element, t);
                AXAnyValue value;
                out.append(service->copyAttributeValue(element, QStringLiteral("AXExtrasMenuBar"), value));
            }
            return out;
        };
        platform::spawn(box->clock, [&]() -> platform::Task<> {
            results = co_await platform::inBackground(box->clock, job);
            finished = box->clock.now();
        });
        box->clock.advance(10s);
        // then every read failed and the job took exactly the sum of the timeouts
        QCOMPARE(results, QList<AXError>(timeouts.size(), AXError::cannotComplete));
        QCOMPARE(finished, std::optional<platform::Duration>(std::chrono::milliseconds(expectedMs)));
    }

    void readsFromAWorkerWhileTheMainThreadChangesTheWorld() {
        // given applications with items, read over and over from another thread
        QList<Pid> pids;
        for (int i = 0; i < 8; ++i)
            pids.append(addApp(world(), QStringLiteral("org.example.app%1").arg(i), {20, 30}));
        std::atomic<bool> stop{false};
        std::atomic<int> rounds{0};
        auto* service = &ax();
        auto* windowServer = moxen->platform().windowServer;
        auto* workspace = moxen->platform().workspace;
        std::thread reader([&] {
            while (!stop.load()) {
                for (const auto& app : workspace->runningApplications()) {
                    const auto bar = extrasMenuBar(*service, app.processIdentifier);
                    if (!bar)
                        continue;
                    for (const auto& child : axChildren(*service, bar)) {
                        frame(*service, child);
                        text(*service, child, "AXIdentifier");
                    }
                }
                windowServer->copyWindowInfo(16, 0);
                rounds.fetch_add(1);
            }
        });
        // when the main thread launches, quits, resizes and drags meanwhile
        for (int i = 0; i < 200; ++i) {
            const Pid extra = addApp(world(), QStringLiteral("org.example.extra"), {25});
            world().setItemLength(itemsOf(world(), pids[i % 8])[0].id, 10 + i % 30);
            const auto items = itemsOf(world(), pids[(i + 3) % 8]);
            commandDrag(*moxen, items[1].window, {700, 12}, {1400, 12});
            world().quitApplication(extra);
        }
        while (rounds.load() < 3)
            std::this_thread::yield();
        stop.store(true);
        reader.join();
        // then the world is whole: every application still has its two items, side by side
        double covered = 0;
        for (const auto& item : world().menuBarItems())
            covered += item.frame.width;
        QCOMPARE(world().menuBarItems().size(), 16);
        QCOMPARE(world().menuBarItems().first().frame.x, 1440 - covered);
    }
};

QTEST_MAIN(TestSimAccessibility)
#include "tst_sim_accessibility.moc"
