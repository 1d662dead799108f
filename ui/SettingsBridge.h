#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQmlIntegration>
#include <optional>

namespace moxen {
class AppModel;
struct Preferences;
} // namespace moxen

namespace moxen::ui {

// The model as the settings window reads and changes it: optional texts as plain strings (empty for
// none), the preferences one field at a time (each change saved at once), the values its pickers offer,
// and the model's operations, the long ones started as asynchronous operations on the main thread.
class SettingsBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)

    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(QString setupHint READ setupHint NOTIFY setupHintChanged)
    Q_PROPERTY(QString competitorNotice READ competitorNotice NOTIFY competitorsChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(bool trusted READ trusted NOTIFY trustedChanged)
    Q_PROPERTY(bool screenAccess READ screenAccess NOTIFY screenAccessChanged)
    Q_PROPERTY(bool canManage READ canManage NOTIFY canManageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY editingChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(bool loginEnabled READ loginEnabled NOTIFY loginEnabledChanged)

    Q_PROPERTY(int entryCount READ entryCount NOTIFY entriesChanged)
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY hiddenEntriesChanged)
    // The visible items the camera housing hides: how many, and the line that counts and names them
    // (empty when there are none).
    Q_PROPERTY(int coveredCount READ coveredCount NOTIFY coveredEntriesChanged)
    Q_PROPERTY(QString coveredText READ coveredText NOTIFY coveredEntriesChanged)
    Q_PROPERTY(QVariantList previewImages READ previewImages NOTIFY entriesChanged)
    Q_PROPERTY(QStringList groupTitles READ groupTitles CONSTANT)

    Q_PROPERTY(bool hoverToOpen READ hoverToOpen WRITE setHoverToOpen NOTIFY preferencesChanged)
    Q_PROPERTY(bool autoHide READ autoHide WRITE setAutoHide NOTIFY preferencesChanged)
    Q_PROPERTY(QStringList delayChoices READ delayChoices CONSTANT)
    // The place of hideDelay among the delay choices; -1 when it is none of them.
    Q_PROPERTY(int delayChoice READ delayChoice WRITE setDelayChoice NOTIFY preferencesChanged)
    Q_PROPERTY(bool allowRightSideFallback READ allowRightSideFallback WRITE setAllowRightSideFallback NOTIFY
                   preferencesChanged)
    Q_PROPERTY(
        bool showCoveredItems READ showCoveredItems WRITE setShowCoveredItems NOTIFY preferencesChanged)
    // The place of the group new items go into among groupTitles.
    Q_PROPERTY(int newItemChoice READ newItemChoice WRITE setNewItemChoice NOTIFY preferencesChanged)
    Q_PROPERTY(bool shortcutEnabled READ shortcutEnabled WRITE setShortcutEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(QString shortcutLabel READ shortcutLabel NOTIFY preferencesChanged)
    Q_PROPERTY(bool shortcutRecording READ shortcutRecording NOTIFY shortcutRecordingChanged)
    Q_PROPERTY(QString shortcutError READ shortcutError NOTIFY shortcutErrorChanged)

    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(QVariant applicationIcon READ applicationIcon NOTIFY modelChanged)

public:
    // The hide delays the general page offers, in seconds.
    static constexpr double delays[] = {2, 3, 5, 10, 15, 30, 60};

    explicit SettingsBridge(QObject* parent = nullptr);

    QObject* model() const;
    void setModel(QObject* model);

    QString message() const;
    QString setupHint() const;
    QString competitorNotice() const;
    QString statusText() const;
    bool trusted() const;
    bool screenAccess() const;
    bool canManage() const;
    bool busy() const;
    bool editing() const;
    bool paused() const;
    bool loginEnabled() const;

    int entryCount() const;
    int hiddenCount() const;
    int coveredCount() const;
    QString coveredText() const;
    // The pictures of the last five items of the always-shown group, in list order; an item without a
    // picture takes no room.
    QVariantList previewImages() const;
    static QStringList groupTitles();

    bool hoverToOpen() const;
    void setHoverToOpen(bool on);
    bool autoHide() const;
    void setAutoHide(bool on);
    static QStringList delayChoices();
    int delayChoice() const;
    void setDelayChoice(int choice);
    bool allowRightSideFallback() const;
    void setAllowRightSideFallback(bool on);
    bool showCoveredItems() const;
    void setShowCoveredItems(bool on);
    int newItemChoice() const;
    void setNewItemChoice(int choice);
    bool shortcutEnabled() const;
    void setShortcutEnabled(bool on);
    QString shortcutLabel() const;
    bool shortcutRecording() const;
    QString shortcutError() const;

    static QString version();
    static QString versionLine();
    QVariant applicationIcon() const;

    // The page header's buttons.
    Q_INVOKABLE void refresh();
    // Starts layout editing, or ends it (the bar collapses) while it is on.
    Q_INVOKABLE void adjustLayout();
    Q_INVOKABLE void tryExpanding();
    // A row's group picker: the item by id moves to the group at that place of the group order.
    Q_INVOKABLE void setGroup(const QString& entryId, int group);
    // The permission card and the accessibility row: the system's own request, then its settings page.
    Q_INVOKABLE void askForAccessibility();
    Q_INVOKABLE void askForScreenRecording();
    Q_INVOKABLE void setLogin(bool on);
    // The footer's link: pausing or resuming, then a collapse and a refresh.
    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void recordShortcut();
    Q_INVOKABLE void quit();
    // A notice's close button. The competitor notice stays away until another manager starts or quits.
    Q_INVOKABLE void dismissMessage();
    Q_INVOKABLE void dismissSetupHint();
    Q_INVOKABLE void dismissCompetitorNotice();

signals:
    void modelChanged();
    void messageChanged();
    void setupHintChanged();
    void competitorsChanged();
    void statusTextChanged();
    void trustedChanged();
    void screenAccessChanged();
    void canManageChanged();
    void busyChanged();
    void editingChanged();
    void pausedChanged();
    void loginEnabledChanged();
    void entriesChanged();
    void hiddenEntriesChanged();
    void coveredEntriesChanged();
    void preferencesChanged();
    void shortcutRecordingChanged();
    void shortcutErrorChanged();

private:
    // Changes the preferences through change and saves them at once.
    template <class Change> void changePreferences(Change&& change);

    QPointer<AppModel> m_model;
    std::optional<QStringList> m_dismissedCompetitors; // the managers named by a closed notice
};

} // namespace moxen::ui
