/*
 * Builds the JSON description of a simulated Mac for a soak run, either by loading the default
 * world file and varying one latency or by drawing a whole world from random numbers. Both ways
 * take the caller's generator by reference and advance it, so the same generator state gives the
 * same world only while the draws keep their number and order. The generated world is put together
 * from screens through timings and applications to the menu bar order, which refers back to the
 * items made before it.
 */
#include "SoakWorld.h"

#include "app/Competitors.h"

#include "sim/WorldFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace moxen::soak {

namespace {

// Both ends are included and low must not exceed high. The distribution is made anew for each
// call, so no state outlives a draw except the generator's.
int between(std::mt19937_64& random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

bool chance(std::mt19937_64& random, double p) {
    return std::bernoulli_distribution(p)(random);
}

QJsonArray frame(double x, double y, double width, double height) {
    return QJsonArray{x, y, width, height};
}

} // namespace

QString competitorBundleID() {
    // The list must hold at least four entries, as at() does no fallback for a short one.
    return competitorBundleIdentifiers().at(3);
}

std::optional<QJsonObject> defaultWorld(std::mt19937_64& random) {
    QFile file(sim::WorldFile::defaultWorldPath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Malformed JSON, or a top level that is not an object, yields an empty object here, so the
    // emptiness test below covers both.
    QJsonObject world = QJsonDocument::fromJson(file.readAll()).object();
    if (world.isEmpty())
        return std::nullopt;
    world[QStringLiteral("captureLatencyMs")] = between(random, 5, 250);
    return world;
}

QJsonObject generatedWorld(std::mt19937_64& random) {
    QJsonObject world;
    world[QStringLiteral("description")] = QStringLiteral("soak");

    // Screens side by side; the first carries the menu bar.
    QJsonArray screens;
    const int screenCount = between(random, 1, 4);
    double x = 0;
    for (int i = 0; i < screenCount; ++i) {
        // Widths run from 1024 to 2048 and heights from 640 to 1024; x then grows by the width, so
        // neighbours touch without a gap or overlap.
        const double width = 1024 + 128 * between(random, 0, 8);
        const double height = 640 + 64 * between(random, 0, 6);
        QJsonObject screen{{QStringLiteral("frame"), frame(x, 0, width, height)}};
        if (i == 0 && chance(random, 0.5))
            screen[QStringLiteral("cameraHousingWidth")] = 180 + 10 * between(random, 0, 6);
        screens.append(screen);
        x += width;
    }
    world[QStringLiteral("screens")] = screens;
    world[QStringLiteral("permissions")] =
        QJsonObject{{QStringLiteral("accessibility"), chance(random, 0.85)},
                    {QStringLiteral("screenRecording"), chance(random, 0.5)}};
    // Moves animate and pictures take a while to come, as on a Mac.
    world[QStringLiteral("moveAnimationMs")] = 50 * between(random, 1, 8);
    world[QStringLiteral("captureLatencyMs")] = between(random, 5, 250);
    // The user may walk the menu bar by keys (⌃F8), as in the default world.
    world[QStringLiteral("keyboardNavigation")] = true;
    // Half the worlds serve each background read at its own time, so scans race the world's changes.
    if (chance(random, 0.5))
        world[QStringLiteral("readLatencyMs")] = between(random, 1, 5);

    // Applications with 5 to 120 items in all; some with identifiers, some with menus.
    const int itemTotal = between(random, 5, 120);
    QJsonArray applications;
    QJsonArray order;
    QList<QString> itemRefs;
    int made = 0;
    for (int app = 0; made < itemTotal; ++app) {
        const QString bundle = QStringLiteral("org.example.soak%1").arg(app);
        // The last application is cut to what is left: with a total of 5 and draws of 4 and 3, the
        // counts are 4 and 1.
        const int count = std::min(itemTotal - made, between(random, 1, 6));
        QJsonArray items;
        for (int i = 0; i < count; ++i) {
            QJsonObject item{{QStringLiteral("length"), 16 + 2 * between(random, 0, 12)}};
            if (chance(random, 0.5))
                item[QStringLiteral("identifier")] = QStringLiteral("%1.item%2").arg(bundle).arg(i);
            // The second draw happens only when the first fails, giving about 80% menus, 10%
            // popovers and 10% none.
            item[QStringLiteral("click")] = chance(random, 0.8)   ? QStringLiteral("menu")
                                            : chance(random, 0.5) ? QStringLiteral("popover")
                                                                  : QStringLiteral("none");
            items.append(item);
            // Items are referred to by position, since only some carry an identifier.
            itemRefs.append(QStringLiteral("%1/Item-%2").arg(bundle).arg(i));
        }
        QJsonObject application{{QStringLiteral("bundleIdentifier"), bundle},
                                {QStringLiteral("name"), QStringLiteral("Soak %1").arg(app)},
                                {QStringLiteral("items"), items}};
        if (chance(random, 0.3))
            application[QStringLiteral("menuTitles")] = QJsonArray{
                QStringLiteral("Soak %1").arg(app), QStringLiteral("文件"), QStringLiteral("编辑")};
        applications.append(application);
        made += count;
    }
    // Its single item is outside itemTotal and itemRefs, so the order below does not place it.
    applications.append(QJsonObject{{QStringLiteral("bundleIdentifier"), competitorBundleID()},
                                    {QStringLiteral("name"), QStringLiteral("Rival")},
                                    {QStringLiteral("items"), QJsonArray{QJsonObject{}}}});
    world[QStringLiteral("applications")] = applications;
    if (chance(random, 0.5))
        world[QStringLiteral("frontmost")] =
            applications.first().toObject().value(QStringLiteral("bundleIdentifier"));

    // Moxen's items where it left them: the permanent divider left of the divider, the chevron right of
    // both, each at a random place among the items.
    std::shuffle(itemRefs.begin(), itemRefs.end(), random);
    const qsizetype n = itemRefs.size();
    // Each position is drawn from the previous one up to n, so they may coincide but never cross.
    qsizetype permanentAt = between(random, 0, int(n));
    qsizetype dividerAt = between(random, int(permanentAt), int(n));
    qsizetype toggleAt = between(random, int(dividerAt), int(n));
    // Runs to n inclusive so that a position after the last item is still written. With n = 5 and
    // positions 2, 2 and 5, two items come first, then AlwaysHidden, Hidden, three items and
    // Toggle; the order of the tests settles ties.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == permanentAt)
            order.append(QStringLiteral("Moxen.AlwaysHidden"));
        if (i == dividerAt)
            order.append(QStringLiteral("Moxen.Hidden"));
        if (i == toggleAt)
            order.append(QStringLiteral("Moxen.Toggle"));
        if (i < n)
            order.append(itemRefs[i]);
    }
    world[QStringLiteral("menuBarOrder")] = order;
    return world;
}

} // namespace moxen::soak
