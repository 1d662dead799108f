#pragma once

#include "sim/ContentInput.h"
#include "sim/desktop/UiElements.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>
#include <map>
#include <memory>

class QQuickItem;
class QQuickWindow;

namespace moxen::sim {

class World;
class WindowContentSlot;

// Hosts the interface content of Moxen's windows: one live instance of each window's QML, made when
// the window gets content and kept until the window or its process goes. Headless, the content lives in
// a window of its own that is never shown; the desktop view borrows it into its drawing of the window
// (WindowContentSlot). Either way the pointer and key events the world routes to a window reach its
// content as the toolkit's own input events, at the point the world gives, so the content's handlers
// run as for a user's hand. Main thread.
class WindowContentHost : public QObject, public ContentInput {
    Q_OBJECT
public:
    explicit WindowContentHost(World& world, QObject* parent = nullptr);
    ~WindowContentHost() override;

    // The engine that makes the content; the desktop view uses it too.
    QQmlEngine& engine() { return m_engine; }

    // The content of one of Moxen's windows; null while it has none.
    QQuickItem* content(WindowNumber window) const;
    // Why the window's content could not be made; empty when it was.
    QString errors(WindowNumber window) const;

    // One of Moxen's visible windows and its visible elements, frames in window-server space.
    struct Window {
        WindowNumber number = 0;
        QString title;
        platform::ServerRect frame;
        bool key = false;
        QList<UiElement> elements;
        QString error; // why its content could not be made
    };
    // Front to back.
    QList<Window> visibleWindows();

    // True while the host hands an event to content (the desktop view lets those through untouched).
    bool isDelivering() const { return m_delivering > 0; }

    // The desktop view shows a window's content in slot, until it gives it back.
    void lend(WindowNumber window, WindowContentSlot* slot);
    void giveBack(WindowNumber window, WindowContentSlot* slot);

    void pointer(MoxenProcess& process, WindowNumber window, platform::ServerRect frame,
                 platform::MouseEventType type, platform::ServerPoint at, quint32 buttons,
                 quint64 modifiers) override;
    void key(MoxenProcess& process, WindowNumber window, const platform::AppEvent& event) override;

    // Brings the contents in line with Moxen's windows; runs on every change of the world.
    void sync();

signals:
    // A window's content was made or thrown away: a slot showing it takes the new one.
    void contentChanged(quint32 window);

private:
    struct Entry {
        QPointer<MoxenProcess> process;
        QUrl source;
        QPointer<QObject> model;
        std::unique_ptr<QQuickWindow> backing; // where the content lives while no slot shows it
        QPointer<QQuickItem> item;
        QPointer<WindowContentSlot> slot;
        QString errors;
    };
    void make(WindowNumber number, Entry& entry, const QSizeF& size);
    void performResponderAction(const QString& action);
    void discard(Entry& entry);
    void send(QQuickWindow* window, QEvent* event);
    quint64 nextTimestamp();

    // The last press, so that a second one soon after at the same place is a double click.
    struct Press {
        WindowNumber window = 0;
        Qt::MouseButton button = Qt::NoButton;
        QPointF at;
        quint64 time = 0;
    };

    World& m_world;
    QQmlEngine m_engine;
    Press m_lastPress;
    std::map<WindowNumber, Entry> m_entries;
    int m_delivering = 0;
    QList<QPointer<QQuickItem>> m_discarded;
    quint64 m_timestamp = 0;
};

} // namespace moxen::sim
