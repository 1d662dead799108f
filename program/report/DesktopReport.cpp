/*
 * Writes the desktop's state to a file as one line of JSON once its frames settle. Each swapped
 * frame restarts a single-shot timer, whose timeout calls write(); that takes a script snapshot,
 * adds the screen mapping and the side strip's controls, and replaces the file. The last bytes
 * written are kept, so frames that alter nothing in the report leave the file alone. write() can
 * also be called directly, to learn why it failed.
 */
#include "program/report/DesktopReport.h"

#include "sim/desktop/DesktopModel.h"
#include "sim/desktop/DesktopWindow.h"
#include "sim/script/Snapshot.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickView>
#include <QSaveFile>
#include <functional>

namespace moxen {

namespace {

// The frames of one change come close together; one snapshot after the last of them is enough.
constexpr int settleMs = 50;

} // namespace

DesktopReport::DesktopReport(QString path, sim::World& world, const sim::MoxenHost& host,
                             sim::DesktopModel& desktop, sim::DesktopWindow& window)
    : m_path(std::move(path))
    , m_world(world)
    , m_host(host)
    , m_desktop(desktop)
    , m_window(window) {
    // Every start() begins the wait anew: frames at 0, 20 and 40 ms give one write at about 90 ms,
    // and frames closer together than the interval keep postponing it.
    m_pending.setSingleShot(true);
    m_pending.setInterval(settleMs);
    connect(&m_pending, &QTimer::timeout, this, [this] { write(); });
    // Emitted by the render thread; queued to this object's thread.
    connect(&m_window.view(), &QQuickWindow::frameSwapped, this, [this] { m_pending.start(); });
}

bool DesktopReport::write(QString* error) {
    QJsonObject snapshot =
        sim::makeSnapshot(QStringLiteral("desktop"), m_world, m_host, m_desktop.contents());
    // Left in, a differing time alone would defeat the comparison with the last written bytes.
    snapshot.remove(QStringLiteral("time"));
    if (const QQuickItem* surface = m_window.find(QStringLiteral("surface"))) {
        const double ratio = m_window.view().devicePixelRatio();
        const QPointF topLeft = surface->mapToGlobal(QPointF(0, 0)) * ratio;
        // Measured across 100 surface units, so it includes both the view's scaling and the pixel
        // ratio: 100 units spanning 75 logical pixels at ratio 2 give 150 / 100 = 1.5.
        const double scale = (surface->mapToGlobal(QPointF(100, 0)) * ratio - topLeft).x() / 100;
        // The surface's corner shows the point (desktopX, desktopY), so the offset is moved back
        // to point zero. With the corner at pixel 300, desktopX 40 and scale 1.5, x is 240, and
        // point 40 maps to 240 + 60 = 300 again.
        snapshot.insert(QStringLiteral("desktop"),
                        QJsonObject{
                            {QStringLiteral("x"), topLeft.x() - m_desktop.desktopX() * scale},
                            {QStringLiteral("y"), topLeft.y() - m_desktop.desktopY() * scale},
                            {QStringLiteral("scale"), scale},
                        });
    }
    if (QQuickItem* strip = m_window.find(QStringLiteral("sideStrip"))) {
        // The strip's named controls in screen pixels, and what it says about recording.
        QJsonArray controls;
        const double ratio = m_window.view().devicePixelRatio();
        // Walks depth first, a parent before its children. A hidden item ends its whole branch,
        // while an unnamed one is skipped but its children are still visited.
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            if (!item->isVisible())
                return;
            if (!item->objectName().isEmpty() && item != strip) {
                const QPointF topLeft = item->mapToGlobal(QPointF(0, 0)) * ratio;
                controls.append(QJsonObject{
                    {QStringLiteral("name"), item->objectName()},
                    {QStringLiteral("text"), item->property("text").toString()},
                    {QStringLiteral("enabled"), item->isEnabled()},
                    {QStringLiteral("frame"),
                     QJsonObject{{QStringLiteral("x"), topLeft.x()},
                                 {QStringLiteral("y"), topLeft.y()},
                                 {QStringLiteral("width"), item->width() * ratio},
                                 {QStringLiteral("height"), item->height() * ratio}}},
                });
            }
            for (QQuickItem* child : item->childItems())
                visit(child);
        };
        visit(strip);
        snapshot.insert(QStringLiteral("strip"),
                        QJsonObject{{QStringLiteral("recording"), m_desktop.recording()},
                                    {QStringLiteral("recordingLine"), m_desktop.recordingLine()},
                                    {QStringLiteral("controls"), controls}});
    }
    const QByteArray bytes = QJsonDocument(snapshot).toJson(QJsonDocument::Compact) + '\n';
    if (bytes == m_written)
        return true;
    // Replaced whole, so that a reader never sees half a snapshot.
    QSaveFile file(m_path);
    // The checks stop at the first failure, so a short write is never committed and the previous
    // file stays in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // The folder is checked first, since a missing one would otherwise be reported as a lack
        // of permission.
        if (error)
            *error = !QFileInfo(m_path).absoluteDir().exists() ? QStringLiteral("所在的文件夹不存在")
                     : file.error() == QFileDevice::WriteError
                         ? QStringLiteral("写入内容时出错（磁盘可能已满）")
                         : QStringLiteral("无法写入（没有权限？）");
        return false;
    }
    // Remembered only after the commit, so a failed write is tried again at the next timeout even
    // if the content is the same.
    m_written = bytes;
    return true;
}

} // namespace moxen
