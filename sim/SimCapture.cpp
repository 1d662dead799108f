/*
 * Answers screen-capture requests from the state of the simulated world. Both coroutines record
 * the request, wait for the world's capture latency and only then look at faults, permission and
 * windows, so a change during the wait decides the outcome. Failures come back as a SystemError
 * with a fixed text. Status items are drawn through renderGlyph, while other windows become a
 * plain filled image.
 */
#include "sim/SimCapture.h"

#include "sim/Glyph.h"
#include "sim/MoxenProcess.h"
#include "sim/World.h"

#include <QPainter>

namespace moxen::sim {

using platform::Result;
using platform::SystemError;

namespace {
// contentFailed is the text for failures in shareableContent; the other four belong to
// captureWindow.
const QString noPermission = QStringLiteral("用户拒绝了屏幕录制权限。");
const QString noWindow = QStringLiteral("找不到要捕捉的窗口。");
const QString notOnScreen = QStringLiteral("窗口不在屏幕上，无法捕捉。");
const QString captureFailed = QStringLiteral("窗口捕捉失败。");
const QString contentFailed = QStringLiteral("无法获取可共享的内容。");
} // namespace

SimCapture::SimCapture(World& world, MoxenProcess& process)
    : m_world(world)
    , m_process(process) {}

bool SimCapture::preflightAccess() const {
    return m_world.permission(Permission::screenRecording);
}

void SimCapture::requestAccess() {
    if (!m_world.permission(Permission::screenRecording))
        m_world.requestPermissionPrompt(Permission::screenRecording);
}

platform::Task<Result<platform::ShareableContent>> SimCapture::shareableContent(bool excludingDesktopWindows,
                                                                                bool onScreenWindowsOnly) {
    Q_UNUSED(excludingDesktopWindows); // the world has no desktop windows
    CaptureRequest request;
    request.kind = CaptureRequest::Kind::shareableContent;
    request.sender = m_process.pid();
    request.onScreenWindowsOnly = onScreenWindowsOnly;
    // Recorded before the wait, so a request that fails later is on record too.
    m_world.recordCapture(request);
    // The world can be gone when the coroutine resumes, and m_world would then dangle. The token
    // must be checked after the wait and before anything of the world is touched.
    const std::weak_ptr<bool> alive = m_world.aliveToken();
    co_await platform::sleep(m_world.scheduler(), m_world.captureLatency());
    if (!alive.lock())
        co_return SystemError{contentFailed};
    if (m_world.worldFaults().shareableContentFails)
        co_return SystemError{contentFailed};
    // This fault hits only listings limited to on-screen windows; asking for the full list still
    // works.
    if (onScreenWindowsOnly && m_world.worldFaults().onScreenContentFails)
        co_return SystemError{contentFailed};
    // Without the permission only the process's own windows are shareable.
    const bool granted = m_world.permission(Permission::screenRecording);
    platform::ShareableContent content;
    for (const auto& w : m_world.windows()) {
        if (onScreenWindowsOnly && !w.onscreen)
            continue;
        if (!granted && w.owner != m_process.pid())
            continue;
        platform::ShareableWindow sw;
        sw.windowID = w.number;
        sw.frame = w.frame;
        sw.ownerPID = w.owner;
        sw.title = w.name;
        sw.onScreen = w.onscreen;
        content.windows.append(sw);
    }
    co_return content;
}

platform::Task<Result<QImage>>
SimCapture::captureWindow(const platform::ShareableWindow& window,
                          const platform::CaptureConfiguration& configuration) {
    const std::weak_ptr<bool> alive = m_world.aliveToken();
    // window and configuration are references that may no longer be valid after the wait, so what
    // is needed from them is copied first.
    const auto windowID = window.windowID;
    const QSize size(configuration.width, configuration.height);
    CaptureRequest request;
    request.kind = CaptureRequest::Kind::window;
    request.sender = m_process.pid();
    request.window = windowID;
    request.width = configuration.width;
    request.height = configuration.height;
    m_world.recordCapture(request);
    co_await platform::sleep(m_world.scheduler(), m_world.captureLatency());
    if (!alive.lock())
        co_return SystemError{captureFailed};
    // Covers a width or height of zero or less. Checked after the wait, so this failure takes as
    // long as the others.
    if (size.isEmpty())
        co_return SystemError{captureFailed};
    std::optional<WindowState> found;
    for (const auto& w : m_world.windows())
        if (w.number == windowID)
            found = w;
    if (!found)
        co_return SystemError{noWindow};
    // The order of the checks decides the error: a missing window comes before a missing
    // permission, and that before being off screen. Another process's hidden window therefore
    // reports noPermission when access is not granted.
    if (!m_world.permission(Permission::screenRecording) && found->owner != m_process.pid())
        co_return SystemError{noPermission};
    // A window that is not on screen at the moment of the capture has nothing drawn to capture.
    if (!found->onscreen)
        co_return SystemError{notOnScreen};
    if (found->kind == WindowKind::statusItem) {
        const auto item = m_world.item(found->item);
        if (!item)
            co_return SystemError{noWindow};
        // Faults are tried from the most severe down: with captureFails and captureBlank both set,
        // the capture fails.
        if (item->faults.captureFails)
            co_return SystemError{captureFailed};
        // A window caught before it has drawn, or in the middle of drawing: a picture, but a wrong one.
        if (item->faults.captureBlank) {
            QImage blank(size, QImage::Format_ARGB32_Premultiplied);
            blank.fill(Qt::transparent);
            co_return blank;
        }
        QImage picture = renderGlyph(item->glyph, size);
        if (item->faults.captureHalfDrawn) {
            QPainter painter(&picture);
            // Clear mode erases what is there; painting a transparent colour in the default mode
            // would leave the picture unchanged.
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            // Taking the rest of the height covers odd sizes: of 25 rows the upper 12 stay and the
            // lower 13 are erased.
            painter.fillRect(QRect(0, size.height() / 2, size.width(), size.height() - size.height() / 2),
                             Qt::transparent);
        }
        co_return picture;
    }
    // Other windows: a plain card of the window's own size, scaled to the requested pixels.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(found->kind == WindowKind::menu ? QColor(246, 246, 246) : QColor(225, 225, 228));
    co_return image;
}

} // namespace moxen::sim
