/*
 * Builds a fake system out of fuzzer bytes and checks the discovery code against it.
 * checkDiscovery() wraps the bytes in a ByteRecipe and builds a DiscoveryWorld from it; the
 * constructor draws the window list, the element nodes and the applications, and the service
 * overrides then answer from what was stored. Beside the window list it keeps a recipe of what
 * went into each element, so that decoded windows can be judged without the decoder's help. All
 * draws share one input, so adding, removing or reordering one changes what a kept input replays
 * as.
 */
#pragma once

#include "discovery/Accessibility.h"
#include "fuzz/ByteRecipe.h"
#include "platform/Platform.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

namespace moxen::fuzz {

// A system that answers as badly as the input says: the bytes are a recipe for a window list, the running
// applications and an accessibility tree whose values may be missing, of the wrong kind, huge, negative
// or not a number. Shared by the fuzzer and the test that replays its kept inputs.
class DiscoveryWorld final : public platform::AXService,
                             public platform::WindowServer,
                             public platform::Workspace,
                             public platform::ProcessInfo {
public:
    // Also one of the pids application() picks from, so a world can list the caller's own process,
    // for which checkDiscovery() accepts no entry.
    static constexpr qint32 ownPid = 4242;

    // What the recipe put into one window-list dictionary, to judge what the decoding kept.
    struct WindowRecipe {
        // Kept at 64 bits: a value such as -2 or 4294967296 is recorded as it is and equals no
        // decoded window id.
        std::optional<qint64> number; // set when kCGWindowNumber holds an integer
        bool statusLayer = false;     // kCGWindowLayer holds the integer 25
        bool numericBounds = false;   // kCGWindowBounds holds four numbers
    };

    // The input is kept by reference and must outlive the world, because someElement() still draws
    // from it later. The steps depend on each other: all nodes must exist before fillNode() links
    // them, and application() picks indexes into the finished node list.
    explicit DiscoveryWorld(ByteRecipe& input)
        : m_in(input) {
        // Untrusted only when the first draw is true and the second false. With no bytes left the
        // first draw is false, so the world is trusted.
        m_trusted = !m_in.ConsumeBool() || m_in.ConsumeBool();
        buildWindowList();
        // At least one node, because elementValue() and someElement() pick from 0 to size() - 1,
        // which would wrap around for an empty list.
        const int nodes = m_in.ConsumeIntegralInRange(1, 12);
        for (int i = 0; i < nodes; ++i)
            m_nodes.push_back(std::make_shared<Node>());
        for (auto& node : m_nodes)
            fillNode(*node);
        const int applications = m_in.ConsumeIntegralInRange(0, 5);
        for (int i = 0; i < applications; ++i)
            m_applications.append(application());
        // The frontmost application is stored as an index, so an empty list must be ruled out
        // before the range is formed.
        if (!m_applications.isEmpty() && m_in.ConsumeBool())
            m_frontmost = m_in.ConsumeIntegralInRange<qsizetype>(0, m_applications.size() - 1);
    }

    // Elements refer to each other in cycles; clearing their values lets them go.
    ~DiscoveryWorld() override {
        for (auto& node : m_nodes)
            node->attributes.clear();
    }

    // All four services are this one object, so the world must outlive whatever uses the returned
    // Platform.
    platform::Platform platform() {
        platform::Platform p;
        p.accessibility = this;
        p.windowServer = this;
        p.workspace = this;
        p.process = this;
        return p;
    }
    const std::optional<QVariantList>& windowList() const { return m_windowList; }
    const std::vector<WindowRecipe>& windowRecipes() const { return m_recipes; }
    const QList<platform::RunningApplication>& applications() const { return m_applications; }
    // Spends input bytes, unlike the service overrides, so the moment of the call matters for
    // which node comes back.
    platform::AXElement someElement() {
        return m_nodes[m_in.ConsumeIntegralInRange<std::size_t>(0, m_nodes.size() - 1)];
    }

    // AXService
    bool isProcessTrusted() const override { return m_trusted; }
    void requestTrustWithPrompt() override {}
    // Null for a pid that no application has, and also for a listed application whose draw gave it
    // no node.
    platform::AXElement createApplication(qint32 pid) override {
        const auto it = m_pidNodes.find(pid);
        return it == m_pidNodes.end() ? nullptr : m_nodes[it.value()];
    }
    platform::AXError setMessagingTimeout(const platform::AXElement&, double) override {
        return platform::AXError::success;
    }
    platform::AXError copyAttributeValue(const platform::AXElement& element, const QString& attribute,
                                         platform::AXAnyValue& value) override {
        // The cast tells the world's own nodes from the rest: a null element and a Foreign one
        // both give null here, and value is left untouched.
        const auto* node = dynamic_cast<const Node*>(element.get());
        if (!node)
            return platform::AXError::invalidUIElement;
        const auto it = node->attributes.find(attribute);
        if (it == node->attributes.end())
            return platform::AXError::attributeUnsupported;
        // A failing read may still leave something behind in value, as a careless service would.
        value = it->second.second;
        return it->second.first;
    }

    // WindowServer
    std::optional<QVariantList> copyWindowInfo(quint32, quint32) override { return m_windowList; }
    // The key's own number serves as the level. The layers in the window list are drawn separately
    // and do not follow from it.
    int windowLevelForKey(platform::WindowLevelKey key) const override { return int(key); }

    // Workspace
    QList<platform::RunningApplication> runningApplications() const override { return m_applications; }
    std::optional<platform::RunningApplication> frontmostApplication() const override {
        if (!m_frontmost)
            return std::nullopt;
        return m_applications[*m_frontmost];
    }
    // Finds nothing even for a bundle ID that runningApplications() lists; the lookup by process
    // ID below does the same.
    QList<platform::RunningApplication>
    runningApplicationsWithBundleIdentifier(const QString&) const override {
        return {};
    }
    std::optional<platform::RunningApplication>
    runningApplicationWithProcessIdentifier(qint32) const override {
        return std::nullopt;
    }
    bool openURL(const QUrl&) override { return false; }
    // The callback is dropped, so no wake is ever reported and removeObserver() has nothing to
    // undo.
    platform::ObserverToken observeWake(std::function<void()>) override { return 0; }
    platform::ObserverToken observeScreenParametersChanged(std::function<void()>) override { return 0; }
    void removeObserver(platform::ObserverToken) override {}

    // ProcessInfo
    qint32 processIdentifier() const override { return ownPid; }
    std::optional<QString> mainBundleIdentifier() const override { return std::nullopt; }
    QStringList arguments() const override { return {}; }

private:
    // One element of the tree. Each attribute stores the error a read returns next to the value it
    // hands over, so that a failure can carry a value; a name that is not in the map reads as
    // unsupported.
    struct Node final : platform::AXElementObject {
        std::map<QString, std::pair<platform::AXError, platform::AXAnyValue>> attributes;
    };
    // An element of another service: every read of it fails.
    struct Foreign final : platform::AXElementObject {};

    // Draws from the table, from eight raw bytes taken as a double, or from the whole numbers -100
    // to 2000. In the table, 79.999 and 80 sit on either side of the height limit checkDiscovery()
    // tests, and 4294967296 and -2147483649 lie just outside the unsigned and signed 32-bit
    // ranges. With no bytes left both choices are false and the result is -100.
    double number() {
        static const double special[] = {std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::max(),
                                         std::numeric_limits<double>::lowest(),
                                         std::numeric_limits<double>::denorm_min(),
                                         -0.0,
                                         0,
                                         -1,
                                         7.5,
                                         8,
                                         24,
                                         79.999,
                                         80,
                                         4294967296.0,
                                         -2147483649.0};
        if (m_in.ConsumeBool())
            return m_in.PickValueInArray(special);
        if (m_in.ConsumeBool())
            return m_in.ConsumeDouble();
        return double(m_in.ConsumeIntegralInRange(-100, 2000));
    }

    // Either a known string or up to 24 raw bytes read as UTF-8, which need not be well formed.
    // With no bytes left the result is empty.
    QString text() {
        static const char* const known[] = {"",
                                            "com.example.weather",
                                            "com.apple.menuextra.clock",
                                            "com.apple.Spotlight",
                                            "Item",
                                            "a\nb",
                                            "#1",
                                            " "};
        if (m_in.ConsumeBool())
            return QString::fromUtf8(m_in.PickValueInArray(known));
        const std::string bytes = m_in.ConsumeString(24);
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    }

    // Any value a window-list dictionary may hold, numbers of every width among them.
    QVariant anyVariant(int depth) {
        // The list and the map are on offer only at depths 0 and 1, which ends the recursion: a
        // list at depth 0 may hold a list at depth 1, whose own members are at depth 2 and plain.
        switch (m_in.ConsumeIntegralInRange(0, depth > 1 ? 9 : 11)) {
        case 0:
            return QVariant();
        case 1:
            return QVariant(m_in.ConsumeIntegral<int>());
        case 2:
            return QVariant(m_in.ConsumeIntegral<uint>());
        case 3:
            return QVariant(m_in.ConsumeIntegral<qlonglong>());
        case 4:
            return QVariant(m_in.ConsumeIntegral<qulonglong>());
        case 5:
            return QVariant(number());
        case 6:
            return QVariant(float(m_in.ConsumeIntegralInRange(-100, 100)) / 3.0f);
        case 7:
            return QVariant(text());
        case 8:
            return QVariant(m_in.ConsumeBool());
        case 9:
            // Bytes that spell a number: a decoder that converted the value instead of testing its
            // type would take them for the layer 25.
            return QVariant(QByteArray("25"));
        case 10:
            // Braces evaluate their members from left to right. As arguments of an ordinary call
            // the two draws could run in either order, and the same bytes could then build
            // different worlds.
            return QVariantList{anyVariant(depth + 1), anyVariant(depth + 1)};
        default:
            return QVariantMap{{text(), anyVariant(depth + 1)}};
        }
    }

    // Lists the numeric types anyVariant() and number() produce; a boolean and the bytes "25" do
    // not count. A new numeric type in anyVariant() belongs here too, or a window the decoder
    // rightly keeps could be reported as a failure.
    static bool isNumeric(const QVariant& v) {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
        }
    }

