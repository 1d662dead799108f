// Protects world files: the embedded default world, building a world from a file, and the one-line
// refusals of malformed files.
#include "SimTestWorld.h"

#include "sim/WorldFile.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace moxen;
using namespace moxen::sim;
using namespace moxen::simtest;

// Checks both halves of loading a world file. Reading or parsing turns JSON into a description or
// a one-line error, and applying builds that description into the sandbox's world, which the tests
// then query. The tests of refusals stop after the first half. Qt Test runs init before each test
// function and again before each data row, so every case starts from a new sandbox and no state
// carries over.
class TestSimWorldFile : public QObject {
    Q_OBJECT

    std::unique_ptr<Sandbox> box;
    // Dereferences the sandbox, so it may be called only between init and cleanup.
    World& world() { return box->world; }

    // Reports failure through its result, which callers wrap in QVERIFY. A failed QVERIFY returns
    // only from the function it stands in, so one in a helper would not end the test. The reason
    // for a failed read goes to the log, because the caller sees only false.
    bool loadDefault() {
        const auto description = WorldFile::read(WorldFile::defaultWorldPath());
        if (!description) {
            qWarning() << description.error().description;
            return false;
        }
        // The result of apply converts to true when there is an error, the reverse of the
        // description tested above, hence the negation.
        return !WorldFile::apply(description.value(), world());
    }

private slots:
    void init() { box = std::make_unique<Sandbox>(); }
    // Runs after the test function has returned, so the test's local handles to status items are
    // released before the world goes.
    void cleanup() { box.reset(); }

    void theDefaultWorldIsALaptopWithADozenInventedApplications() {
        // when the embedded default world is loaded
        QVERIFY(loadDefault());
        // then the screen has a camera housing and a 37-point menu bar
        QVERIFY(world().screens().first().auxiliaryTopRightArea);
        // The height goes with the camera housing: the window list tests expect 37 points with one
        // and 24 without (640 - 616).
        QCOMPARE(world().menuBarHeight(), 37.0);
        // and ⌃F8 reaches the menu bar, as the desktop's user expects (a bare world leaves it off)
        QVERIFY(world().keyboardNavigation());
        // and a dozen invented applications have items, one of them two, one an item without identifier,
        // one a menu on click
        int invented = 0, twoItems = 0, withoutIdentifier = 0;
        // Counts only applications that have a bundle identifier, are not Apple's and own at least
        // one item. The test for a missing identifier must come first, because the later ones
        // dereference it.
        for (const auto& app : world().applications()) {
            if (!app.bundleIdentifier || app.bundleIdentifier->startsWith("com.apple.") ||
                app.items.isEmpty())
                continue;
            // An application with items under any other prefix fails here, so additions to the
            // default world must be named org.example.something.
            QVERIFY2(app.bundleIdentifier->startsWith("org.example."), qPrintable(*app.bundleIdentifier));
            ++invented;
            // Adds 1 for exactly two items; an application with three would not count.
            twoItems += app.items.size() == 2;
            for (const auto id : app.items)
                withoutIdentifier += !world().item(id)->identifier.has_value();
        }
        // This count is exact while the next two are lower bounds, so adding an invented
        // application with items to the default world means changing the 12.
        QCOMPARE(invented, 12);
        QVERIFY(twoItems >= 1 && withoutIdentifier >= 1);
        // and the clock stands at the right end with Control Center left of it; Spotlight is there too
        const auto bar = world().menuBarItems();
        // The items are listed from left to right, so the last is the rightmost and the one at
        // size() - 2 is its left neighbour.
        QCOMPARE(bar.last().identifier, std::optional(QStringLiteral("com.apple.menuextra.clock")));
        QCOMPARE(bar[bar.size() - 2].identifier,
                 std::optional(QStringLiteral("com.apple.menuextra.controlcenter")));
        // Fixed items cannot be rearranged; a world file that lists one in menuBarOrder is
        // refused.
        QVERIFY(bar.last().fixed && bar[bar.size() - 2].fixed);
        QCOMPARE(bar.last().frame.maxX(), 1512.0);
        QVERIFY(world().findApplication(QStringLiteral("com.apple.Spotlight")));
        // and an item that opens a menu when clicked does so
        auto* moxen = world().launchMoxen();
        // An item without an autosave name goes by Item- and its index within the application, so
        // Item-0 is the first.
        const auto mail =
            *world().findItem(QStringLiteral("org.example.lanternfish"), QStringLiteral("Item-0"));
        // The item is looked up by its id only now, after Moxen has launched, so the click goes to
        // the centre of its current frame.
        addressedClick(*moxen, world().item(mail)->window,
                       {world().item(mail)->frame.midX(), world().item(mail)->frame.midY()});
        QCOMPARE(world().openMenus().size(), 1);
        QCOMPARE(world().openMenus().first().kind, WindowKind::menu);
        // and an application without bundle identifier runs in the background
        bool anonymous = false;
        // The loop above skips applications without a bundle identifier, so they need this pass of
        // their own.
        for (const auto& app : world().applications())
            anonymous = anonymous || !app.bundleIdentifier;
        QVERIFY(anonymous);
    }

