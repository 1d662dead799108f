#pragma once

#include "sim/desktop/WindowContentHost.h"

#include <QPointer>
#include <QQuickItem>

namespace moxen::sim {

// Where the desktop view draws the content of one of Moxen's windows: it borrows the one live instance
// from the host while it exists, and gives it back when it goes, so the content keeps its state and
// its input path whether or not a desktop shows it.
class WindowContentSlot : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(moxen::sim::WindowContentHost* host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(int window READ window WRITE setWindow NOTIFY windowChanged)
public:
    explicit WindowContentSlot(QQuickItem* parent = nullptr);
    ~WindowContentSlot() override;

    WindowContentHost* host() const { return m_host; }
    void setHost(WindowContentHost* host);
    int window() const { return m_window; }
    void setWindow(int window);

signals:
    void hostChanged();
    void windowChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void borrow();
    void giveBack();

    QPointer<WindowContentHost> m_host;
    int m_window = 0;
    QMetaObject::Connection m_changes;
};

} // namespace moxen::sim
