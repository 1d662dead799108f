/*
 * Creates the menu-bar items, sets their widths and finds their frames on screen. Hiding is done
 * by width: a divider stretched far beyond any screen pushes the items on its left out of view,
 * and a short one lets them back. applyLengths derives widths and images afresh from the current
 * entries and flags, so it has to run again after those change, as toggle and collapse do. The
 * autosave name set at creation ties an item to its stored position and to its window in the
 * window server's list.
 */
#include "app/AppModel.h"

#include "discovery/Accessibility.h"

namespace moxen {

namespace {

const QString triggerName = QStringLiteral("Moxen.Toggle");
const QString placedVisibleToggleKey = QStringLiteral("PlacedVisibleToggle");
const QString triggerPositionKey = QStringLiteral("NSStatusItem Preferred Position Moxen.Toggle");

constexpr double triggerLength = 28;
constexpr double dividerLength = 16;
constexpr double stretchedLength = 10000;
constexpr double editingLength = 16;
constexpr double restingLength = 1;

} // namespace

// Once per user account, before the chevron exists: the status bar then puts it at position 0, the right
// end, and remembers the user's later moves under the same key.
void AppModel::presetTriggerPosition() {
    auto& defaults = *m_platform.defaults;
    if (defaults.boolForKey(placedVisibleToggleKey))
        return;
    // The position goes in before the flag: if the run ends between the two writes, the next one
    // simply repeats the preset.
    defaults.setInteger(0, triggerPositionKey);
    defaults.setBool(true, placedVisibleToggleKey);
}

AppModel::StatusItemPtr AppModel::makeItem(const QString& name, const QString& symbol,
                                           const QString& description) {
    auto item =
        m_platform.statusBar->statusItemWithLength(name == triggerName ? triggerLength : dividerLength);
    // A null item goes back to the caller as it is; windowFrame accepts one and answers nullopt.
    if (!item)
        return item;
    item->setAutosaveName(name);
    if (auto* button = item->button()) {
        button->setIdentifier(name);
        button->setAccessibilityIdentifier(name);
        button->setAccessibilityLabel(description);
        button->setToolTip(description);
        button->setImage(platform::SymbolImage{symbol, description});
    }
    return item;
}

// m_expanded affects the chevron's image but no width, so opening the bar leaves the dividers
// stretched.
void AppModel::applyLengths() {
    if (!m_divider)
        return;
    // Zero width here, not the resting 1: neither divider takes up room or pushes anything while
    // managing is off.
    if (!canManage()) {
        m_divider->setLength(0);
        if (m_permanent)
            m_permanent->setLength(0);
    } else {
        bool anyHidden = false;
        bool anyAlwaysHidden = false;
        for (const auto& entry : m_entries) {
            anyHidden = anyHidden || entry.group == ItemGroup::hidden;
            anyAlwaysHidden = anyAlwaysHidden || entry.group == ItemGroup::alwaysHidden;
        }
        const double shortLength = m_editing ? editingLength : restingLength;
        // Until m_hasInitialized is set this divider stays short, even if entries are already
        // marked hidden.
        if (m_editing || !m_hasInitialized)
            m_divider->setLength(shortLength);
        else
            m_divider->setLength(anyHidden || anyAlwaysHidden ? stretchedLength : restingLength);
        // With one alwaysHidden entry and no hidden one, both dividers become 10000 wide; with
        // just a hidden one, m_divider is 10000 and this one 1.
        if (m_permanent) {
            if (m_editing)
                m_permanent->setLength(editingLength);
            else
                m_permanent->setLength(anyAlwaysHidden ? stretchedLength : restingLength);
        }
    }

    if (auto* button = m_divider->button()) {
        button->setImage(m_editing ? std::optional(platform::SymbolImage{QStringLiteral("line.diagonal"),
                                                                         QStringLiteral("隐藏分界线")})
                                   : std::nullopt);
    }
    if (auto* button = m_permanent ? m_permanent->button() : nullptr) {
        button->setImage(m_editing ? std::optional(platform::SymbolImage{QStringLiteral("ellipsis"),
                                                                         QStringLiteral("始终隐藏分界线")})
                                   : std::nullopt);
    }
    if (auto* button = m_trigger ? m_trigger->button() : nullptr) {
        button->setImage(
            platform::SymbolImage{m_expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                                  QStringLiteral("Moxen")});
    }
}

std::optional<platform::ServerRect> AppModel::windowFrame(const StatusItemPtr& item) const {
    if (!item)
        return std::nullopt;
    // An empty name can match no window, so the window list is not fetched and the button's own
    // frame decides.
    if (item->autosaveName().isEmpty())
        return windowFrame(item, {});
    return windowFrame(item, Accessibility::windows(*m_platform.windowServer));
}

std::optional<platform::ServerRect> AppModel::windowFrame(const StatusItemPtr& item,
                                                          const QList<StatusWindow>& windows) const {
    if (!item)
        return std::nullopt;
    const QString name = item->autosaveName();
    if (!name.isEmpty()) {
        for (const auto& window : windows) {
            if (window.name == name)
                return window.frame;
        }
    }
    auto* button = item->button();
    if (!button)
        return std::nullopt;
    const auto frame = button->windowFrame();
    if (!frame)
        return std::nullopt;
    const auto screens = m_platform.screens->screens();
    if (screens.isEmpty())
        return std::nullopt;
    // The button reports AppKit coordinates, while callers compare with server ones; the first
    // screen's frame is the reference for converting, hence nullopt without screens.
    return platform::toServer(*frame, screens.first().frame);
}

} // namespace moxen
