#include "discovery/Accessibility.h"

#include "discovery/BlankPicture.h"
#include "discovery/WindowInfo.h"
#include "platform/Platform.h"
#include "platform/ScreenCapture.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace moxen::Accessibility {

using platform::AXAnyValue;
using platform::AXElement;
using platform::AXError;
using platform::ServerRect;

namespace {

constexpr int statusWindowLayer = 25;
constexpr double maximumItemHeight = 80; // exclusive
constexpr double applicationTimeout = 0.15;
constexpr double itemTimeout = 0.25;
constexpr double menuTitleTimeout = 0.15;
constexpr double pairingDistance = 8; // exclusive, on both axes
constexpr double captureScale = 2;    // pixels per point, whatever the screen's own scale
constexpr int minimumCaptureSide = 2; // pixels
constexpr int maximumCaptureSide = 16384;

std::optional<StatusWindow> decodeWindow(const QVariantMap& info) {
    const auto f = WindowInfo::fields(info);
    const auto layer = WindowInfo::integerValue(f.layer);
    if (!layer || *layer != statusWindowLayer)
        return std::nullopt;
    if (!f.bounds)
        return std::nullopt;
    const auto bounds = platform::rectFromDictionary(*f.bounds);
    if (!bounds || !(bounds->height < maximumItemHeight))
        return std::nullopt;
    const auto number = WindowInfo::numberValue(f.number);
    if (!number)
        return std::nullopt;

    StatusWindow window;
    window.id = *number;
    window.frame = *bounds;
    if (f.name && f.name->typeId() == QMetaType::QString)
        window.name = *static_cast<const QString*>(f.name->constData());
    window.ownerPID = WindowInfo::ownerPIDValue(f.ownerPID).value_or(0);
    if (f.isOnscreen && f.isOnscreen->typeId() == QMetaType::Bool)
        window.onscreen = *static_cast<const bool*>(f.isOnscreen->constData());
    return window;
}

bool read(platform::AXService& ax, const AXElement& element, const QString& attribute, AXAnyValue& value) {
    value = {};
    return ax.copyAttributeValue(element, attribute, value) == AXError::success && !value.isNull();
}

std::optional<QString> readString(platform::AXService& ax, const AXElement& element,
                                  const QString& attribute) {
    AXAnyValue value;
    if (!read(ax, element, attribute, value) || !value.isString())
        return std::nullopt;
    return std::move(std::get<QString>(value.value));
}

// A list of elements, or nothing when the value is not a list or holds anything else.
std::optional<QList<AXElement>> elementList(const AXAnyValue& value) {
    if (!value.isList())
        return std::nullopt;
    const auto& items = std::get<std::vector<AXAnyValue>>(value.value);
    QList<AXElement> elements;
    elements.reserve(qsizetype(items.size()));
    for (const auto& item : items) {
        if (!item.isElement())
            return std::nullopt;
        elements.append(std::get<AXElement>(item.value));
    }
    return elements;
}

QList<AXElement> children(platform::AXService& ax, const AXElement& element) {
    AXAnyValue value;
    if (!read(ax, element, QStringLiteral("AXChildren"), value))
        return {};
    return elementList(value).value_or(QList<AXElement>{});
}

// The children as the read handed them over, held in value: nothing when the read fails or the list holds
// anything but elements. Read where they stand, for the scan: a copy of every child costs it on every poll.
const std::vector<AXAnyValue>* childValues(platform::AXService& ax, const AXElement& element,
                                           AXAnyValue& value) {
    if (!read(ax, element, QStringLiteral("AXChildren"), value) || !value.isList())
        return nullptr;
    const auto& items = std::get<std::vector<AXAnyValue>>(value.value);
    for (const auto& item : items) {
        if (!item.isElement())
            return nullptr;
    }
    return &items;
}

// The element under attribute, or nothing when the read fails or gives something else.
AXElement childElement(platform::AXService& ax, const AXElement& element, const QString& attribute) {
    AXAnyValue value;
    if (!read(ax, element, attribute, value) || !value.isElement())
        return nullptr;
    return std::get<AXElement>(value.value);
}

// The windows ordered by horizontal middle, for finding an item's window without comparing it with
// every window of the list.
struct WindowIndex {
    struct Slot {
        double midX;
        qsizetype position; // in window-list order
    };
    const QList<StatusWindow>& windows;
    std::vector<Slot> byMidX;

    explicit WindowIndex(const QList<StatusWindow>& list)
        : windows(list) {
        byMidX.reserve(size_t(list.size()));
        for (qsizetype i = 0; i < list.size(); ++i)
            byMidX.push_back({list[i].frame.midX(), i});
        std::stable_sort(byMidX.begin(), byMidX.end(),
                         [](const Slot& a, const Slot& b) { return a.midX < b.midX; });
    }