    // Draws a rectangle and tells through numeric whether all four members are present and hold
    // numbers. For each key, choice 0 leaves it out, 1 stores any value, which may happen to be a
    // number, and 2 to 7 store a double, NaN and infinity included.
    QVariant bounds(bool& numeric) {
        numeric = true;
        QVariantMap rect;
        for (const char* key : {"X", "Y", "Width", "Height"}) {
            const int choice = m_in.ConsumeIntegralInRange(0, 7);
            if (choice == 0) {
                numeric = false;
                continue;
            }
            const QVariant value = choice == 1 ? anyVariant(1) : QVariant(number());
            // Once false it stays false, so one bad member spoils the whole rectangle.
            numeric = numeric && isNumeric(value);
            rect.insert(QString::fromLatin1(key), value);
        }
        return rect;
    }

    // Each pass appends one element to m_windowList and one to m_recipes, so the same index in
    // both speaks of the same window. checkDiscovery() relies on that common order.
    void buildWindowList() {
        namespace wl = platform::windowlist;
        // An unset list is a different answer from an empty one. A spent input draws 0 here, so an
        // empty input also gives the failed call.
        if (m_in.ConsumeIntegralInRange(0, 15) == 0)
            return; // the call failed
        m_windowList = QVariantList();
        const int count = m_in.ConsumeIntegralInRange(0, 24);
        for (int i = 0; i < count; ++i) {
            if (m_in.ConsumeIntegralInRange(0, 31) == 0) {
                // Should this draw a map, it has a single key and cannot hold number, layer and
                // bounds together, so the blank recipe, which matches no window, is right for it
                // too.
                m_windowList->append(anyVariant(0)); // an element that is no dictionary
                m_recipes.push_back({});
                continue;
            }
            QVariantMap info;
            WindowRecipe recipe;
            // Fills one key: choice 0 leaves it out, 1 stores any value, 2 to 5 the typical one.
            // It returns what was really stored, so the recipe follows the content and not the
            // intention; for a key left out that is an invalid QVariant, which passes none of the
            // type tests below.
            auto slot = [&](const QString& key, const QVariant& typical) {
                const int choice = m_in.ConsumeIntegralInRange(0, 5);
                if (choice == 0)
                    return QVariant();
                const QVariant value = choice == 1 ? anyVariant(0) : typical;
                info.insert(key, value);
                return value;
            };
            // The typical value is an argument, so it is drawn before slot() makes its choice and
            // spends its bytes even when it is not used.
            const QVariant n = slot(wl::number, QVariant(m_in.ConsumeIntegralInRange<qint64>(-2, 5000)));
            if (n.typeId() == QMetaType::Int || n.typeId() == QMetaType::LongLong)
                recipe.number = n.toLongLong();
            else if (n.typeId() == QMetaType::UInt || n.typeId() == QMetaType::ULongLong)
                recipe.number = n.toULongLong() > quint64(std::numeric_limits<qint64>::max())
                                    ? std::nullopt
                                    : std::optional<qint64>(qint64(n.toULongLong()));
            const QVariant layer = slot(wl::layer, QVariant(m_in.ConsumeBool() ? 25 : 24));
            // The types are tested first because toLongLong() also converts doubles and byte
            // strings, so the bytes "25" would otherwise count as the status layer.
            recipe.statusLayer =
                (layer.typeId() == QMetaType::Int || layer.typeId() == QMetaType::LongLong ||
                 layer.typeId() == QMetaType::UInt || layer.typeId() == QMetaType::ULongLong) &&
                layer.toLongLong() == 25 && layer.toULongLong() == 25;
            bool numeric = false;
            const QVariant rect = slot(wl::bounds, bounds(numeric));
            recipe.numericBounds = rect.typeId() == QMetaType::QVariantMap && numeric;
            slot(wl::name, QVariant(text()));
            slot(wl::ownerPID, QVariant(m_in.ConsumeIntegral<int>()));
            slot(wl::isOnscreen, QVariant(m_in.ConsumeBool()));
            if (m_in.ConsumeIntegralInRange(0, 7) == 0)
                info.insert(text(), anyVariant(0));
            m_windowList->append(info);
            m_recipes.push_back(recipe);
        }
    }

