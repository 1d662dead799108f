#pragma once

#include "platform/Geometry.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace moxen::platform {

namespace windowstyle {
constexpr quint64 titled = 1 << 0;
constexpr quint64 closable = 1 << 1;
constexpr quint64 miniaturizable = 1 << 2;
constexpr quint64 resizable = 1 << 3;
constexpr quint64 nonactivatingPanel = 1 << 7;
constexpr quint64 fullSizeContentView = 1 << 15;
} // namespace windowstyle

namespace windowcollection {
constexpr quint64 canJoinAllSpaces = 1 << 0;
constexpr quint64 transient = 1 << 3;
constexpr quint64 fullScreenAuxiliary = 1 << 8;
} // namespace windowcollection

// The look a window is drawn in; inherited follows the application, which follows the system's choice.
enum class WindowAppearance : int { inherited = 0, aqua = 1, darkAqua = 2 };

struct WindowConfiguration {
    AppKitRect contentRect;
    quint64 styleMask = 0;
    bool deferred = false;
    bool isPanel = false;
    bool canBecomeKey = true;
    int level = 0; // window level; 0 normal
};

// The interface content a window hosts: a QML component with the model it observes.
struct HostedView {
    QUrl source;
    QObject* model = nullptr;
};

// One of Moxen's own windows or panels. Main thread.
class Window {
public:
    virtual ~Window() = default;

    virtual void setTitle(const QString& title) = 0;
    virtual QString title() const = 0;
    virtual void setTitleHidden(bool hidden) = 0;
    virtual void setTitlebarTransparent(bool transparent) = 0;
    virtual void setReleasedWhenClosed(bool released) = 0;
    virtual void setMinSize(double width, double height) = 0;
    // Restores a frame remembered under name, and remembers later frames under it.
    virtual void setFrameAutosaveName(const QString& name) = 0;
    virtual void center() = 0;
    virtual void setContent(const HostedView& view) = 0;
    virtual HostedView content() const = 0;
    virtual void setWillClose(std::function<void()> handler) = 0;
    virtual void setLevel(int level) = 0;
    // A floating panel stays above ordinary windows.
    virtual void setFloatingPanel(bool floating) = 0;
    // windowcollection bits: which spaces the window is shown on.
    virtual void setCollectionBehavior(quint64 behavior) = 0;
    // Panels hide when their application stops being active unless told otherwise.
    virtual void setHidesOnDeactivate(bool hides) = 0;
    // How the window server draws the window. A new window has a shadow, is opaque, is filled with the
    // system's window background and inherits its appearance; a window that is not opaque, with a clear
    // background, shows only what its content draws.
    virtual void setHasShadow(bool hasShadow) = 0;
    virtual void setOpaque(bool opaque) = 0;
    // Nothing: the system's window background colour, which follows the appearance.
    virtual void setBackgroundColor(const std::optional<QColor>& color) = 0;
    virtual void setAppearance(WindowAppearance appearance) = 0;
    // Draws what is pending now instead of at the end of the event loop's turn.
    virtual void displayIfNeeded() = 0;

    virtual void makeKeyAndOrderFront() = 0;
    virtual void orderFrontRegardless() = 0;
    virtual void orderOut() = 0;
    virtual void close() = 0;
    virtual bool isVisible() const = 0;
    virtual AppKitRect frame() const = 0;
    virtual void setFrame(const AppKitRect& frame, bool display) = 0;
    virtual quint32 windowNumber() const = 0;
};

class WindowFactory {
public:
    virtual ~WindowFactory() = default;
    virtual std::shared_ptr<Window> makeWindow(const WindowConfiguration& configuration) = 0;
};

} // namespace moxen::platform
