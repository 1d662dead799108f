/*
 * Drives the application from launch to quit. Launch leaves at once if another instance is
 * running; otherwise it builds the model, hooks up the menu and the link handler, and shows the
 * settings window when there is reason to. Callbacks and spawned tasks hold weak pointers to the
 * delegate, the model and the inbox, so one that fires late does nothing. Quitting takes two
 * steps: the model first puts items back asynchronously, and only then is it stopped.
 */
#include "app/AppDelegate.h"

#include "app/AppModel.h"
#include "app/LinkInbox.h"
#include "app/MainMenu.h"

#include <algorithm>

namespace moxen {

namespace {

const QString hasOpenedKey = QStringLiteral("HasOpened");
const QString settingsArgument = QStringLiteral("--settings");

// Answers the pending quit even if the model is already gone; without a reply the system would
// keep waiting after the "later" answer.
platform::Task<> quitWhenReady(QPointer<AppModel> model, platform::Application* application) {
    if (model)
        co_await model->prepareToQuit();
    application->replyToApplicationShouldTerminate(true);
}

} // namespace

const QString AppDelegate::fallbackBundleIdentifier = QStringLiteral("app.moxen.Moxen");

AppDelegate::AppDelegate(platform::Platform platform, QObject* parent)
    : QObject(parent)
    , m_platform(platform) {}

// Members are destroyed in reverse order of declaration, so the inbox goes before the model it was
// built on.
AppDelegate::~AppDelegate() {
    if (m_links && m_platform.links)
        m_platform.links->setLinkHandler({});
}

void AppDelegate::applicationDidFinishLaunching() {
    // The instance that was running first stays; this one leaves before touching anything.
    const QString bundleID = m_platform.process->mainBundleIdentifier().value_or(fallbackBundleIdentifier);
    const qint32 ownPid = m_platform.process->processIdentifier();
    // The list can include this process itself, hence the pid comparison. Leaving here keeps
    // m_model null, which lets applicationShouldTerminate answer "now".
    for (const auto& app : m_platform.workspace->runningApplicationsWithBundleIdentifier(bundleID)) {
        if (app.processIdentifier != ownPid) {
            m_platform.application->terminate();
            return;
        }
    }

    m_platform.application->setActivationPolicy(platform::ActivationPolicy::accessory);
    m_model = std::make_unique<AppModel>(m_platform);
    const QPointer<AppDelegate> self(this);
    m_model->setShowSettings([self] {
        if (self)
            self->showSettings();
    });
    installMenu();
    m_model->start();

    // Links from launchers and scripts, once there is a model to carry them out.
    if (m_platform.links) {
        m_links = std::make_unique<LinkInbox>(*m_platform.scheduler, *m_model);
        const QPointer<LinkInbox> links(m_links.get());
        m_platform.links->setLinkHandler([links](const QString& link) {
            if (links)
                links->receive(link);
        });
    }

    auto& defaults = *m_platform.defaults;
    const bool asked = m_platform.process->arguments().contains(settingsArgument);
    // The window stays closed only when all three hold: opened before, no argument, permission
    // granted. A second launch without the permission therefore shows it again.
    if (defaults.boolForKey(hasOpenedKey) && !asked && m_model->trusted())
        return;
    showSettings();
    defaults.setBool(true, hasOpenedKey);
}

void AppDelegate::installMenu() {
    const QPointer<AppDelegate> self(this);
    auto* application = m_platform.application;
    m_platform.application->setMainMenu(makeMainMenu(
        [self] {
            if (self)
                self->showSettings();
        },
        [application] { application->terminate(); }));
}

void AppDelegate::showSettings() {
    // The window is built once and reused, so the sizes below follow the screen at the first
    // showing.
    if (!m_settings) {
        // On a screen smaller than the window the window takes the room beside the menu bar and may be
        // made that small, so that all of it, its title bar first, can be reached.
        const QSizeF room = settingsRoom();
        platform::WindowConfiguration configuration;
        // A room of 1440 × 800 gives the full 1000 × 730; one of 800 × 600 gives 800 × 600, and
        // the minimum size below shrinks to the same.
        configuration.contentRect =
            platform::AppKitRect{0, 0, std::min(1000.0, room.width()), std::min(730.0, room.height())};
        configuration.styleMask = platform::windowstyle::titled | platform::windowstyle::closable |
                                  platform::windowstyle::miniaturizable | platform::windowstyle::resizable |
                                  platform::windowstyle::fullSizeContentView;
        configuration.deferred = false;
        auto window = m_platform.windows->makeWindow(configuration);
        // m_settings stays empty here, so the next call tries again.
        if (!window)
            return;
        window->setTitle(QStringLiteral("Moxen"));
        window->setTitleHidden(true);
        window->setTitlebarTransparent(true);
        // Closing must only hide the window, since m_settings keeps it for the next showing.
        window->setReleasedWhenClosed(false);
        window->setMinSize(std::min(900.0, room.width()), std::min(660.0, room.height()));
        window->setFrameAutosaveName(QStringLiteral("Moxen.Settings"));
        window->setContent({QUrl(QStringLiteral("qrc:/qt/qml/Moxen/Ui/SettingsView.qml")), m_model.get()});
        window->setWillClose([self = QPointer<AppDelegate>(this)] {
            if (self)
                self->settingsWillClose();
        });
        window->center();
        m_settings = std::move(window);
    }
    m_platform.application->activateIgnoringOtherApps(true);
    m_settings->makeKeyAndOrderFront();
}

QSizeF AppDelegate::settingsRoom() const {
    // The main screen's room for windows; the whole frame when the system gives no visible part.
    auto& screens = *m_platform.screens;
    auto screen = screens.mainScreen();
    if (!screen && !screens.screens().isEmpty())
        screen = screens.screens().first();
    // With no screen at all, the window's default size is returned, so the caller's limits change
    // nothing.
    if (!screen)
        return {1000, 730};
    const auto& room = screen->visibleFrame.width > 0 && screen->visibleFrame.height > 0
                           ? screen->visibleFrame
                           : screen->frame;
    return {room.width, room.height};
}

void AppDelegate::settingsWillClose() {
    // A recording must not outlive the window that shows it.
    if (!m_model)
        return;
    // Recording ends synchronously, while the collapse that may have to wait runs as a task.
    m_model->stopRecording();
    const QPointer<AppModel> model(m_model.get());
    platform::spawn(*m_platform.scheduler, [model]() -> platform::Task<> {
        if (model)
            co_await model->settingsClosed();
    });
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    Q_UNUSED(hasVisibleWindows);
    showSettings();
    return true;
}

// Without a model there is nothing to put back. Otherwise "later" holds the quit open until
// quitWhenReady replies, which can take as long as a running operation does.
platform::TerminateReply AppDelegate::applicationShouldTerminate() {
    if (!m_model)
        return platform::TerminateReply::now;
    const QPointer<AppModel> model(m_model.get());
    auto* application = m_platform.application;
    platform::spawn(*m_platform.scheduler,
                    [model, application] { return quitWhenReady(model, application); });
    return platform::TerminateReply::later;
}

// Links are cut off before the model stops. Stopping removes the dividers, so it has to come after
// prepareToQuit has moved items back across them.
void AppDelegate::applicationWillTerminate() {
    if (m_links && m_platform.links)
        m_platform.links->setLinkHandler({});
    if (m_model)
        m_model->stop();
}

} // namespace moxen