    // The window drawing an item: one of its own process (a window of another one that happens to stand
    // there while the menu bar slides is not it), middles less than 8 points apart on both axes, the
    // horizontally closest one, the earlier in the window list on a tie.
    const StatusWindow* paired(const ServerRect& itemFrame, qint32 owner) const {
        const double midX = itemFrame.midX();
        auto it = std::lower_bound(byMidX.begin(), byMidX.end(), midX - pairingDistance - 1,
                                   [](const Slot& slot, double x) { return slot.midX < x; });
        const StatusWindow* best = nullptr;
        double bestDistance = 0;
        qsizetype bestPosition = 0;
        for (; it != byMidX.end() && it->midX < midX + pairingDistance + 1; ++it) {
            const auto& window = windows[it->position];
            const double dx = std::abs(window.frame.midX() - midX);
            const double dy = std::abs(window.frame.midY() - itemFrame.midY());
            if (!(dx < pairingDistance) || !(dy < pairingDistance) ||
                (window.ownerPID && window.ownerPID != owner))
                continue;
            if (!best || dx < bestDistance || (dx == bestDistance && it->position < bestPosition)) {
                best = &window;
                bestDistance = dx;
                bestPosition = it->position;
            }
        }
        return best;
    }
};

// The whole part of twice a length in points, at least 2; a nonsensical length (not a number, huge)
// must not overflow the conversion.
int capturePixels(double points) {
    const double pixels = std::trunc(points * captureScale);
    if (!(pixels >= minimumCaptureSide))
        return minimumCaptureSide;
    return pixels > maximumCaptureSide ? maximumCaptureSide : int(pixels);
}

} // namespace

QList<StatusWindow> decodeWindowList(const std::optional<QVariantList>& list) {
    if (!list)
        return {};
    // Anything but a list of dictionaries reads as no list at all.
    for (const auto& item : *list) {
        if (item.typeId() != QMetaType::QVariantMap)
            return {};
    }
    QList<StatusWindow> result;
    result.reserve(list->size());
    for (const auto& item : *list) {
        // Each dictionary is read where it stands, not copied out first.
        if (auto window = decodeWindow(*static_cast<const QVariantMap*>(item.constData())))
            result.append(std::move(*window));
    }
    return result;
}

QList<StatusWindow> windows(platform::WindowServer& windowServer) {
    namespace wl = platform::windowlist;
    return decodeWindowList(windowServer.copyWindowInfo(wl::excludeDesktopElements, wl::nullWindowID));
}

