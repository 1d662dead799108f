#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class QKeyEvent;

namespace moxen::sim {

// The real keyboard as a Mac keyboard. Qt's Control key is ⌘ (as Qt itself maps it on a Mac), Meta is
// the Mac's control key, Alt is option, Shift is shift.
quint64 macModifierFlags(Qt::KeyboardModifiers modifiers);

// A key of the real keyboard as the Mac's virtual key code and its characters ignoring modifiers;
// nothing for keys a Mac keyboard does not have and for modifier keys on their own.
struct MacKey {
    int keyCode = 0;
    QString characters;
};
std::optional<MacKey> macKey(int qtKey, const QString& text);

// Back the other way, for the interface content of Moxen's windows: the toolkit's modifiers and key
// for a Mac key press (Qt::Key_unknown for a key code the table does not know).
Qt::KeyboardModifiers qtModifiers(quint64 macFlags);
int qtKey(int macKeyCode);
// The key that types character on the ANSI layout, with shift when it needs it; nothing for
// characters no key types (they arrive as text, as an input method delivers them).
std::optional<MacKey> macKeyTyping(QChar character, bool* shift);

} // namespace moxen::sim
