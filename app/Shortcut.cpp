/*
 * Registers the global shortcut from the preferences and records a new one from the keyboard.
 * Recording releases the hot key and listens through a local key monitor; Escape or an accepted
 * combination ends it through stopRecording, which registers whatever the preferences then hold.
 * The recording flag keeps registration off in between.
 */
#include "app/AppModel.h"

#include "app/HotKey.h"
#include "core/KeyNames.h"
#include "platform/KeyCodes.h"

namespace moxen {

namespace {

const QString takenMessage = QStringLiteral("快捷键已被其他应用占用，请重新录制。");

// The modifiers a recorded combination keeps, in the order their symbols are written.
struct Modifier {
    // The same key in two layouts: this bit is read from key events, the next is what registration
    // takes.
    quint64 eventFlag;
    quint32 carbonBit;
    const char16_t* symbol;
};
constexpr Modifier modifierOrder[] = {
    {platform::eventflags::control, platform::carbonmodifiers::control, u"⌃"},
    {platform::eventflags::option, platform::carbonmodifiers::option, u"⌥"},
    {platform::eventflags::shift, platform::carbonmodifiers::shift, u"⇧"},
    {platform::eventflags::command, platform::carbonmodifiers::command, u"⌘"},
};

// Shift alone does not count: a global hot key needs one of these.
constexpr quint64 requiredFlags =
    platform::eventflags::control | platform::eventflags::option | platform::eventflags::command;

} // namespace

void AppModel::registerHotKey() {
    // While recording, the old combination must reach the recorder like any other key.
    if (m_shortcutRecording)
        return;
    // Released first, because registering overwrites the stored reference and the old combination
    // could then no longer be removed.
    m_hotKey->unregister();
    if (!m_preferences.shortcutEnabled) {
        setShortcutError(std::nullopt);
        return;
    }
    const auto status =
        m_hotKey->registerCombination(m_preferences.shortcutKeyCode, m_preferences.shortcutModifiers);
    setShortcutError(status == platform::noErr ? std::nullopt : std::optional<QString>(takenMessage));
}

void AppModel::recordShortcut() {
    if (m_shortcutRecording)
        return;
    setShortcutRecording(true);
    // The flag is already set, so a call to registerHotKey from here on leaves the combination
    // free.
    m_hotKey->unregister();
    const QPointer<AppModel> self(this);
    m_shortcutMonitor = m_platform.monitors->addLocalMonitor(
        platform::eventmask::keyDown,
        [self](const platform::AppEvent& event) { return recordKey(self, event); });
}

std::optional<platform::AppEvent> AppModel::recordKey(const QPointer<AppModel>& model,
                                                      const platform::AppEvent& event) {
    // Returning the event passes it on; returning nothing swallows it.
    if (!model)
        return event;
    // Tested before the modifiers, so Escape cancels with or without them and the preferences stay
    // as they were.
    if (event.keyCode == platform::keycode::escape) {
        model->stopRecording();
        return std::nullopt;
    }
    // A plain letter must never become a global hot key: swallow it and keep listening.
    if ((event.modifierFlags & requiredFlags) == 0)
        return std::nullopt;

    QString label;
    // One pass builds label and mask, so they agree: shift and command give "⇧⌘" and those two
    // Carbon bits. Other flags, such as caps lock, are dropped.
    quint32 mask = 0;
    for (const auto& modifier : modifierOrder) {
        if ((event.modifierFlags & modifier.eventFlag) == 0)
            continue;
        label += QString::fromUtf16(modifier.symbol);
        mask |= modifier.carbonBit;
    }
    const QString key = shortcutKeyName(event.keyCode, event.charactersIgnoringModifiers);

    Preferences recorded = model->m_preferences;
    recorded.shortcutKeyCode = quint32(event.keyCode);
    recorded.shortcutModifiers = mask;
    recorded.shortcutLabel = label + key;
    // Must come before stopRecording, which registers the combination found in the preferences.
    model->setPreferences(recorded);
    model->stopRecording();
    // Saved whatever the registration returned: a combination that was refused is kept, with the
    // error set.
    if (model)
        model->save();
    return std::nullopt;
}

void AppModel::stopRecording() {
    if (m_shortcutMonitor)
        m_platform.monitors->removeMonitor(*m_shortcutMonitor);
    m_shortcutMonitor.reset();
    // Cleared before registering, or registerHotKey would return at once and leave no shortcut
    // active.
    setShortcutRecording(false);
    registerHotKey();
}

} // namespace moxen
