#include "sim/desktop/WindowContentHost.h"

#include "sim/MoxenProcess.h"
#include "sim/SimWindows.h"
#include "sim/World.h"
#include "sim/desktop/Keyboard.h"
#include "sim/desktop/WindowContentSlot.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <algorithm>
#include <set>
#include <utility>

namespace moxen::sim {

namespace {

using platform::MouseEventType;

Qt::MouseButtons qtButtons(quint32 pressed) {
    Qt::MouseButtons buttons;
    if (pressed & 1u)
        buttons |= Qt::LeftButton;
    if (pressed & 2u)
        buttons |= Qt::RightButton;
    return buttons;
}

// Layouts, positioners and views place their children when the scene is polished before a frame; a
// window that is never shown has no frames, and a desktop on the virtual clock draws only for pictures,
// so the content is polished before anyone reads or touches it.
void polishTree(QQuickItem* item) {
    const auto children = item->childItems();
    for (QQuickItem* child : children)
        polishTree(child);
    item->ensurePolished();
}

void polish(QQuickItem* content) {
    for (int pass = 0; pass < 3; ++pass) {
        polishTree(content);
        for (QQuickItem* popup : popupsOf(content))
            polishTree(popup);
    }
}

} // namespace

WindowContentHost::WindowContentHost(World& world, QObject* parent)
    : QObject(parent)
    , m_world(world) {
    // Moxen's windows host views of QML modules compiled into the program.
    m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_world.setContentInput(this);
    connect(&m_world, &World::changed, this, &WindowContentHost::sync);
    sync();
}

WindowContentHost::~WindowContentHost() {
    if (m_world.contentInput() == this)
        m_world.setContentInput(nullptr);
    for (auto& [number, entry] : m_entries)
        discard(entry);
    qDeleteAll(std::exchange(m_discarded, {}));
}

QQuickItem* WindowContentHost::content(WindowNumber window) const {
    const auto it = m_entries.find(window);
    return it == m_entries.end() ? nullptr : it->second.item.data();
}

QString WindowContentHost::errors(WindowNumber window) const {
    const auto it = m_entries.find(window);
    return it == m_entries.end() ? QString() : it->second.errors;
}

void WindowContentHost::sync() {
    std::set<WindowNumber> seen;
    for (MoxenProcess* process : m_world.moxenProcesses()) {
        connect(process, &MoxenProcess::responderAction, this, &WindowContentHost::performResponderAction,
                Qt::UniqueConnection);
        for (const auto& window : process->windows()) {
            if (window.content.source.isEmpty() || !window.content.model)
                continue;
            seen.insert(window.number);
            Entry& entry = m_entries[window.number];
            const QSizeF size(window.frame.width, window.frame.height);
            const bool same = entry.process == process && entry.source == window.content.source &&
                              entry.model == window.content.model;
            if (!same) {
                discard(entry);
                entry.process = process;
                entry.source = window.content.source;
                entry.model = window.content.model;
                make(window.number, entry, size);
            } else if (entry.item && !entry.slot) {
                entry.backing->resize(size.toSize());
                entry.item->setSize(size);
            }
        }
    }
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (seen.count(it->first)) {
            ++it;
            continue;
        }
        const WindowNumber number = it->first;
        discard(it->second);
        it = m_entries.erase(it);
        emit contentChanged(number);
    }
}

void WindowContentHost::performResponderAction(const QString& action) {
    // The edit menu's commands go to what has the focus in the key window, as to a Mac's first
    // responder: "selectAll:" calls the focused field's selectAll(). What cannot do it ignores it.
    const auto* process = qobject_cast<MoxenProcess*>(sender());
    const SimWindow* keyWindow = process ? process->windowFactory().keyWindow() : nullptr;
    QQuickItem* item = keyWindow ? content(keyWindow->windowNumber()) : nullptr;
    QQuickItem* focused = item && item->window() ? item->window()->activeFocusItem() : nullptr;
    if (!focused || !(focused == item || item->isAncestorOf(focused)))
        return;
    QByteArray method = action.toLatin1();
    if (method.endsWith(':'))
        method.chop(1);
    if (focused->metaObject()->indexOfMethod(method + "()") >= 0)
        QMetaObject::invokeMethod(focused, method.constData());
}

