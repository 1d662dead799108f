#pragma once

#include "discovery/StatusEntry.h"
#include "discovery/StatusWindow.h"
#include "platform/Async.h"
#include "platform/Geometry.h"

#include <QImage>
#include <QList>
#include <QVariantList>
#include <optional>

namespace moxen::platform {
class AXService;
class ScreenCapture;
class WindowServer;
class Workspace;
struct Platform;
struct ShareableContent;
} // namespace moxen::platform

// Stateless operations on the accessibility API and the window list. None keeps state or touches the
// model, so each may run on any thread; the ones that talk to other processes block.
namespace moxen::Accessibility {

// Status-level windows under 80 points tall, front to back, off-screen ones included.
QList<StatusWindow> windows(platform::WindowServer& windowServer);
// The same, or nothing when the list could not be read: a failed read says nothing about which windows
// have gone.
std::optional<QList<StatusWindow>> readWindows(platform::WindowServer& windowServer);
// The same decoding applied to a window list already read; exposed for the decoding rules' tests.
QList<StatusWindow> decodeWindowList(const std::optional<QVariantList>& list);
// One dictionary of the window list as an item's status window, or nothing when it is not one.
std::optional<StatusWindow> decodeStatusWindow(const QVariantMap& info);

// An element's frame from its position and size, both read without setting a timeout.
std::optional<platform::ServerRect> frame(platform::AXService& accessibility,
                                          const platform::AXElement& element);

// The frames of the frontmost application's menu titles, in menu-bar order. Blocks on that application.
QList<platform::ServerRect> foregroundMenuFrames(platform::Workspace& workspace,
                                                 platform::AXService& accessibility);

// A picture of the item's own window, captured at twice its size in points (at least 2 pixels each way)
// and drawn at that size. Nothing, and no capture request, without a window number or when the window is
// not among content's windows; nothing when the capture fails. Suspends while the capture runs.
platform::Task<std::optional<QImage>> screenshot(platform::ScreenCapture& capture, StatusEntry entry,
                                                 const platform::ShareableContent& content);

// Every other application's menu-bar item, sorted left to right. Blocks on every application in turn.
// When windowsRead is given, it receives the window list the items were paired with (nothing when the list
// could not be read), so a caller can place other windows in the same instant without reading it again.
QList<StatusEntry> scan(const platform::Platform& platform,
                        std::optional<QList<StatusWindow>>* windowsRead = nullptr);

} // namespace moxen::Accessibility
