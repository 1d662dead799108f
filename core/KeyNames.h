#pragma once

#include <QString>

namespace moxen {

// How a shortcut writes its key (without the modifiers): the key's name or symbol where its character
// is blank, invisible or absent (Space "空格", Return "↩", arrows, function keys "F5"…), else the
// character upper-cased; "键 N" for a key with neither.
QString shortcutKeyName(int keyCode, const QString& charactersIgnoringModifiers);

} // namespace moxen