    // The world is applied before Moxen makes any item, so the places come from what apply left
    // behind. As aFileBuildsTheWorldItDescribes shows, that is a preferred position in Moxen's
    // defaults, stored under the item's autosave name.
    void moxenStartsWithItemsLeftOfItsDividers() {
        // given the default world
        QVERIFY(loadDefault());
        // when Moxen launches and makes its three items
        auto* moxen = world().launchMoxen();
        auto bar = moxen->platform().statusBar;
        // Holds the handles so that the three items live on while the order is read and the
        // divider is stretched.
        std::vector<std::shared_ptr<platform::StatusItem>> items;
        // The sequence here sets the indexes used later: items[1] is the Moxen.Hidden divider.
        for (const auto& [name, length] : {std::pair{"Moxen.Toggle", 28.0}, std::pair{"Moxen.Hidden", 16.0},
                                           std::pair{"Moxen.AlwaysHidden", 16.0}}) {
            items.push_back(bar->statusItemWithLength(length));
            // The name must match the one in the world file exactly, since the remembered place is
            // keyed by it.
            items.back()->setAutosaveName(QString::fromLatin1(name));
        }
        // then the bar reads: always hidden, the permanent divider, hidden, the divider, visible
        QStringList order;
        // Moxen's three items share one owner, so they are labelled by autosave name and the
        // others by bundle identifier. An application with two items appears twice in the list.
        for (const auto& item : world().menuBarItems()) {
            const auto app = world().application(item.owner);
            order << (item.ownedByMoxen ? item.autosaveName : *app->bundleIdentifier);
        }
        // Gives the leftmost position of a label, so for an application with two items the first
        // one counts.
        const auto at = [&order](const char* s) { return order.indexOf(QString::fromLatin1(s)); };
        // Each divider is pinned by one neighbour on either side: marmot, Moxen.AlwaysHidden,
        // brambleway, then quokkasync, Moxen.Hidden, lanternfish. The rest of the bar may change
        // without breaking the test.
        QVERIFY(at("org.example.marmot") < at("Moxen.AlwaysHidden"));
        QVERIFY(at("Moxen.AlwaysHidden") < at("org.example.brambleway"));
        QVERIFY(at("org.example.quokkasync") < at("Moxen.Hidden"));
        QVERIFY(at("Moxen.Hidden") < at("org.example.lanternfish"));
        QVERIFY(at("Moxen.Toggle") < at("org.example.glimmerlog"));
        // and stretching the divider pushes the hidden ones off the screen
        items[1]->setLength(10000);
        const auto bramble =
            *world().findItem(QStringLiteral("org.example.brambleway"), QStringLiteral("Item-0"));
        const auto lantern =
            *world().findItem(QStringLiteral("org.example.lanternfish"), QStringLiteral("Item-0"));
        // One item from each side of the divider is checked: the 10,000 points push away what lies
        // to its left and leave what lies to its right.
        QVERIFY(!world().item(bramble)->onscreen);
        QVERIFY(world().item(lantern)->onscreen);
    }