std::optional<QList<StatusWindow>> readWindows(platform::WindowServer& windowServer) {
    namespace wl = platform::windowlist;
    const auto list = windowServer.copyWindowInfo(wl::excludeDesktopElements, wl::nullWindowID);
    if (!list)
        return std::nullopt;
    // A list that is not one of dictionaries was not read either.
    for (const auto& item : *list) {
        if (item.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
    }
    return decodeWindowList(list);
}

std::optional<StatusWindow> decodeStatusWindow(const QVariantMap& info) {
    return decodeWindow(info);
}

std::optional<ServerRect> frame(platform::AXService& accessibility, const AXElement& element) {
    AXAnyValue position;
    AXAnyValue size;
    const bool hasPosition = read(accessibility, element, QStringLiteral("AXPosition"), position);
    const bool hasSize = read(accessibility, element, QStringLiteral("AXSize"), size);
    if (!hasPosition || !hasSize)
        return std::nullopt;
    const auto point = platform::axPoint(position);
    const auto extent = platform::axSize(size);
    if (!point || !extent || !(extent->width > 0) || !(extent->height > 0))
        return std::nullopt;
    return ServerRect{point->x, point->y, extent->width, extent->height};
}

QList<ServerRect> foregroundMenuFrames(platform::Workspace& workspace, platform::AXService& accessibility) {
    const auto frontmost = workspace.frontmostApplication();
    if (!frontmost)
        return {};
    const auto application = accessibility.createApplication(frontmost->processIdentifier);
    if (!application)
        return {};
    accessibility.setMessagingTimeout(application, menuTitleTimeout);
    const auto menuBar = childElement(accessibility, application, QStringLiteral("AXMenuBar"));
    if (!menuBar)
        return {};
    QList<ServerRect> frames;
    for (const auto& title : children(accessibility, menuBar)) {
        accessibility.setMessagingTimeout(title, menuTitleTimeout);
        if (const auto f = frame(accessibility, title))
            frames.append(*f);
    }
    return frames;
}

platform::Task<std::optional<QImage>> screenshot(platform::ScreenCapture& capture, StatusEntry entry,
                                                 const platform::ShareableContent& content) {
    if (!entry.windowID)
        co_return std::nullopt;
    const platform::ShareableWindow* window = nullptr;
    for (const auto& candidate : content.windows) {
        if (candidate.windowID == *entry.windowID) {
            window = &candidate;
            break;
        }
    }
    if (!window)
        co_return std::nullopt;

    platform::CaptureConfiguration configuration;
    configuration.width = capturePixels(entry.frame.width);
    configuration.height = capturePixels(entry.frame.height);
    configuration.showsCursor = false;
    configuration.ignoreShadowsSingleWindow = true;
    const platform::ShareableWindow target = *window;
    auto captured = co_await capture.captureWindow(target, configuration);
    // A blank capture is no picture: the item may still be drawn on a later try.
    if (!captured.ok() || isBlankPicture(captured.value()))
        co_return std::nullopt;
    QImage picture = std::move(captured).value();
    picture.setDevicePixelRatio(captureScale);
    co_return picture;
}

QList<StatusEntry> scan(const platform::Platform& platform, std::optional<QList<StatusWindow>>* windowsRead) {
    auto& ax = *platform.accessibility;
    if (!ax.isProcessTrusted())
        return {};

    auto listed = readWindows(*platform.windowServer);
    const bool listRead = listed.has_value();
    const auto statusWindows = listed.value_or(QList<StatusWindow>());
    if (windowsRead)
        *windowsRead = std::move(listed);
    const WindowIndex windowIndex(statusWindows);
    const qint32 ownPid = platform.process->processIdentifier();
    QSet<QString> seen;
    QList<StatusEntry> result;
    QList<ServerRect> axFrames; // each entry's own frame, as its application gave it
    // Nearly every status window is an item's: enough room for all of them at once.
    result.reserve(statusWindows.size());
    axFrames.reserve(statusWindows.size());
    seen.reserve(statusWindows.size());

    for (const auto& app : platform.workspace->runningApplications()) {
        if (app.processIdentifier == ownPid || !app.bundleIdentifier)
            continue;
        const QString& bundleID = *app.bundleIdentifier;
        const auto application = ax.createApplication(app.processIdentifier);
        if (!application)
            continue;
        ax.setMessagingTimeout(application, applicationTimeout);
        const auto extras = childElement(ax, application, QStringLiteral("AXExtrasMenuBar"));
        if (!extras)
            continue;

        AXAnyValue childrenValue;
        const auto* items = childValues(ax, extras, childrenValue);
        if (!items)
            continue;
        for (qsizetype j = 0; j < qsizetype(items->size()); ++j) {
            const auto& child = std::get<AXElement>((*items)[size_t(j)].value);
            ax.setMessagingTimeout(child, itemTimeout);
            AXAnyValue position;
            AXAnyValue size;
            const bool hasPosition = read(ax, child, QStringLiteral("AXPosition"), position);
            const bool hasSize = read(ax, child, QStringLiteral("AXSize"), size);
            if (!hasPosition || !hasSize)
                continue;
            const auto point = platform::axPoint(position);
            const auto extent = platform::axSize(size);
            if (!point || !extent)
                continue;
            if (!(extent->width > 0) || !(extent->height > 0) || !(extent->height < maximumItemHeight))
                continue;
            const ServerRect axFrame{point->x, point->y, extent->width, extent->height};

            const auto identifier = readString(ax, child, QStringLiteral("AXIdentifier"));
            const auto description = readString(ax, child, QStringLiteral("AXDescription"));
            const auto title = readString(ax, child, QStringLiteral("AXTitle"));

            QString name = bundleID;
            for (const auto* candidate : {&description, &title, &app.localizedName}) {
                if (*candidate && !(*candidate)->isEmpty()) {
                    name = **candidate;
                    break;
                }
            }

            QString id = bundleID + u':' + (identifier ? *identifier : QString::number(j));
            const auto seenBefore = seen.size();
            seen.insert(id);
            if (seen.size() == seenBefore)
                id += u'#' + QString::number(j);

            const auto* window = windowIndex.paired(axFrame, app.processIdentifier);
            StatusEntry entry;
            entry.id = std::move(id);
            entry.name = std::move(name);
            entry.bundleID = bundleID;
            entry.pid = app.processIdentifier;
            entry.element = child;
            entry.frame = window ? window->frame : axFrame;
            if (window)
                entry.windowID = window->id;
            entry.group = ItemGroup::visible;
            entry.image = app.icon;
            entry.isStatusImage = false;
            result.append(std::move(entry));
            axFrames.append(axFrame);
        }
    }

    // The items were read one application after another while the list stood as it was read first: a
    // window that moved meanwhile (the menu bar sliding) may have been paired with a neighbour's item. Its
    // item stays unpaired until the bar stands still; a list that cannot be read again says nothing.
    if (listRead && !result.isEmpty()) {
        if (const auto again = readWindows(*platform.windowServer)) {
            QHash<quint32, ServerRect> now;
            now.reserve(again->size());
            for (const auto& window : *again)
                now.insert(window.id, window.frame);
            for (qsizetype i = 0; i < result.size(); ++i) {
                auto& entry = result[i];
                if (!entry.windowID)
                    continue;
                const auto frame = now.constFind(*entry.windowID);
                if (frame != now.cend() && *frame == entry.frame)
                    continue;
                entry.windowID.reset();
                entry.frame = axFrames[i];
            }
        }
    }

    // Left to right, each entry moved once: sorting the entries themselves would move each many times.
    std::vector<std::pair<double, qsizetype>> order;
    order.reserve(size_t(result.size()));
    for (qsizetype i = 0; i < result.size(); ++i)
        order.emplace_back(result[i].frame.minX(), i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<StatusEntry> sorted;
    sorted.reserve(result.size());
    for (const auto& [minX, i] : order)
        sorted.append(std::move(result[i]));
    return sorted;
}

} // namespace moxen::Accessibility
