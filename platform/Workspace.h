#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace moxen::platform {

struct RunningApplication {
    qint32 processIdentifier = 0;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> localizedName;
    std::optional<QImage> icon;
};

using ObserverToken = quint64;

// The shared workspace and the notification centres. Queries are safe from any thread; observers run on
// the main thread.
class Workspace {
public:
    virtual ~Workspace() = default;
    // In the system's order.
    virtual QList<RunningApplication> runningApplications() const = 0;
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    virtual QList<RunningApplication>
    runningApplicationsWithBundleIdentifier(const QString& bundleID) const = 0;
    virtual std::optional<RunningApplication> runningApplicationWithProcessIdentifier(qint32 pid) const = 0;
    virtual bool openURL(const QUrl& url) = 0;

    virtual ObserverToken observeWake(std::function<void()> handler) = 0;
    virtual ObserverToken observeScreenParametersChanged(std::function<void()> handler) = 0;
    virtual void removeObserver(ObserverToken token) = 0;
};

} // namespace moxen::platform
