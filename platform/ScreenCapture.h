#pragma once

#include "platform/Async.h"
#include "platform/Geometry.h"
#include "platform/Result.h"

#include <QImage>
#include <QList>

namespace moxen::platform {

struct ShareableWindow {
    quint32 windowID = 0;
    ServerRect frame;
    qint32 ownerPID = 0;
    QString title;
    bool onScreen = false;
};

struct ShareableContent {
    QList<ShareableWindow> windows;
};

struct CaptureConfiguration {
    int width = 0; // pixels
    int height = 0;
    bool showsCursor = false;
    bool ignoreShadowsSingleWindow = true;
};

// Screen recording. The requests answer asynchronously; the awaiting operation resumes on the main thread.
class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;

    // True when screen recording is granted; never prompts.
    virtual bool preflightAccess() const = 0;
    // Shows the system's request. Called off the main thread; the result is not used.
    virtual void requestAccess() = 0;

    virtual Task<Result<ShareableContent>> shareableContent(bool excludingDesktopWindows,
                                                            bool onScreenWindowsOnly) = 0;
    // One picture of the window alone at the configured pixel size.
    virtual Task<Result<QImage>> captureWindow(const ShareableWindow& window,
                                               const CaptureConfiguration& configuration) = 0;
};

} // namespace moxen::platform