void WindowContentHost::make(WindowNumber number, Entry& entry, const QSizeF& size) {
    QQmlComponent component(&m_engine, entry.source);
    QObject* object = component.isReady()
                          ? component.createWithInitialProperties(
                                {{QStringLiteral("model"), QVariant::fromValue(entry.model.data())}})
                          : nullptr;
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        delete object;
        entry.errors = component.isLoading() ? QStringLiteral("%1 只能异步加载").arg(entry.source.toString())
                                             : component.errorString().trimmed();
        qWarning("moxen：窗口 %u 的内容无法建立：%s", number, qPrintable(entry.errors));
        emit contentChanged(number);
        return;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    entry.errors.clear();
    if (!entry.backing)
        entry.backing = std::make_unique<QQuickWindow>();
    entry.backing->resize(size.toSize());
    item->setParentItem(entry.backing->contentItem());
    item->setSize(size);
    entry.item = item;
    emit contentChanged(number);
}

void WindowContentHost::discard(Entry& entry) {
    QQuickItem* item = entry.item;
    entry.item = nullptr;
    entry.errors.clear();
    if (!item)
        return;
    item->setVisible(false);
    item->setParentItem(nullptr);
    // Content may be thrown away from inside one of its own handlers (a click that ends the process):
    // then it goes once the event has been handled.
    if (m_delivering > 0)
        m_discarded.append(item);
    else
        delete item;
}

void WindowContentHost::lend(WindowNumber window, WindowContentSlot* slot) {
    const auto it = m_entries.find(window);
    if (it == m_entries.end() || !it->second.item)
        return;
    Entry& entry = it->second;
    entry.slot = slot;
    entry.item->setParentItem(slot);
    entry.item->setPosition({0, 0});
    entry.item->setSize(slot->size());
}

void WindowContentHost::giveBack(WindowNumber window, WindowContentSlot* slot) {
    const auto it = m_entries.find(window);
    if (it == m_entries.end() || it->second.slot != slot)
        return;
    Entry& entry = it->second;
    entry.slot = nullptr;
    if (entry.item && entry.backing) {
        entry.item->setParentItem(entry.backing->contentItem());
        entry.item->setSize(entry.backing->size());
    }
}

QList<WindowContentHost::Window> WindowContentHost::visibleWindows() {
    QList<Window> out;
    const auto processes = m_world.moxenProcesses();
    for (const auto& server : m_world.windows()) {
        if (server.kind != WindowKind::moxen || !server.onscreen)
            continue;
        Window window;
        window.number = server.number;
        window.frame = server.frame;
        for (MoxenProcess* process : processes) {
            if (process->pid() != server.owner)
                continue;
            if (const SimWindow* simWindow = process->windowFactory().windowWithNumber(server.number)) {
                window.title = simWindow->title();
                window.key = process->windowFactory().keyWindow() == simWindow;
            }
        }
        window.error = errors(server.number);
        if (QQuickItem* item = content(server.number)) {
            polish(item);
            window.elements = readUiElements(item);
            for (auto& element : window.elements)
                element.frame.translate(server.frame.x, server.frame.y);
        }
        out.append(window);
    }
    return out;
}

quint64 WindowContentHost::nextTimestamp() {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(m_world.scheduler().now()).count();
    m_timestamp = std::max(m_timestamp + 1, quint64(now));
    return m_timestamp;
}

void WindowContentHost::send(QQuickWindow* window, QEvent* event) {
    ++m_delivering;
    QCoreApplication::sendEvent(window, event);
    if (--m_delivering == 0)
        qDeleteAll(std::exchange(m_discarded, {}));
}