    // Null for 0, a Foreign element for 1, otherwise one of the nodes, possibly the very one being
    // filled. Cycles in the tree arise here, so a reader that followed links without a limit might
    // never finish.
    platform::AXElement elementValue() {
        switch (m_in.ConsumeIntegralInRange(0, 7)) {
        case 0:
            return nullptr;
        case 1:
            return std::make_shared<Foreign>();
        default:
            return m_nodes[m_in.ConsumeIntegralInRange<std::size_t>(0, m_nodes.size() - 1)];
        }
    }

    // A value of any kind, regardless of the attribute it is for. The list is on offer only up to
    // depth 1, so lists nest two deep at most.
    platform::AXAnyValue axValue(int depth) {
        platform::AXAnyValue v;
        switch (m_in.ConsumeIntegralInRange(0, depth > 1 ? 6 : 7)) {
        case 0:
            break;
        case 1:
            v.value = elementValue();
            break;
        case 2:
        case 3: {
            platform::AXValue box;
            // The kind is drawn apart from the four numbers and the attribute, so a size may turn
            // up where a position is asked for.
            box.kind = platform::AXValue::Kind(m_in.ConsumeIntegralInRange(-1, 5));
            box.a = number();
            box.b = number();
            box.c = number();
            box.d = number();
            v.value = box;
            break;
        }
        case 4:
            v.value = text();
            break;
        case 5:
            v.value = number();
            break;
        case 6:
            v.value = m_in.ConsumeBool();
            break;
        default: {
            std::vector<platform::AXAnyValue> list;
            const int count = m_in.ConsumeIntegralInRange(0, 8);
            for (int i = 0; i < count; ++i) {
                // Most members are elements, as in a real list of children; 0 puts in any value
                // instead, one level deeper.
                if (m_in.ConsumeIntegralInRange(0, 7) == 0) {
                    list.push_back(axValue(depth + 1));
                } else {
                    platform::AXAnyValue element;
                    element.value = elementValue();
                    list.push_back(element);
                }
            }
            v.value = std::move(list);
            break;
        }
        }
        return v;
    }

