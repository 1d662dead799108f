#pragma once

#include "platform/Windows.h"
#include "sim/SimTypes.h"

#include <QPointer>
#include <QRectF>
#include <map>
#include <optional>

namespace moxen::sim {

class World;
class MoxenProcess;

// One of Moxen's windows or panels: a window of the world's window server owned by Moxen's process.
// The desktop view draws it at its frame with its hosted content. Main thread.
class SimWindow final : public platform::Window {
public:
    SimWindow(World& world, MoxenProcess& process, const platform::WindowConfiguration& configuration);
    ~SimWindow() override;

    void setTitle(const QString& title) override;
    QString title() const override { return m_title; }
    void setTitleHidden(bool hidden) override { m_titleHidden = hidden; }
    void setTitlebarTransparent(bool transparent) override { m_titlebarTransparent = transparent; }
    void setReleasedWhenClosed(bool released) override { m_releasedWhenClosed = released; }
    void setMinSize(double width, double height) override;
    void setFrameAutosaveName(const QString& name) override;
    void center() override;
    void setContent(const platform::HostedView& view) override;
    platform::HostedView content() const override { return m_content; }
    void setWillClose(std::function<void()> handler) override { m_willClose = std::move(handler); }
    void setLevel(int level) override;
    void setFloatingPanel(bool floating) override { m_floating = floating; }
    void setCollectionBehavior(quint64 behavior) override { m_collectionBehavior = behavior; }
    void setHidesOnDeactivate(bool hides) override { m_hidesOnDeactivate = hides; }
    void setHasShadow(bool hasShadow) override;
    void setOpaque(bool opaque) override;
    void setBackgroundColor(const std::optional<QColor>& color) override;
    void setAppearance(platform::WindowAppearance appearance) override;
    void displayIfNeeded() override;

    void makeKeyAndOrderFront() override;
    void orderFrontRegardless() override;
    void orderOut() override;
    void close() override;
    bool isVisible() const override { return m_visible; }
    platform::AppKitRect frame() const override { return m_frame; }
    void setFrame(const platform::AppKitRect& frame, bool display) override;
    quint32 windowNumber() const override { return m_number; }

    int level() const { return m_configuration.level; }
    bool isPanel() const { return m_configuration.isPanel; }
    bool canBecomeKey() const { return m_configuration.canBecomeKey; }
    bool titleHidden() const { return m_titleHidden; }
    bool isFloatingPanel() const { return m_floating; }
    quint64 collectionBehavior() const { return m_collectionBehavior; }
    bool hidesOnDeactivate() const { return m_hidesOnDeactivate; }
    bool hasShadow() const { return m_hasShadow; }
    bool isOpaque() const { return m_opaque; }
    std::optional<QColor> backgroundColor() const { return m_background; }
    platform::WindowAppearance appearance() const { return m_appearance; }
    // How often it was drawn at once (displayIfNeeded, or a frame set with display) while visible.
    int immediateDisplays() const { return m_immediateDisplays; }
    // Where the close button sits, in the window's own coordinates (top-left origin): on titled,
    // closable windows only. The desktop view draws it there.
    std::optional<QRectF> closeButtonFrame() const;
    QSizeF minSize() const { return m_minSize; }
    // The user clicked it: it becomes the key window (and Moxen the active application).
    void becomeKey();
    // The process terminated; the world's lock is held.
    void detachFromWorld() { m_number = 0; }

private:
    void publish(bool orderedFront);
    void saveFrame();
    // A titled window ordered onto the screen keeps its title bar under the menu bar.
    void constrainToScreen();

    QPointer<World> m_world;
    QPointer<MoxenProcess> m_process;
    platform::WindowConfiguration m_configuration;
    WindowNumber m_number = 0;
    QString m_title;
    bool m_titleHidden = false;
    bool m_titlebarTransparent = false;
    bool m_releasedWhenClosed = true;
    QSizeF m_minSize;
    QString m_autosaveName;
    platform::HostedView m_content;
    std::function<void()> m_willClose;
    bool m_visible = false;
    platform::AppKitRect m_frame;
    bool m_floating = false;
    quint64 m_collectionBehavior = 0;
    // As on a Mac, panels hide when Moxen stops being active, other windows stay.
    bool m_hidesOnDeactivate = m_configuration.isPanel;
    // A new window's look on a Mac.
    bool m_hasShadow = true;
    bool m_opaque = true;
    std::optional<QColor> m_background;
    platform::WindowAppearance m_appearance = platform::WindowAppearance::inherited;
    int m_immediateDisplays = 0;
};

// Makes Moxen's windows and knows which one is key. Main thread.
class SimWindowFactory final : public platform::WindowFactory {
public:
    SimWindowFactory(World& world, MoxenProcess& process);

    std::shared_ptr<platform::Window> makeWindow(const platform::WindowConfiguration& configuration) override;

    SimWindow* windowWithNumber(WindowNumber number) const;
    SimWindow* keyWindow() const { return m_key; }
    QList<SimWindow*> windows() const;
    void setKeyWindow(SimWindow* window) { m_key = window; }
    void track(SimWindow* window);
    void forget(SimWindow* window);
    // Moxen stopped being the active application.
    void applicationDeactivated();

private:
    World& m_world;
    MoxenProcess& m_process;
    std::map<WindowNumber, SimWindow*> m_windows;
    SimWindow* m_key = nullptr;
};

} // namespace moxen::sim
