/*
 * Keeps one window's content lent to this item while it has a host and a nonzero window number,
 * handing the old loan back before either changes and passing size changes on to the content.
 */
#include "sim/desktop/WindowContentSlot.h"

#include "sim/desktop/WindowContentHost.h"

namespace moxen::sim {

WindowContentSlot::WindowContentSlot(QQuickItem* parent)
    : QQuickItem(parent) {}

WindowContentSlot::~WindowContentSlot() {
    giveBack();
}

void WindowContentSlot::setHost(WindowContentHost* host) {
    if (host == m_host)
        return;
    // giveBack reads m_host, so the old host must be told before the pointer is replaced.
    giveBack();
    disconnect(m_changes);
    m_host = host;
    if (m_host)
        m_changes = connect(m_host, &WindowContentHost::contentChanged, this, [this](quint32 window) {
            if (int(window) == m_window)
                borrow();
        });
    borrow();
    emit hostChanged();
}

void WindowContentSlot::setWindow(int window) {
    if (window == m_window)
        return;
    giveBack();
    m_window = window;
    borrow();
    emit windowChanged();
}

void WindowContentSlot::borrow() {
    if (m_host && m_window != 0)
        m_host->lend(WindowNumber(m_window), this);
}

void WindowContentSlot::giveBack() {
    if (m_host && m_window != 0)
        m_host->giveBack(WindowNumber(m_window), this);
}

void WindowContentSlot::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The content is resized only while this slot is its parent item; another item may hold it.
    if (m_host && m_window != 0)
        if (QQuickItem* content = m_host->content(WindowNumber(m_window));
            content && content->parentItem() == this)
            content->setSize(newGeometry.size());
}

} // namespace moxen::sim