    // Each section of the file is read back through the world's own queries. Things the file
    // leaves out are checked too, since they must keep their defaults.
    void aFileBuildsTheWorldItDescribes() {
        // given a small world file
        QTemporaryDir home;
        // The %1 is filled with the temporary folder's path by arg below, so no other text in the
        // literal may read as such a marker.
        const QByteArray json = QStringLiteral(R"({
            "screens": [{"frame": [0, 0, 1440, 900]}],
            "homeFolder": "%1",
            "permissions": {"accessibility": true},
            "loginItem": {"status": "requiresApproval", "refuses": true},
            "faults": {"shareableContentFails": true, "onScreenContentFails": true},
            "applications": [
              {"pid": 500, "bundleIdentifier": "org.example.one", "name": "One", "hangs": true,
               "menuTitles": ["One", "文件"],
               "items": [{"length": 30, "windowNumber": 9001, "faults": {"refusesDrags": true, "animation": "slow"}},
                         {"autosaveName": "Second", "length": 20, "accessibilitySize": [0, 22],
                          "faults": {"captureBlank": true, "captureHalfDrawn": true}}],
               "windows": [{"number": 9002, "frame": [10, 40, 300, 200], "name": "文档"}],
               "userDefaults": {"Answer": 42}},
              {"pid": 501, "name": "NoBundle"}
            ],
            "frontmost": "org.example.one",
            "menuBarOrder": ["org.example.one/Second", "Moxen.Toggle", "org.example.one/Item-0"],
            "hotKeys": [{"application": "501", "keyCode": 11, "modifiers": ["option", "command"]}],
            "moxen": {"userDefaults": {"HasOpened": true}}
        })")
                                    .arg(home.path())
                                    .toUtf8();
        // when it is read and applied
        const auto description = WorldFile::parse(json, QStringLiteral("small.json"));
        // The description's value may be taken only once ok() holds; on failure the parser's
        // message is printed.
        QVERIFY2(description.ok(), qPrintable(description.error().description));
        QVERIFY(!WorldFile::apply(description.value(), world()));
        // then the world is as described
        const auto one = world().application(500);
        // QVERIFY leaves the test when the application is missing, so the dereferences of one
        // further down are not reached.
        QVERIFY(one && one->hangs);
        // The file names the frontmost application by bundle identifier, which resolves to its
        // pid, 500.
        QCOMPARE(world().frontmostApplication(), std::optional<Pid>(500));
        QVERIFY(world().permission(Permission::accessibility));
        // The file does not mention screen recording, and an unmentioned permission stays off.
        QVERIFY(!world().permission(Permission::screenRecording));
        QCOMPARE(world().loginItemStatus(), platform::LoginItemStatus::requiresApproval);
        QVERIFY(world().loginItemBehaviour().refuses);
        QVERIFY(world().worldFaults().shareableContentFails);
        QVERIFY(world().worldFaults().onScreenContentFails);
        QCOMPARE(world().homeFolder(), QDir(home.path()).absolutePath());
        const auto first = world().item(one->items[0]);
        // A window number given in the file is kept as it is, so tests can address the window by a
        // known number.
        QCOMPARE(first->window, 9001u);
        QVERIFY(first->faults.refusesDrags);
        QCOMPARE(first->faults.animation, AnimationFault::slow);
        // Faults belong to single items: those set on the second must not show on the first.
        QVERIFY(!first->faults.captureBlank && !first->faults.captureHalfDrawn);
        const auto second = world().item(one->items[1]);
        QVERIFY(second->faults.captureBlank && second->faults.captureHalfDrawn);
        QCOMPARE(windowNamed(world(), 9002)->frame, (platform::ServerRect{10, 40, 300, 200}));
        QCOMPARE(
            world().defaultsValue(QStringLiteral("org.example.one"), QStringLiteral("Answer")).toLongLong(),
            42);
        // These defaults come from the file's moxen section and are there although Moxen has not
        // been launched in this world.
        QCOMPARE(world().defaultsValue(moxenBundleIdentifier, QStringLiteral("HasOpened")), QVariant(true));
        // An application can also be named by its pid written as a string, the only way to refer
        // to one without a bundle identifier.
        QCOMPARE(world().hotKeys().first().owner, 501);
        // Carbon's modifier bits: option 0x0800 and command 0x0100 combine to 0x0900.
        QCOMPARE(world().hotKeys().first().modifiers, 0x0900u);
        // and the order holds Moxen's chevron's place between the two items
        QCOMPARE(barOrder(world()), (QList<ItemId>{one->items[1], one->items[0]}));
        // Moxen is not running, so Moxen.Toggle has no item and barOrder lists only the other two.
        // Its entry in menuBarOrder survives as a stored position, which Moxen's item can take up
        // later. Only its presence is checked, not its value.
        QVERIFY(world()
                    .defaultsValue(moxenBundleIdentifier, World::preferredPositionKey("Moxen.Toggle"))
                    .isValid());
    }

    // Each row pairs a file with its exact refusal: the file name, the path to the offending
    // member with indexes from 0, and the reason. A row holds only what its error needs; leaving
    // screens out is allowed, while an empty list is not.
    void malformedFilesAreRefusedWithOneLine_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // Shared by the rows on menuBarOrder. Its items answer to Item-0, which can be moved, and
        // Item-1, which is fixed.
        const QByteArray app = R"({"bundleIdentifier": "org.example.a", "items": [{}, {"fixed": true}]})";
        // Qt Test stores a bare string literal as a QString, which suits the message column. The
        // json column holds QByteArray, so its values need the explicit type.
        QTest::newRow("not an object") << QByteArray("[]") << "w.json：（顶层）：应为对象";
        // A misspelt member is refused instead of ignored, so a typing error cannot silently drop
        // a setting.
        QTest::newRow("unknown member") << QByteArray(R"({"screen": []})") << "w.json：screen：未知的成员";
        QTest::newRow("no screens") << QByteArray(R"({"screens": []})")
                                    << "w.json：screens：至少需要一块屏幕";
        QTest::newRow("screen frame of three numbers")
            << QByteArray(R"({"screens": [{"frame": [0, 0, 10]}]})")
            << "w.json：screens[0].frame：应为 4 个数字组成的数组";
        QTest::newRow("a length that is a string")
            << QByteArray(R"({"applications": [{"items": [{"length": "wide"}]}]})")
            << "w.json：applications[0].items[0].length：应为数字";
        QTest::newRow("a permission that is a string")
            << QByteArray(R"({"permissions": {"accessibility": "yes"}})")
            << "w.json：permissions.accessibility：应为 true 或 false";
        QTest::newRow("keyboard navigation that is a number")
            << QByteArray(R"({"keyboardNavigation": 1})") << "w.json：keyboardNavigation：应为 true 或 false";
        // 1.5 is a valid JSON number, so this row reaches the separate check for whole numbers.
        QTest::newRow("a pid with a fraction")
            << QByteArray(R"({"applications": [{"pid": 1.5}]})") << "w.json：applications[0].pid：应为整数";
        QTest::newRow("an unknown click")
            << QByteArray(R"({"applications": [{"items": [{"click": "double"}]}]})")
            << "w.json：applications[0].items[0].click：应为以下之一：none、menu、popover";
        QTest::newRow("a colour that is none")
            << QByteArray(R"({"applications": [{"icon": {"color": "blurple"}}]})")
            << "w.json：applications[0].icon.color：应为颜色，例如 \"#3a7bd5\"";
        QTest::newRow("an unknown fault")
            << QByteArray(R"({"applications": [{"items": [{"faults": {"explodes": true}}]}]})")
            << "w.json：applications[0].items[0].faults.explodes：未知的成员";
        // The later duplicate is the one reported, and the message points back to the earlier.
        QTest::newRow("duplicate pids") << QByteArray(R"({"applications": [{"pid": 5}, {"pid": 5}]})")
                                        << "w.json：applications[1].pid：pid 5 已被 applications[0] 使用";
        // Status items and ordinary windows share one set of window numbers across all
        // applications: here an item of the first application clashes with a window of the second.
        QTest::newRow("duplicate window numbers")
            << QByteArray(R"({"applications": [{"items": [{"windowNumber": 40}]},
                                               {"windows": [{"number": 40, "frame": [0, 0, 10, 10]}]}]})")
            << "w.json：applications[1].windows[0].number：窗口编号 40 已被 "
               "applications[0].items[0].windowNumber 使用";
        QTest::newRow("duplicate autosave names")
            << QByteArray(R"({"applications": [{"items": [{"autosaveName": "X"}, {"autosaveName": "X"}]}]})")
            << "w.json：applications[0].items[1].autosaveName：X 已被 items[0] 使用";
        QTest::newRow("unknown application in the order")
            << QByteArray(R"({"menuBarOrder": ["org.example.nope/Item-0"]})")
            << "w.json：menuBarOrder[0]：没有应用 org.example.nope";
        QTest::newRow("unknown item in the order")
            << QByteArray(R"({"applications": [)" + app + R"(], "menuBarOrder": ["org.example.a/Item-7"]})")
            << "w.json：menuBarOrder[0]：org.example.a 没有项目 Item-7";
        QTest::newRow("a fixed item in the order")
            << QByteArray(R"({"applications": [)" + app + R"(], "menuBarOrder": ["org.example.a/Item-1"]})")
            << "w.json：menuBarOrder[0]：org.example.a/Item-1 位置固定，不能排列";
        QTest::newRow("an item listed twice")
            << QByteArray(R"({"applications": [)" + app +
                          R"(], "menuBarOrder": ["org.example.a/Item-0", "org.example.a/Item-0"]})")
            << "w.json：menuBarOrder[1]：org.example.a/Item-0 出现了两次";
        // Two applications may share a bundle identifier. The refusal comes at frontmost, where
        // the identifier is used to pick one of them.
        QTest::newRow("an ambiguous application")
            << QByteArray(R"({"applications": [{"bundleIdentifier": "b.c"}, {"bundleIdentifier": "b.c"}],
                              "frontmost": "b.c"})")
            << "w.json：frontmost：b.c 指向多个应用，请改用它的 pid";
        QTest::newRow("unknown frontmost application") << QByteArray(R"({"frontmost": "org.example.nope"})")
                                                       << "w.json：frontmost：没有应用 org.example.nope";
        QTest::newRow("a hot key of an unknown application")
            << QByteArray(R"({"hotKeys": [{"application": "x.y", "keyCode": 11}]})")
            << "w.json：hotKeys[0].application：没有应用 x.y";
        // The string 7 resolves to the application with pid 7, so the check gets as far as the
        // modifier.
        QTest::newRow("an unknown modifier")
            << QByteArray(
                   R"({"applications": [{"pid": 7}], "hotKeys": [{"application": "7", "keyCode": 11, "modifiers": ["hyper"]}]})")
            << "w.json：hotKeys[0].modifiers[0]：应为以下之一：command、shift、option、control";
    }
    void namesWithLineBreaksAreEchoedInOneLine_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        QTest::newRow("an unknown member") << QByteArray(R"({"x\ny": 1})") << "w.json：x\\u000ay：未知的成员";
        // U+2028 is Unicode's line separator, so it is escaped like the ASCII breaks. Only the
        // part before the slash is echoed, because that is the application's name.
        QTest::newRow("an unknown application in the order")
            << QByteArray(R"({"menuBarOrder": ["a\u2028b/Item-0"]})")
            << "w.json：menuBarOrder[0]：没有应用 a\\u2028b";
        QTest::newRow("a repeated autosave name")
            << QByteArray(
                   R"({"applications": [{"items": [{"autosaveName": "X\r"}, {"autosaveName": "X\r"}]}]})")
            << "w.json：applications[0].items[1].autosaveName：X\\u000d 已被 items[0] 使用";
    }
    void namesWithLineBreaksAreEchoedInOneLine() {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        // when a file whose names hold line breaks is parsed
        const auto result = WorldFile::parse(json, QStringLiteral("w.json"));
        // then the refusal stays one line, the breaks written as escapes
        QVERIFY(!result.ok());
        QCOMPARE(result.error().description, message);
    }

    void malformedFilesAreRefusedWithOneLine() {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        // when the file is parsed
        const auto result = WorldFile::parse(json, QStringLiteral("w.json"));
        // then it is refused with exactly that one line, and nothing has been built
        QVERIFY(!result.ok());
        QCOMPARE(result.error().description, message);
        // The line above has shown the two texts to be equal, so this checks the actual refusal as
        // well as the table.
        QVERIFY(!message.contains(QLatin1Char('\n')));
        // Parsing is not given the world, so a refused file leaves it as empty as init made it.
        QVERIFY(world().applications().isEmpty());
    }

    // Keeps the documentation and the parser in step: a change to the format that breaks the
    // published example fails here. MOXEN_DOCS_DIR must be a string literal, since it is joined to
    // the file name at compile time.
    void theDocumentedExampleLoads() {
        // given the example of the world-file documentation
        QFile doc(QStringLiteral(MOXEN_DOCS_DIR "/world-format.md"));
        QVERIFY(doc.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(doc.readAll());
        // Takes the last JSON block of the document, so a block added after the example would be
        // tested in its place. The 8 is the length of the opening fence with its line break: 3
        // backticks, 4 letters and 1 break.
        const auto start = text.lastIndexOf(QStringLiteral("```json\n"));
        const auto end = text.indexOf(QStringLiteral("\n```"), start + 8);
        // Both searches give -1 when nothing is found, and the two conditions rule that out before
        // the text is cut.
        QVERIFY(start >= 0 && end > start);
        // when it is read and applied
        const auto description =
            WorldFile::parse(text.mid(start + 8, end - start - 8).toUtf8(), QStringLiteral("example"));
        QVERIFY2(description.ok(), qPrintable(description.error().description));
        QVERIFY(!WorldFile::apply(description.value(), world()));
        // then Moxen's divider's place lies between the two items of the sync application
        QVERIFY(world()
                    .defaultsValue(moxenBundleIdentifier, World::preferredPositionKey("Moxen.Hidden"))
                    .isValid());
        // Counts every application in the documented example, so adding one there means changing
        // this number.
        QCOMPARE(world().applications().size(), 4);
    }

    void wholeNumbersInDefaultsBeyond64BitsStayNumbers_data() {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<QVariant>("stored");
        // Well within a signed 64-bit integer, so it is stored as one.
        QTest::newRow("2^53") << QByteArray("9007199254740992") << QVariant(qint64(9007199254740992));
        // One more than the largest qint64, 9223372036854775807, so it is kept as a double.
        QTest::newRow("2^63") << QByteArray("9223372036854775808") << QVariant(9223372036854775808.0);
        QTest::newRow("9.3e18") << QByteArray("9.3e18") << QVariant(9.3e18);
        // The lower limit is -2^63, about -9.22e18, so this too lies outside and becomes a double.
        QTest::newRow("-9.3e18") << QByteArray("-9.3e18") << QVariant(-9.3e18);
    }
    void wholeNumbersInDefaultsBeyond64BitsStayNumbers() {
        QFETCH(QByteArray, number);
        QFETCH(QVariant, stored);
        // given a world whose defaults hold a whole number
        const auto description = WorldFile::parse(R"({"moxen": {"userDefaults": {"N": )" + number + "}}}",
                                                  QStringLiteral("w.json"));
        QVERIFY2(description.ok(), qPrintable(description.error().description));
        // when it is built, then the number is kept, as an integer only while it fits in one
        QVERIFY(!WorldFile::apply(description.value(), world()));
        QCOMPARE(world().defaultsValue(moxenBundleIdentifier, QStringLiteral("N")), stored);
    }

    void notJsonOrNoFile() {
        // then text that is not JSON, and a file that is not there, are refused naming the file
        const auto broken = WorldFile::parse("{\"screens\": [", QStringLiteral("w.json"));
        QVERIFY(!broken.ok());
        // Only the beginning is compared, up to where the position of the error follows, so the
        // test does not depend on that position or on the text after it.
        QVERIFY2(broken.error().description.startsWith(QStringLiteral("w.json：不是有效的 JSON（第 ")),
                 qPrintable(broken.error().description));
        // Here the message begins with the path passed to read, whereas parse uses the name it is
        // handed as its second argument.
        const auto missing = WorldFile::read(QStringLiteral("/nonexistent/missing.json"));
        QVERIFY(!missing.ok());
        QVERIFY(missing.error().description.startsWith(
            QStringLiteral("/nonexistent/missing.json：无法读取：文件不存在")));
    }
};

// Supplies main and runs the private slots as tests. The class is declared in a .cpp file with
// Q_OBJECT, so its moc output has to be included below, after the class.
QTEST_MAIN(TestSimWorldFile)
#include "tst_sim_worldfile.moc"
