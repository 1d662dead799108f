#pragma once

#include "platform/Events.h"
#include "platform/Geometry.h"
#include "platform/Menus.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace moxen::platform {

// A system symbol image by name ("chevron.down", "line.diagonal", "ellipsis", ...).
struct SymbolImage {
    QString name;
    QString accessibilityDescription;
    bool operator==(const SymbolImage&) const = default;
};

// The button of a status item. Main thread.
class StatusBarButton {
public:
    virtual ~StatusBarButton() = default;

    virtual void setIdentifier(const QString& identifier) = 0;
    virtual QString identifier() const = 0;
    virtual void setAccessibilityIdentifier(const QString& identifier) = 0;
    virtual void setAccessibilityLabel(const QString& label) = 0;
    virtual void setToolTip(const QString& toolTip) = 0;
    virtual void setImage(const std::optional<SymbolImage>& image) = 0;
    virtual std::optional<SymbolImage> image() const = 0;
    // The target-action pair; the handler gets the event that triggered it.
    virtual void setAction(std::function<void(const AppEvent&)> action) = 0;
    // eventmask bits the action is sent on; the default is left mouse-up only.
    virtual void sendActionOn(quint64 mask) = 0;
    virtual void performClick() = 0;
    // Entered and exited handlers of a tracking area over the whole button.
    virtual void setHoverHandlers(std::function<void()> entered, std::function<void()> exited) = 0;
    // The frame of the window that holds the button, in AppKit space; nothing when it has none.
    virtual std::optional<AppKitRect> windowFrame() const = 0;
};

class StatusItem {
public:
    virtual ~StatusItem() = default;

    virtual void setLength(double length) = 0;
    virtual double length() const = 0;
    // The bar remembers the place under "NSStatusItem Preferred Position <name>" and names the item's
    // window after it.
    virtual void setAutosaveName(const QString& name) = 0;
    virtual QString autosaveName() const = 0;
    // Nothing when the bar refused a button.
    virtual StatusBarButton* button() = 0;
    // A menu set on the item pops up when its button is clicked.
    virtual void setMenu(std::shared_ptr<Menu> menu) = 0;
};

// The system status bar. Main thread.
class StatusBar {
public:
    virtual ~StatusBar() = default;
    virtual std::shared_ptr<StatusItem> statusItemWithLength(double length) = 0;
    virtual void removeStatusItem(const std::shared_ptr<StatusItem>& item) = 0;
    // The menu bar's height.
    virtual double thickness() const = 0;
};

} // namespace moxen::platform