    // Every attribute the readers ask for, each present or not, answered or failing, typical or not.
    void fillNode(Node& node) {
        static const platform::AXError errors[] = {
            platform::AXError::failure,        platform::AXError::illegalArgument,
            platform::AXError::cannotComplete, platform::AXError::attributeUnsupported,
            platform::AXError::apiDisabled,    platform::AXError::noValue};
        static const char* const names[] = {"AXExtrasMenuBar", "AXMenuBar",    "AXChildren",    "AXPosition",
                                            "AXSize",          "AXIdentifier", "AXDescription", "AXTitle"};
        for (const char* name : names) {
            // Choice 0 leaves the attribute out, 1 answers with one of the errors, 2 to 7 succeed.
            // The value is drawn in both remaining cases, which is what gives a failing read
            // something to leave behind.
            const int choice = m_in.ConsumeIntegralInRange(0, 7);
            if (choice == 0)
                continue;
            const platform::AXError error =
                choice == 1 ? m_in.PickValueInArray(errors) : platform::AXError::success;
            node.attributes[QString::fromLatin1(name)] = {error, typicalOrAny(name)};
        }
    }

    // Gives the kind of value the attribute normally has, except that a draw of 0 gives any value.
    // Typical goes for the kind alone: a position may still hold NaN, and a child may be null or
    // Foreign.
    platform::AXAnyValue typicalOrAny(const char* name) {
        if (m_in.ConsumeIntegralInRange(0, 3) == 0)
            return axValue(0);
        const QString attribute = QString::fromLatin1(name);
        platform::AXAnyValue v;
        if (attribute == QLatin1String("AXPosition") || attribute == QLatin1String("AXSize")) {
            platform::AXValue box;
            box.kind = attribute == QLatin1String("AXPosition") ? platform::AXValue::cgPoint
                                                                : platform::AXValue::cgSize;
            box.a = number();
            box.b = number();
            v.value = box;
        } else if (attribute == QLatin1String("AXChildren")) {
            std::vector<platform::AXAnyValue> list;
            const int count = m_in.ConsumeIntegralInRange(0, 10);
            for (int i = 0; i < count; ++i) {
                platform::AXAnyValue element;
                element.value = elementValue();
                list.push_back(element);
            }
            v.value = std::move(list);
        } else if (attribute.startsWith(QLatin1String("AXExtras")) ||
                   attribute == QLatin1String("AXMenuBar")) {
            v.value = elementValue();
        } else {
            // AXIdentifier, AXDescription and AXTitle are the names that get here.
            v.value = text();
        }
        return v;
    }

