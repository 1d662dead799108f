#pragma once

#include "platform/Result.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace moxen::platform {

// Moxen's own process.
class ProcessInfo {
public:
    virtual ~ProcessInfo() = default;
    virtual qint32 processIdentifier() const = 0;
    // The main bundle's identifier; nothing when the bundle has none.
    virtual std::optional<QString> mainBundleIdentifier() const = 0;
    virtual QStringList arguments() const = 0;
};

enum class LoginItemStatus : int { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

// The application's own login-item registration.
class LoginItems {
public:
    virtual ~LoginItems() = default;
    virtual LoginItemStatus status() const = 0;
    virtual Status registerService() = 0;
    virtual Status unregisterService() = 0;
    virtual void openSystemSettingsLoginItems() = 0;
};

// The application's standard user-defaults domain. A missing key reads as false or 0.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    virtual bool boolForKey(const QString& key) const = 0;
    virtual void setBool(bool value, const QString& key) = 0;
    virtual qint64 integerForKey(const QString& key) const = 0;
    virtual void setInteger(qint64 value, const QString& key) = 0;
    virtual bool hasKey(const QString& key) const = 0;
};

enum class SearchPathDirectory : int { caches = 13, applicationSupport = 14 };

// The user's folders: real folders on disk.
class Folders {
public:
    virtual ~Folders() = default;
    // The first folder of the user domain for dir, as an absolute path; nothing when there is none.
    virtual std::optional<QString> userDirectory(SearchPathDirectory dir) const = 0;
};

} // namespace moxen::platform