void WindowContentHost::pointer(MoxenProcess& process, WindowNumber number, platform::ServerRect frame,
                                MouseEventType type, platform::ServerPoint at, quint32 buttons,
                                quint64 modifiers) {
    Q_UNUSED(process);
    QQuickItem* item = content(number);
    QQuickWindow* window = item ? item->window() : nullptr;
    if (!window)
        return;
    // Moves are many and only hover follows them; a press must land on the layout as it stands.
    if (type != MouseEventType::mouseMoved && type != MouseEventType::leftMouseDragged)
        polish(item);
    QEvent::Type qtType = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    switch (type) {
    case MouseEventType::leftMouseDown:
        qtType = QEvent::MouseButtonPress;
        button = Qt::LeftButton;
        break;
    case MouseEventType::leftMouseUp:
        qtType = QEvent::MouseButtonRelease;
        button = Qt::LeftButton;
        break;
    case MouseEventType::rightMouseDown:
        qtType = QEvent::MouseButtonPress;
        button = Qt::RightButton;
        break;
    case MouseEventType::rightMouseUp:
        qtType = QEvent::MouseButtonRelease;
        button = Qt::RightButton;
        break;
    case MouseEventType::mouseMoved:
    case MouseEventType::leftMouseDragged:
        break;
    }
    const QPointF scene = item->mapToScene(QPointF(at.x - frame.x, at.y - frame.y));
    QMouseEvent event(qtType, scene, scene, window->mapToGlobal(scene), button, qtButtons(buttons),
                      qtModifiers(modifiers));
    event.setTimestamp(nextTimestamp());
    send(window, &event);

    // The toolkit makes double clicks from a device's presses; these come from the world, so the
    // second press soon after at the same place is followed by one here, as the toolkit would.
    if (qtType != QEvent::MouseButtonPress)
        return;
    const QStyleHints* hints = QGuiApplication::styleHints();
    const bool twice = m_lastPress.window == number && m_lastPress.button == button &&
                       event.timestamp() - m_lastPress.time <= quint64(hints->mouseDoubleClickInterval()) &&
                       (scene - m_lastPress.at).manhattanLength() <= hints->mouseDoubleClickDistance();
    m_lastPress = twice ? Press{} : Press{number, button, scene, event.timestamp()};
    if (twice) {
        QMouseEvent doubled(QEvent::MouseButtonDblClick, scene, scene, window->mapToGlobal(scene), button,
                            qtButtons(buttons), qtModifiers(modifiers));
        doubled.setTimestamp(event.timestamp());
        send(window, &doubled);
    }
}

namespace {

bool holds(QQuickItem* content, QQuickItem* item) {
    if (item == content || content->isAncestorOf(item))
        return true;
    const auto popups = popupsOf(content);
    return std::any_of(popups.begin(), popups.end(),
                       [item](QQuickItem* popup) { return item == popup || popup->isAncestorOf(item); });
}

// After a Tab: brings the focus back into content when the toolkit's chain carried it out.
void keepFocusInside(QQuickItem* content, QQuickItem* before, bool backward) {
    // Lent into the desktop's view, the content shares a window with the desktop's own controls, and the
    // toolkit's Tab chain runs through all of them; a Mac window's key-view loop stays inside the window.
    QQuickItem* now = content->window()->activeFocusItem();
    if (now && holds(content, now))
        return;
    QQuickItem* start = now ? now : content;
    QQuickItem* next = start;
    // The chain wraps around the whole window; a bound keeps a content with nothing to focus from looping.
    for (int step = 0; step < 4096; ++step) {
        next = next->nextItemInFocusChain(!backward);
        if (!next || next == start)
            break;
        if (holds(content, next)) {
            next->forceActiveFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return;
        }
    }
    // Nothing in the content takes the focus: leave it where it was.
    if (before && before != now)
        before->forceActiveFocus(Qt::OtherFocusReason);
}

} // namespace

void WindowContentHost::key(MoxenProcess& process, WindowNumber number, const platform::AppEvent& e) {
    Q_UNUSED(process);
    QQuickItem* item = content(number);
    QQuickWindow* window = item ? item->window() : nullptr;
    if (!window)
        return;
    polish(item);
    const Qt::KeyboardModifiers modifiers = qtModifiers(e.modifierFlags);
    // With ⌘ or control held a key types nothing; it is a command.
    const bool command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    int key = qtKey(e.keyCode);
    const QString text = command ? QString() : e.charactersIgnoringModifiers;
    if (key == Qt::Key_unknown && text.size() == 1 && text.at(0).isLetter() && text.at(0).unicode() < 128)
        key = Qt::Key_A + (text.at(0).toUpper().unicode() - 'A');
    QString typed = text;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        typed = QStringLiteral("\r");
    QKeyEvent press(QEvent::KeyPress, key, modifiers, typed);
    press.setTimestamp(nextTimestamp());
    QQuickItem* focusBefore = window->activeFocusItem();
    send(window, &press);
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
        !(modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        keepFocusInside(item, focusBefore, key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier));
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, typed);
    release.setTimestamp(nextTimestamp());
    send(window, &release);
}

} // namespace moxen::sim