    platform::RunningApplication application() {
        // A short list, so that several applications often share a pid; it also holds zero and
        // negative ones.
        static const qint32 pids[] = {ownPid, 0, -1, 1, 2, 3, 501, std::numeric_limits<qint32>::min()};
        platform::RunningApplication app;
        app.processIdentifier = m_in.PickValueInArray(pids);
        if (m_in.ConsumeIntegralInRange(0, 5) != 0)
            app.bundleIdentifier = text();
        if (m_in.ConsumeBool())
            app.localizedName = text();
        // The first application to get a node for its pid settles it. A later one with the same
        // pid shares that node, and the failed contains() test keeps it from spending a byte.
        if (!m_pidNodes.contains(app.processIdentifier) && m_in.ConsumeIntegralInRange(0, 5) != 0)
            m_pidNodes.insert(app.processIdentifier,
                              m_in.ConsumeIntegralInRange<int>(0, int(m_nodes.size()) - 1));
        return app;
    }

    ByteRecipe& m_in;
    bool m_trusted = true;
    // Unset stands for a failed call.
    std::optional<QVariantList> m_windowList;
    // One for each element of m_windowList, in the same order.
    std::vector<WindowRecipe> m_recipes;
    std::vector<std::shared_ptr<Node>> m_nodes;
    // From process ID to an index into m_nodes, which no longer changes once the constructor is
    // done.
    QHash<qint32, int> m_pidNodes;
    QList<platform::RunningApplication> m_applications;
    // An index into m_applications; unset when no application is in front.
    std::optional<qsizetype> m_frontmost;
};

