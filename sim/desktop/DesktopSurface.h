#pragma once

#include <QPointer>
#include <QQuickItem>

namespace moxen::sim {

class DesktopModel;

// The simulated screen area of the desktop view. Its own coordinates are the desktop's points (the view
// scales it to fit), so a real mouse event inside it becomes a simulated one at the same place: every
// press, release and move of the real mouse over it, and every key press in its window, enters the
// world's event stream as the user's input. Presses and keys the world takes go no further in the view:
// the content of Moxen's windows gets them from the world, as the world routes them. Presses on the view's
// drawing of System Settings (an application the world does not model as windows) stay with the view, which
// answers them with the world's typed calls.
class DesktopSurface : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(moxen::sim::DesktopModel* desktop READ desktop WRITE setDesktop NOTIFY desktopChanged)
public:
    explicit DesktopSurface(QQuickItem* parent = nullptr);
    ~DesktopSurface() override;

    DesktopModel* desktop() const { return m_desktop; }
    void setDesktop(DesktopModel* desktop);

signals:
    void desktopChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow(QQuickWindow* window);
    bool handleMouse(QEvent* event);
    bool handleKey(QEvent* event);

    QPointer<DesktopModel> m_desktop;
    QPointer<QQuickWindow> m_window;
    Qt::MouseButtons m_forwardedButtons; // presses that went to the world and await their release
};

} // namespace moxen::sim
