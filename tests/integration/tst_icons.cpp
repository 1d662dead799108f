// Protects item pictures end to end: the capture pass photographs every hidden item once, bringing
// off-screen ones out for a moment and putting them back; pictures cached by an earlier run show at the
// first refresh without any capture; a file that appears later is not looked for again in the same run;
// a capture that goes wrong (blank, half-drawn, a failed on-screen request) keeps no blank picture.
#include "Desk.h"

#include "discovery/BlankPicture.h"
#include "discovery/IconCache.h"

#include <QDir>
#include <QTest>

using namespace moxen;
using namespace moxen::test;
using namespace std::chrono_literals;

namespace {

const QString tools = QStringLiteral("com.example.tools");

QUrl cacheFolder(const sim::World& world) {
    const auto caches = world.userDirectory(platform::SearchPathDirectory::caches);
    return QUrl::fromLocalFile(QDir(caches.value_or(QString())).filePath(QStringLiteral("Moxen/MenuIcons")) +
                               u'/');
}

// A picture as a capture would have made it for a 22-point item, with a marker colour in one corner.
QImage capturedPicture(QColor marker) {
    QImage picture(44, 48, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixelColor(0, 0, marker);
    return picture;
}

bool cache(const sim::World& world, const QString& id, QColor marker) {
    const auto png = IconCache::pngData(capturedPicture(marker));
    return png && IconCache::write(cacheFolder(world), id, *png);
}

} // namespace

class IconsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_desk = std::make_unique<Desk>();
        m_desk->world().setPermission(sim::Permission::accessibility, true);
        m_desk->world().setPermission(sim::Permission::screenRecording, true);
    }
    void cleanup() { m_desk.reset(); }

    void cachedPicturesShowWithoutAnyCapture() {
        // Given three items, two of which have pictures from an earlier run
        QVERIFY(m_desk->addApplication(tools, QStringLiteral("Tools"), 3));
        QVERIFY(cache(m_desk->world(), tools + QStringLiteral(":0"), Qt::red));
        QVERIFY(cache(m_desk->world(), tools + QStringLiteral(":2"), Qt::blue));
        m_desk->world().clearCaptureLog();

        // when Moxen launches and its first refresh runs
        QVERIFY(m_desk->launch());
        m_desk->advance(1s);

        // then those two items show their pictures, at the item's size, and the third its application's icon
        auto* model = m_desk->model();
        const auto first = entryWithId(*model, tools + QStringLiteral(":0"));
        const auto third = entryWithId(*model, tools + QStringLiteral(":2"));
        const auto second = entryWithId(*model, tools + QStringLiteral(":1"));
        QVERIFY(first && second && third);
        QVERIFY(first->isStatusImage && third->isStatusImage);
        QVERIFY(!second->isStatusImage);
        QCOMPARE(first->image->pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(third->image->pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(first->image->deviceIndependentSize(), QSizeF(22, 24));
        QCOMPARE(model->storedImages().size(), 2);
        // and nothing was asked of screen capture
        QVERIFY(m_desk->world().captureLog().isEmpty());
    }

    void aMissingFileIsNotLookedForAgainInTheSameRun() {
        // Given a running Moxen that found no picture for an item
        QVERIFY(m_desk->addApplication(tools, QStringLiteral("Tools"), 1));
        QVERIFY(m_desk->launch());
        m_desk->advance(1s);
        const QString id = tools + QStringLiteral(":0");
        QVERIFY(m_desk->model()->attemptedImageCache().contains(id));

        // when a file for it turns up and further refreshes run
        QVERIFY(cache(m_desk->world(), id, Qt::red));
        m_desk->advance(7s);

        // then the item still shows the application's icon
        QVERIFY(!entryWithId(*m_desk->model(), id)->isStatusImage);
        QVERIFY(m_desk->model()->storedImages().isEmpty());
    }

    void expandingCapturesEveryHiddenItemOnce() {
        // Given three hidden items off screen and a visible one, and no pictures yet
        const auto pid = m_desk->addApplication(tools, QStringLiteral("Tools"), 4);
        QVERIFY(pid);
        const auto items = m_desk->itemsOf(*pid);
        QVERIFY(m_desk->world().arrangeMenuBar({items[0].id, items[1].id, items[2].id,
                                                QStringLiteral("Moxen.Hidden"), items[3].id,
                                                QStringLiteral("Moxen.Toggle")}));
        QVERIFY(m_desk->launch());
        m_desk->advance(1s);
        auto* model = m_desk->model();
        QCOMPARE(model->hiddenEntries().size(), 3);
        const auto orderBefore = m_desk->world().menuBarItems();
        for (int i = 0; i < 3; ++i)
            QVERIFY(!m_desk->world().item(items[i].id)->onscreen);
        m_desk->world().clearCaptureLog();

        // when the bar is expanded and a capturing refresh runs
        QVERIFY(captureRefresh());

        // then every hidden item has its picture, in memory, in the entries and as a file
        for (int i = 0; i < 3; ++i) {
            const QString id = tools + u':' + QString::number(i);
            QVERIFY2(model->storedImages().contains(id), qPrintable(id));
            QVERIFY(entryWithId(*model, id)->isStatusImage);
            QVERIFY(IconCache::load(cacheFolder(m_desk->world()), id));
            QCOMPARE(model->storedImages().value(id).deviceIndependentSize(), QSizeF(22, 24));
        }
        QVERIFY(!model->storedImages().contains(tools + QStringLiteral(":3")));
        // and the bar's order was filled from the hidden items
        QCOMPARE(model->preferences().panelOrder,
                 (QStringList{tools + QStringLiteral(":0"), tools + QStringLiteral(":1"),
                              tools + QStringLiteral(":2")}));
        // and every item stands where it stood, hidden ones off screen, none left out
        QCOMPARE(model->restoredEntry().has_value(), false);
        const auto orderAfter = m_desk->world().menuBarItems();
        QCOMPARE(orderAfter.size(), orderBefore.size());
        for (qsizetype i = 0; i < orderAfter.size(); ++i)
            QCOMPARE(orderAfter[i].id, orderBefore[i].id);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!m_desk->world().item(items[i].id)->onscreen);
        // and each picture was taken on screen: a first try where it stood, then one right of the chevron
        int pictures = 0;
        for (const auto& request : m_desk->world().captureLog())
            pictures += request.kind == sim::CaptureRequest::Kind::window ? 1 : 0;
        QCOMPARE(pictures, 6);

        // when another capturing refresh runs, nothing more is asked of screen capture
        m_desk->world().clearCaptureLog();
        QVERIFY(captureRefresh());
        QVERIFY(m_desk->world().captureLog().isEmpty());

        // and after a relaunch the first refresh shows the pictures without any capture
        QVERIFY(m_desk->quit());
        QVERIFY(m_desk->launch());
        m_desk->advance(1s);
        for (int i = 0; i < 3; ++i)
            QVERIFY(entryWithId(*m_desk->model(), tools + u':' + QString::number(i))->isStatusImage);
        QVERIFY(m_desk->world().captureLog().isEmpty());
    }

    void aFailedContentRequestIsReported() {
        // Given a hidden item without a picture, and shareable content that fails
        const auto pid = m_desk->addApplication(tools, QStringLiteral("Tools"), 2);
        QVERIFY(pid);
        const auto items = m_desk->itemsOf(*pid);
        QVERIFY(m_desk->world().arrangeMenuBar(
            {items[0].id, QStringLiteral("Moxen.Hidden"), items[1].id, QStringLiteral("Moxen.Toggle")}));
        QVERIFY(m_desk->launch());
        m_desk->advance(1s);
        sim::WorldFaults faults;
        faults.shareableContentFails = true;
        m_desk->world().setWorldFaults(faults);

        // when a capturing refresh runs
        QVERIFY(captureRefresh());

        // then the user is told, and the item keeps its application icon
        const auto message = m_desk->model()->message();
        QVERIFY(message);
        QVERIFY2(message->startsWith(QStringLiteral("无法读取菜单栏图像：")), qPrintable(*message));
        QVERIFY(message->endsWith(QStringLiteral("当前显示应用图标。")));
        QVERIFY(!entryWithId(*m_desk->model(), tools + QStringLiteral(":0"))->isStatusImage);
    }

    void wrongPicturesFromCapture_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a blank picture is no picture") << "blank" << false;
        QTest::newRow("the on-screen content request fails") << "onScreenContent" << false;
        QTest::newRow("a half-drawn picture cannot be told from a look, and is kept") << "halfDrawn" << true;
    }
    void wrongPicturesFromCapture() {
        QFETCH(QString, fault);
        QFETCH(bool, kept);

        // Given a hidden item off screen without a picture, whose capture goes wrong as the row says
        const auto pid = m_desk->addApplication(tools, QStringLiteral("Tools"), 2);
        QVERIFY(pid);
        const auto items = m_desk->itemsOf(*pid);
        QVERIFY(m_desk->world().arrangeMenuBar(
            {items[0].id, QStringLiteral("Moxen.Hidden"), items[1].id, QStringLiteral("Moxen.Toggle")}));
        QVERIFY(m_desk->launch());
        m_desk->advance(1s);
        auto* model = m_desk->model();
        const QString id = tools + QStringLiteral(":0");
        QCOMPARE(entryWithId(*model, id)->group, ItemGroup::hidden);
        const auto orderBefore = m_desk->world().menuBarItems();
        sim::ItemFaults itemFaults;
        itemFaults.captureBlank = fault == QLatin1String("blank");
        itemFaults.captureHalfDrawn = fault == QLatin1String("halfDrawn");
        QVERIFY(m_desk->world().setItemFaults(items[0].id, itemFaults));
        sim::WorldFaults worldFaults;
        worldFaults.onScreenContentFails = fault == QLatin1String("onScreenContent");
        m_desk->world().setWorldFaults(worldFaults);

        // when the bar is expanded and a capturing refresh runs
        QVERIFY(captureRefresh());

        // then the item went out for its picture and came back to its place, and nobody is told anything
        QVERIFY(!model->restoredEntry());
        QVERIFY(!model->message());
        QVERIFY(!m_desk->world().item(items[0].id)->onscreen);
        const auto orderAfter = m_desk->world().menuBarItems();
        QCOMPARE(orderAfter.size(), orderBefore.size());
        for (qsizetype i = 0; i < orderAfter.size(); ++i)
            QCOMPARE(orderAfter[i].id, orderBefore[i].id);
        QCOMPARE(entryWithId(*model, id)->group, ItemGroup::hidden);
        // and a wrong picture is kept only when it cannot be told from the item's look
        QCOMPARE(model->storedImages().contains(id), kept);
        QCOMPARE(entryWithId(*model, id)->isStatusImage, kept);
        QCOMPARE(IconCache::load(cacheFolder(m_desk->world()), id).has_value(), kept);
        if (kept) {
            const QImage picture = model->storedImages().value(id);
            const int half = picture.height() / 2;
            QVERIFY(!isBlankPicture(picture.copy(0, 0, picture.width(), half)));
            QVERIFY(isBlankPicture(picture.copy(0, half, picture.width(), picture.height() - half)));
        }

        // when the system draws properly again and the next capturing refresh runs
        m_desk->world().setItemFaults(items[0].id, {});
        m_desk->world().setWorldFaults({});
        m_desk->world().clearCaptureLog();
        QVERIFY(captureRefresh());

        // then an item without a picture is tried again and gets its real one; a kept one is not retaken
        QVERIFY(model->storedImages().contains(id));
        QVERIFY(!isBlankPicture(model->storedImages().value(id)));
        QCOMPARE(m_desk->world().captureLog().isEmpty(), kept);
        QVERIFY(!m_desk->world().item(items[0].id)->onscreen);
        QVERIFY(!model->restoredEntry());
    }

    void theWalkStopsWhenTheBarHidesOrAnItemCannotGoBack_data() {
        QTest::addColumn<QString>("interruption");
        QTest::newRow("the bar hidden while the first item is out") << "hide";
        QTest::newRow("the first item will not go back") << "stuck";
    }
    void theWalkStopsWhenTheBarHidesOrAnItemCannotGoBack() {
        QFETCH(QString, interruption);

        // Given three hidden items without pictures, photographed only once on screen, slowly
        const auto pid = m_desk->addApplication(tools, QStringLiteral("Tools"), 4);
        QVERIFY(pid);
        const auto items = m_desk->itemsOf(*pid);
        QVERIFY(m_desk->world().arrangeMenuBar({items[0].id, items[1].id, items[2].id,
                                                QStringLiteral("Moxen.Hidden"), items[3].id,
                                                QStringLiteral("Moxen.Toggle")}));
        QVERIFY(m_desk->launch());
        m_desk->advance(1s);
        auto* model = m_desk->model();
        QCOMPARE(model->hiddenEntries().size(), 3);
        m_desk->world().setCaptureLatency(300ms);
        const auto drags = std::make_shared<QList<sim::WindowNumber>>();
        QObject::connect(&m_desk->world(), &sim::World::eventRecorded, model,
                         [this, drags, items, interruption, model](const sim::DeliveredEvent& event) {
                             if (!event.synthesized || event.outcome != sim::EventOutcome::dragStarted)
                                 return;
                             drags->append(event.window);
                             if (drags->size() != 1)
                                 return;
                             // The first item is on its way out: the user hides the bar, or it sticks.
                             if (interruption == QLatin1String("hide")) {
                                 m_desk->clock().callAfter(50ms, [model] {
                                     platform::spawn(
                                         *model->platform().scheduler,
                                         [model]() -> platform::Task<> { co_await model->toggle(); });
                                 });
                             } else {
                                 m_desk->clock().callAfter(50ms, [this, items] {
                                     sim::ItemFaults refuses;
                                     refuses.refusesDrags = true;
                                     m_desk->world().setItemFaults(items[2].id, refuses);
                                 });
                             }
                         });

        // when the user expands the bar and the capture walk starts
        m_desk->world().clearCaptureLog();
        auto done = std::make_shared<bool>(false);
        platform::spawn(m_desk->clock(), [model, done]() -> platform::Task<> {
            co_await model->toggle();
            *done = true;
        });
        QVERIFY(m_desk->clock().advanceUntil([done] { return *done; }, 30s));
        m_desk->advance(1s);

        // then the walk began with the last item in the bar's order and brought out no other afterwards
        QVERIFY(!drags->isEmpty());
        QCOMPARE(drags->first(), items[2].window);
        for (const auto window : std::as_const(*drags))
            QCOMPARE(window, items[2].window);
        // and, once it stopped, tried no other item even where it stands
        for (const auto& request : m_desk->world().captureLog())
            if (request.kind == sim::CaptureRequest::Kind::window)
                QCOMPARE(request.window, items[2].window);
        QVERIFY(!m_desk->world().item(items[0].id)->onscreen);
        QVERIFY(!m_desk->world().item(items[1].id)->onscreen);
        if (interruption == QLatin1String("hide")) {
            QVERIFY(!model->expanded());
            QVERIFY(!model->restoredEntry());
            QVERIFY(!m_desk->world().item(items[2].id)->onscreen);
        } else {
            QCOMPARE(model->restoredEntry()->item.id, tools + QStringLiteral(":2"));
        }
    }

    void nothingIsBroughtOutWhileAnItemIsOut() {
        // Given three hidden items without pictures, the last of which the user has brought out
        const auto pid = m_desk->addApplication(tools, QStringLiteral("Tools"), 4);
        QVERIFY(pid);
        const auto items = m_desk->itemsOf(*pid);
        QVERIFY(m_desk->world().arrangeMenuBar({items[0].id, items[1].id, items[2].id,
                                                QStringLiteral("Moxen.Hidden"), items[3].id,
                                                QStringLiteral("Moxen.Toggle")}));
        QVERIFY(m_desk->launch());
        m_desk->advance(1s);
        auto* model = m_desk->model();
        const auto out = entryWithId(*model, tools + QStringLiteral(":2"));
        QVERIFY(out);
        QVERIFY(m_desk->runToEnd([model, entry = *out] { return model->open(entry); }));
        QCOMPARE(model->restoredEntry()->item.id, out->id);
        m_desk->world().dismissAllMenus();
        m_desk->world().clearEventLog();

        // when a capturing refresh runs
        QVERIFY(captureRefresh());

        // then the item that is out is photographed where it stands, and no other item is dragged out
        for (const auto& event : m_desk->world().eventLog())
            QVERIFY(!event.synthesized || event.mouseType != platform::MouseEventType::leftMouseDown);
        QVERIFY(model->storedImages().contains(out->id));
        QVERIFY(!model->storedImages().contains(tools + QStringLiteral(":0")));
        QVERIFY(!model->storedImages().contains(tools + QStringLiteral(":1")));
        QVERIFY(!m_desk->world().item(items[0].id)->onscreen);
        QVERIFY(!m_desk->world().item(items[1].id)->onscreen);
        QCOMPARE(model->restoredEntry()->item.id, out->id);
    }

private:
    // Expands the model and runs refresh(capture: true) to its end. True when it ended in time.
    bool captureRefresh() {
        auto* model = m_desk->model();
        model->setExpanded(true);
        auto done = std::make_shared<bool>(false);
        platform::spawn(m_desk->clock(), [model, done]() -> platform::Task<> {
            co_await model->refresh(true);
            *done = true;
        });
        return m_desk->clock().advanceUntil([done] { return *done; }, 30s);
    }

    std::unique_ptr<Desk> m_desk;
};

QTEST_MAIN(IconsTest)
#include "tst_icons.moc"