// Compares bytes and not numbers, so that a frame holding NaN equals its own copy, which == would
// deny. In turn 0 and -0.0 count as different, and ServerRect must have no padding bytes.
inline bool same(const platform::ServerRect& a, const platform::ServerRect& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Empty when every property of the decoding holds for the input, else which one failed.
inline QString checkDiscovery(const std::uint8_t* data, std::size_t size) {
    // Declared before the world, which keeps a reference to it.
    ByteRecipe input(data, size);
    DiscoveryWorld world(input);

    // Each decoded window comes, in list order, from a dictionary of the status layer whose number is a
    // 32-bit window number and whose bounds are four numbers, and stands under 80 points tall.
    const QList<StatusWindow> windows = Accessibility::decodeWindowList(world.windowList());
    const auto& recipes = world.windowRecipes();
    // Moves only forward, which checks the order and lets each recipe serve one window. With
    // recipes 5, 7 and 9 and windows 5 and 9, the search stops at 5, steps past it, skips 7 and
    // stops at 9. A second window 5 would run off the end and be reported.
    std::size_t next = 0;
    for (const StatusWindow& window : windows) {
        while (next < recipes.size() &&
               !(recipes[next].number && *recipes[next].number == qint64(window.id) &&
                 recipes[next].statusLayer && recipes[next].numericBounds))
            ++next;
        if (next == recipes.size())
            return QStringLiteral("window %1 was decoded from no status-layer dictionary with numeric bounds")
                .arg(window.id);
        ++next;
        // Written as a negated "less than" so that a NaN height fails too; height >= 80 would be
        // false for it and let it through.
        if (!(window.frame.height < 80))
            return QStringLiteral("window %1 is not under 80 points tall").arg(window.id);
    }

    // The scan keeps only children with a usable frame, of applications it may read, paired only with
    // decoded windows, and sorts them left to right.
    const platform::Platform platform = world.platform();
    const QList<StatusEntry> entries = Accessibility::scan(platform);
    // Checked in one direction only: a trusted scan may rightly find nothing.
    if (!world.isProcessTrusted() && !entries.isEmpty())
        return QStringLiteral("an untrusted scan found items");
    bool comparable = true; // a frame that is not a number has no place in the order
    // A single NaN switches the order check off for the whole list, since every comparison with it
    // is false and a sort can then leave the others in any order.
    for (const StatusEntry& entry : entries)
        comparable = comparable && !std::isnan(entry.frame.minX());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const StatusEntry& entry = entries[i];
        if (entry.pid == DiscoveryWorld::ownPid)
            return QStringLiteral("the scan found Moxen's own item %1").arg(entry.id);
        bool owned = false;
        // Process ID and bundle ID must match in the same application. Several may share a pid, so
        // all of them are searched.
        for (const auto& app : world.applications())
            owned = owned || (app.processIdentifier == entry.pid && app.bundleIdentifier == entry.bundleID);
        if (!owned)
            return QStringLiteral("entry %1 belongs to no running application with a bundle").arg(entry.id);
        // The bundle ID and a colon come first, the shape isChildIndexID() takes apart.
        if (!entry.id.startsWith(entry.bundleID + u':'))
            return QStringLiteral("entry %1 is not named after its owner").arg(entry.id);
        // A name may be empty only together with the bundle ID, which text() can leave empty.
        if (entry.name.isEmpty() && !entry.bundleID.isEmpty())
            return QStringLiteral("entry %1 has no name").arg(entry.id);
        if (entry.windowID) {
            // A paired entry must carry exactly the frame of a decoded window with that id. Ids
            // can repeat in the list, so one window with the right id and another frame does not
            // settle it. An entry without a window is held to the size limits below instead, which
            // NaN fails.
            bool decoded = false;
            for (const StatusWindow& window : windows)
                decoded = decoded || (window.id == *entry.windowID && same(window.frame, entry.frame));
            if (!decoded)
                return QStringLiteral("entry %1 is paired with a window that was not decoded").arg(entry.id);
        } else if (!(entry.frame.width > 0 && entry.frame.height > 0 && entry.frame.height < 80)) {
            return QStringLiteral("entry %1 kept an unusable frame").arg(entry.id);
        }
        // Equal left edges are allowed in any order.
        if (comparable && i > 0 && entries[i - 1].frame.minX() > entry.frame.minX())
            return QStringLiteral("entries are not sorted left to right");
    }

    // The element readers give only frames with a size.
    for (const auto& frame : Accessibility::foregroundMenuFrames(world, world))
        if (!(frame.width > 0 && frame.height > 0))
            return QStringLiteral("a menu title frame without a size");
    // Picks the element with the bytes that are left, or the first node when none are. No frame at
    // all is a valid answer; a frame with a zero, negative or NaN size is not.
    if (const auto frame = Accessibility::frame(world, world.someElement()))
        if (!(frame->width > 0 && frame->height > 0))
            return QStringLiteral("an element frame without a size");
    return {};
}

} // namespace moxen::fuzz
