#include "app/AppModel.h"

#include "discovery/Accessibility.h"
#include "discovery/IconCache.h"

#include <algorithm>

namespace moxen {

void AppModel::rememberImage(const QImage& image, const QString& id) {
    // 1. Memory first: from here on the refresh shows it, whatever becomes of the file.
    m_storedImages.insert(id, image);
    emit storedImagesChanged();

    // 2.-4. The PNG form; without one the picture lives for this process only.
    const auto png = IconCache::pngData(image);
    if (!png)
        return;

    // 5.-6. The folder on demand, the file atomically; a failure changes nothing the user sees.
    IconCache::write(m_iconCacheURL, id, *png);
}

platform::Task<> AppModel::capturePictures() {
    const QPointer<AppModel> self(this);
    auto& capture = *m_platform.screenCapture;

    // 10.1 Nothing to do when every hidden item has its picture.
    const auto missing = [this](const StatusEntry& entry) { return !m_storedImages.contains(entry.id); };
    const auto hidden = hiddenEntries();
    const auto pictured = hidden + coveredEntriesInBar();
    if (std::none_of(pictured.cbegin(), pictured.cend(), missing))
        co_return;

    // 10.2 The bar's order starts as the order the items stand in.
    if (m_preferences.panelOrder.isEmpty()) {
        Preferences ordered = m_preferences;
        for (const auto& entry : hidden)
            ordered.panelOrder.append(entry.id);
        setPreferences(ordered);
        if (const auto error = m_store.save(m_preferences)) {
            reportCaptureFailure(error->description);
            co_return;
        }
    }

    // 10.3 Every window, off-screen ones included: an item may be capturable where it stands.
    auto shared = co_await capture.shareableContent(true, false);
    if (!self)
        co_return;
    if (!shared.ok()) {
        reportCaptureFailure(shared.error().description);
        co_return;
    }
    const platform::ShareableContent content = std::move(shared).value();

    // 10.4 From the last in the bar's order to the first (the covered items the bar shows come last).
    const auto walk = hiddenEntries() + coveredEntriesInBar();
    for (auto it = walk.crbegin(); it != walk.crend(); ++it) {
        const StatusEntry entry = *it;
        if (m_storedImages.contains(entry.id))
            continue;
        // 10.4.1 The bar went away, or Moxen is leaving: no more pictures are wanted.
        if (!m_expanded || m_quitting)
            break;
        // 10.4.2
        auto picture = co_await Accessibility::screenshot(capture, entry, content);
        if (!self)
            co_return;
        if (picture) {
            rememberImage(*picture, entry.id);
            continue;
        }
        // 10.4.3
        if (m_storedImages.contains(entry.id))
            continue;
        // 10.4.4 Only one item may be out at a time, and it goes right of the chevron.
        const auto chevron = windowFrame(m_trigger);
        if (m_restoredEntry || !chevron)
            continue;
        // 10.4.5 Bring it on screen for a moment.
        const auto following = followingWindow(m_entries, entry.group, entry.frame.minX());
        setGoingOut(RestoreBookmark{entry, entry.group, following});
        const bool moved =
            co_await m_mover.move(entry, platform::ServerPoint{chevron->maxX() - 1, chevron->midY()}, false);
        if (!self)
            co_return;
        setGoingOut(std::nullopt);
        if (!moved)
            continue;
        setRestoredEntry(RestoreBookmark{entry, entry.group, following});
        StatusEntry shown = entry;
        for (const auto& window : Accessibility::windows(*m_platform.windowServer)) {
            if (entry.windowID && window.id == *entry.windowID) {
                shown.frame = window.frame;
                break;
            }
        }
        auto onScreen = co_await capture.shareableContent(true, true);
        if (!self)
            co_return;
        if (onScreen.ok()) {
            const platform::ShareableContent visible = std::move(onScreen).value();
            auto later = co_await Accessibility::screenshot(capture, shown, visible);
            if (!self)
                co_return;
            if (later)
                rememberImage(*later, entry.id);
        }
        co_await restoreTemporaryEntry();
        if (!self)
            co_return;
        applyLengths();
        // 10.4.5.7 An item that did not go back must not be joined by another.
        if (m_restoredEntry)
            break;
    }

    // 10.5 Show what there is now, pictures included.
    QList<StatusEntry> published = m_entries;
    for (auto& entry : published) {
        const auto stored = m_storedImages.constFind(entry.id);
        if (stored != m_storedImages.cend())
            entry.image = *stored;
        entry.isStatusImage = stored != m_storedImages.cend();
    }
    setEntries(std::move(published));
}

void AppModel::reportCaptureFailure(const QString& description) {
    setMessage(QStringLiteral("无法读取菜单栏图像：%1。当前显示应用图标。").arg(description));
}

} // namespace moxen
