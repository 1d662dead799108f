#pragma once

#include "platform/Application.h"
#include "platform/Platform.h"

#include <QObject>
#include <QSizeF>
#include <memory>

namespace moxen {

class AppModel;
class LinkInbox;

// The application's delegate: one instance per user, the model made and started at launch, the main
// menu, the settings window, and a quit that waits until the model has put everything back.
class AppDelegate : public QObject, public platform::ApplicationDelegate {
    Q_OBJECT
public:
    // Used for the single-instance check when the bundle carries no identifier.
    static const QString fallbackBundleIdentifier;

    explicit AppDelegate(platform::Platform platform, QObject* parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching() override;
    platform::TerminateReply applicationShouldTerminate() override;
    void applicationWillTerminate() override;
    bool applicationShouldHandleReopen(bool hasVisibleWindows) override;

    void showSettings();

    AppModel* model() const { return m_model.get(); }
    LinkInbox* links() const { return m_links.get(); }
    const std::shared_ptr<platform::Window>& settings() const { return m_settings; }

private:
    void installMenu();
    void settingsWillClose();
    // The room the main screen leaves for the settings window.
    QSizeF settingsRoom() const;

    platform::Platform m_platform;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<LinkInbox> m_links;
    std::shared_ptr<platform::Window> m_settings;
};

} // namespace moxen
