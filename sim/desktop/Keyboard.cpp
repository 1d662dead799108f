/*
 * Translates keys, characters and modifiers between Qt and the Mac in both directions. One table
 * from Qt keys to Mac key codes serves every key lookup: macKey reads it directly, qtKey reads a
 * reversed copy, and macKeyTyping first works out which Qt key types a character. The tables are
 * local statics, built on first use and only read afterwards.
 */
#include "sim/desktop/Keyboard.h"

#include "platform/Events.h"

#include <QHash>

namespace moxen::sim {

// Builds the mask bit by bit, so Control with Shift gives command | shift. Other Qt modifiers,
// such as the keypad one, are dropped.
quint64 macModifierFlags(Qt::KeyboardModifiers modifiers) {
    quint64 flags = 0;
    if (modifiers & Qt::ControlModifier)
        flags |= platform::eventflags::command;
    if (modifiers & Qt::MetaModifier)
        flags |= platform::eventflags::control;
    if (modifiers & Qt::AltModifier)
        flags |= platform::eventflags::option;
    if (modifiers & Qt::ShiftModifier)
        flags |= platform::eventflags::shift;
    return flags;
}

namespace {

// The ANSI layout's virtual key codes.
const QHash<int, int>& keyCodes() {
    // Each code appears once, which lets qtKey reverse the table without one key replacing
    // another. Return (36) and the keypad's Enter (76) are separate entries.
    static const QHash<int, int> codes = {
        {Qt::Key_A, 0},           {Qt::Key_S, 1},        {Qt::Key_D, 2},
        {Qt::Key_F, 3},           {Qt::Key_H, 4},        {Qt::Key_G, 5},
        {Qt::Key_Z, 6},           {Qt::Key_X, 7},        {Qt::Key_C, 8},
        {Qt::Key_V, 9},           {Qt::Key_B, 11},       {Qt::Key_Q, 12},
        {Qt::Key_W, 13},          {Qt::Key_E, 14},       {Qt::Key_R, 15},
        {Qt::Key_Y, 16},          {Qt::Key_T, 17},       {Qt::Key_1, 18},
        {Qt::Key_2, 19},          {Qt::Key_3, 20},       {Qt::Key_4, 21},
        {Qt::Key_6, 22},          {Qt::Key_5, 23},       {Qt::Key_Equal, 24},
        {Qt::Key_9, 25},          {Qt::Key_7, 26},       {Qt::Key_Minus, 27},
        {Qt::Key_8, 28},          {Qt::Key_0, 29},       {Qt::Key_BracketRight, 30},
        {Qt::Key_O, 31},          {Qt::Key_U, 32},       {Qt::Key_BracketLeft, 33},
        {Qt::Key_I, 34},          {Qt::Key_P, 35},       {Qt::Key_Return, 36},
        {Qt::Key_Enter, 76},      {Qt::Key_L, 37},       {Qt::Key_J, 38},
        {Qt::Key_Apostrophe, 39}, {Qt::Key_K, 40},       {Qt::Key_Semicolon, 41},
        {Qt::Key_Backslash, 42},  {Qt::Key_Comma, 43},   {Qt::Key_Slash, 44},
        {Qt::Key_N, 45},          {Qt::Key_M, 46},       {Qt::Key_Period, 47},
        {Qt::Key_Tab, 48},        {Qt::Key_Space, 49},   {Qt::Key_QuoteLeft, 50},
        {Qt::Key_Backspace, 51},  {Qt::Key_Escape, 53},  {Qt::Key_F1, 122},
        {Qt::Key_F2, 120},        {Qt::Key_F3, 99},      {Qt::Key_F4, 118},
        {Qt::Key_F5, 96},         {Qt::Key_F6, 97},      {Qt::Key_F7, 98},
        {Qt::Key_F8, 100},        {Qt::Key_F9, 101},     {Qt::Key_F10, 109},
        {Qt::Key_F11, 103},       {Qt::Key_F12, 111},    {Qt::Key_Home, 115},
        {Qt::Key_PageUp, 116},    {Qt::Key_Delete, 117}, {Qt::Key_End, 119},
        {Qt::Key_PageDown, 121},  {Qt::Key_Left, 123},   {Qt::Key_Right, 124},
        {Qt::Key_Down, 125},      {Qt::Key_Up, 126},
    };
    return codes;
}

// Characters typed with shift held, by the character the same key types without it.
const QHash<QChar, QChar>& shifted() {
    static const QHash<QChar, QChar> table = [] {
        QHash<QChar, QChar> t;
        // The two strings pair up by position, so they must keep the same length and order: index
        // 0 maps "!" to "1", index 10 maps "_" to "-".
        const QString with = QStringLiteral("!@#$%^&*()_+{}|:\"<>?~");
        const QString without = QStringLiteral("1234567890-=[]\\;',./`");
        for (qsizetype i = 0; i < with.size(); ++i)
            t.insert(with.at(i), without.at(i));
        return t;
    }();
    return table;
}

} // namespace

// Inverse of macModifierFlags for the four modifiers both know; other bits in macFlags are
// ignored.
Qt::KeyboardModifiers qtModifiers(quint64 macFlags) {
    Qt::KeyboardModifiers modifiers;
    if (macFlags & platform::eventflags::command)
        modifiers |= Qt::ControlModifier;
    if (macFlags & platform::eventflags::control)
        modifiers |= Qt::MetaModifier;
    if (macFlags & platform::eventflags::option)
        modifiers |= Qt::AltModifier;
    if (macFlags & platform::eventflags::shift)
        modifiers |= Qt::ShiftModifier;
    return modifiers;
}

int qtKey(int macKeyCode) {
    static const QHash<int, int> reverse = [] {
        QHash<int, int> r;
        for (auto it = keyCodes().cbegin(); it != keyCodes().cend(); ++it)
            if (it.key() != Qt::Key_Enter)
                r.insert(it.value(), it.key());
        r.insert(76, Qt::Key_Enter);
        return r;
    }();
    return reverse.value(macKeyCode, Qt::Key_unknown);
}

// Reduces the character to its unshifted form, finds the Qt key for that, then looks up the code.
// For "?", shift becomes true, the base is "/", and the key code is 44. The shift pointer must not
// be null, since it is written on every path.
std::optional<MacKey> macKeyTyping(QChar character, bool* shift) {
    *shift = false;
    QChar base = character;
    // Only ASCII capitals are folded; an accented capital stays as it is, matches no key below and
    // ends as nullopt.
    if (character.isUpper() && character.unicode() < 128) {
        *shift = true;
        base = character.toLower();
    } else if (const auto it = shifted().constFind(character); it != shifted().constEnd()) {
        *shift = true;
        base = it.value();
    }
    // Zero marks that no branch below matched, as for other control characters and anything beyond
    // ASCII. Letters need their own branch because Qt's letter keys have the capitals' values: "c"
    // becomes Key_A + 2, which is Key_C, while its own value 99 is not a key in the table.
    int key = 0;
    if (base == QLatin1Char('\n'))
        key = Qt::Key_Return;
    else if (base == QLatin1Char('\t'))
        key = Qt::Key_Tab;
    else if (base.unicode() >= 'a' && base.unicode() <= 'z')
        key = Qt::Key_A + (base.unicode() - 'a');
    else if (base.unicode() >= 32 && base.unicode() < 127)
        key = base.unicode(); // Qt's keys for printable ASCII are the characters themselves
    const auto it = keyCodes().constFind(key);
    // Shift is cleared on failure, so a caller never sees it set without a key.
    if (key == 0 || it == keyCodes().constEnd()) {
        *shift = false;
        return std::nullopt;
    }
    MacKey mac;
    mac.keyCode = it.value();
    // The typed character keeps its shifted form, so "A" gives key code 0 with characters "A". A
    // newline is sent as the carriage return that a Mac's Return key produces.
    mac.characters = base == QLatin1Char('\n') ? QStringLiteral("\r") : QString(character);
    return mac;
}

std::optional<MacKey> macKey(int qtKey, const QString& text) {
    // The key alone decides the code and whether there is a result; text can only affect the
    // characters. Control with C gives code 8 and "c", whatever text came with it.
    const auto it = keyCodes().constFind(qtKey);
    if (it == keyCodes().constEnd())
        return std::nullopt;
    MacKey key;
    key.keyCode = it.value();
    // With ⌘ or control held the text is a control character; the key itself says what was meant.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        key.characters = QString(QChar(qtKey)).toLower();
    else if (qtKey == Qt::Key_Space)
        key.characters = QStringLiteral(" ");
    else if (!text.isEmpty() && text.at(0).isPrint())
        key.characters = text;
    // Keys without printable text, such as arrows or Escape, are still returned, with empty
    // characters.
    return key;
}

} // namespace moxen::sim
