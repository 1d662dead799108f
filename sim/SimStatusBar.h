/*
 * Declares a process's status items with the two faces they need, one for the process and one for
 * the world. Each item embeds its button and its window, and both refer back to it, so neither may
 * be used after the item is gone. Callers own items through shared pointers, while the status bar
 * maps ids to raw pointers so that an id can be turned into its object. The id is the shared key:
 * nonzero in the bar, 0 outside it.
 */
#pragma once

#include "platform/StatusBar.h"
#include "platform/Windows.h"
#include "sim/SimTypes.h"

#include <QPointer>
#include <map>
#include <memory>

namespace moxen::sim {

class World;
class MoxenProcess;
class SimStatusItem;

// The window a status item lives in, as Moxen's own events name it (an event's window).
class SimItemWindow final : public platform::Window {
public:
    explicit SimItemWindow(SimStatusItem& item)
        : m_item(item) {}

    // The window has no state of its own: setters ignore their arguments, title and content come
    // back empty, and visibility, frame and number are read from the item.
    void setTitle(const QString&) override {}
    QString title() const override { return {}; }
    void setTitleHidden(bool) override {}
    void setTitlebarTransparent(bool) override {}
    void setReleasedWhenClosed(bool) override {}
    void setMinSize(double, double) override {}
    void setFrameAutosaveName(const QString&) override {}
    void center() override {}
    void setContent(const platform::HostedView&) override {}
    platform::HostedView content() const override { return {}; }
    void setWillClose(std::function<void()>) override {}
    void setLevel(int) override {}
    void setFloatingPanel(bool) override {}
    void setCollectionBehavior(quint64) override {}
    void setHidesOnDeactivate(bool) override {}
    void setHasShadow(bool) override {}
    void setOpaque(bool) override {}
    void setBackgroundColor(const std::optional<QColor>&) override {}
    void setAppearance(platform::WindowAppearance) override {}
    void displayIfNeeded() override {}
    void makeKeyAndOrderFront() override {}
    void orderFrontRegardless() override {}
    void orderOut() override {}
    void close() override {}
    bool isVisible() const override;
    platform::AppKitRect frame() const override;
    void setFrame(const platform::AppKitRect&, bool) override {}
    quint32 windowNumber() const override;

private:
    SimStatusItem& m_item;
};

// The button of one of Moxen's status items.
class SimStatusBarButton final : public platform::StatusBarButton {
public:
    explicit SimStatusBarButton(SimStatusItem& item)
        : m_item(item) {}

    // Kept here only: unlike the accessibility identifier it is not part of the published look.
    void setIdentifier(const QString& identifier) override { m_identifier = identifier; }
    QString identifier() const override { return m_identifier; }
    void setAccessibilityIdentifier(const QString& identifier) override;
    void setAccessibilityLabel(const QString& label) override;
    void setToolTip(const QString& toolTip) override;
    void setImage(const std::optional<platform::SymbolImage>& image) override;
    std::optional<platform::SymbolImage> image() const override { return m_image; }
    void setAction(std::function<void(const platform::AppEvent&)> action) override {
        m_action = std::move(action);
    }
    // Replaces the whole mask rather than adding to it, so the wanted event types must be passed
    // together.
    void sendActionOn(quint64 mask) override { m_mask = mask; }
    void performClick() override;
    void setHoverHandlers(std::function<void()> entered, std::function<void()> exited) override;
    std::optional<platform::AppKitRect> windowFrame() const override;

    // What the world shows of it: identifier, description, glyph, tool tip.
    std::optional<QString> accessibilityIdentifier() const { return m_accessibilityIdentifier; }
    std::optional<QString> accessibilityDescription() const;
    QString toolTip() const { return m_toolTip; }
    quint64 actionMask() const { return m_mask; }
    // Returned by reference; the item copies it before running it, since the action may replace
    // itself.
    const std::function<void(const platform::AppEvent&)>& action() const { return m_action; }
    void entered() const;
    void exited() const;

private:
    SimStatusItem& m_item;
    QString m_identifier;
    std::optional<QString> m_accessibilityIdentifier;
    std::optional<QString> m_label;
    QString m_toolTip;
    std::optional<platform::SymbolImage> m_image;
    std::function<void(const platform::AppEvent&)> m_action;
    // Until sendActionOn is called, a left button release is the only mouse event that triggers
    // the action.
    quint64 m_mask = platform::eventmask::leftMouseUp;
    std::function<void()> m_entered;
    std::function<void()> m_exited;
};

// One of Moxen's status items: an item of the world's menu bar owned by Moxen's process. Releasing the
// last reference removes it from the bar, as it does on the real system.
class SimStatusItem final : public platform::StatusItem {
public:
    SimStatusItem(World& world, MoxenProcess& process, double length);
    ~SimStatusItem() override;

    void setLength(double length) override;
    double length() const override { return m_length; }
    void setAutosaveName(const QString& name) override;
    QString autosaveName() const override;
    platform::StatusBarButton* button() override { return &m_button; }
    // Once set, the menu takes precedence over the button's action for both real and programmatic
    // clicks; a null menu brings the action back.
    void setMenu(std::shared_ptr<platform::Menu> menu) override { m_menu = std::move(menu); }

    ItemId id() const { return m_id; }
    bool isInBar() const { return m_id != 0; }
    SimItemWindow* window() { return &m_window; }
    WindowNumber windowNumber() const;
    std::optional<platform::ServerRect> serverFrame() const;
    std::optional<platform::AppKitRect> appKitFrame() const;

    // From the world: a mouse event that reached the item's button (after the local monitors).
    void handleMouse(const platform::AppEvent& event);
    // Opens the menu if there is one, otherwise runs the action without checking the mask.
    void performClick();
    void hoverEntered() { m_button.entered(); }
    void hoverExited() { m_button.exited(); }
    // The item left the bar (removed, or its process terminated); the world's lock is held.
    void detachFromWorld();
    // Goes through the world; the entry in the status bar's map is erased by detachFromWorld, not
    // here.
    void removeFromBar();
    void publishLook();

private:
    void popUpMenu();

    // Guarded pointers, because a caller may hold the item longer than the world or the process
    // lives; they are tested before use.
    QPointer<World> m_world;
    QPointer<MoxenProcess> m_process;
    ItemId m_id = 0;
    double m_length = 0;
    QString m_autosaveName;
    std::shared_ptr<platform::Menu> m_menu;
    SimStatusBarButton m_button;
    SimItemWindow m_window;
};

// The system status bar as Moxen's process sees it. Main thread.
class SimStatusBar final : public platform::StatusBar {
public:
    SimStatusBar(World& world, MoxenProcess& process);

    std::shared_ptr<platform::StatusItem> statusItemWithLength(double length) override;
    void removeStatusItem(const std::shared_ptr<platform::StatusItem>& item) override;
    double thickness() const override;

    // Null when the id is unknown, including after the item has been forgotten.
    SimStatusItem* itemObject(ItemId id) const;
    platform::Window* windowOfItem(ItemId id) const;
    void track(SimStatusItem* item);
    void forget(ItemId id);

private:
    World& m_world;
    MoxenProcess& m_process;
    // Not owning: an item adds itself on construction and must be forgotten before it is
    // destroyed, or the pointer dangles.
    std::map<ItemId, SimStatusItem*> m_items;
};

} // namespace moxen::sim
