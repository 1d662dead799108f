#include "core/KeyNames.h"

namespace moxen {

namespace {

struct NamedKey {
    int keyCode;
    const char16_t* name;
};

// The Mac's virtual key codes of keys that type nothing one can read.
constexpr NamedKey namedKeys[] = {
    {49, u"空格"}, {48, u"⇥"},    {36, u"↩"},     {76, u"⌤"},    {53, u"⎋"},    {51, u"⌫"},    {117, u"⌦"},
    {123, u"←"},   {124, u"→"},   {125, u"↓"},    {126, u"↑"},   {115, u"↖"},   {119, u"↘"},   {116, u"⇞"},
    {121, u"⇟"},   {71, u"⌧"},    {114, u"Help"}, {122, u"F1"},  {120, u"F2"},  {99, u"F3"},   {118, u"F4"},
    {96, u"F5"},   {97, u"F6"},   {98, u"F7"},    {100, u"F8"},  {101, u"F9"},  {109, u"F10"}, {103, u"F11"},
    {111, u"F12"}, {105, u"F13"}, {107, u"F14"},  {113, u"F15"}, {106, u"F16"}, {64, u"F17"},  {79, u"F18"},
    {80, u"F19"},  {90, u"F20"},
};

bool readable(const QString& characters) {
    if (characters.trimmed().isEmpty())
        return false;
    for (const QChar c : characters) {
        // Control characters, and the private-use characters a Mac gives function and arrow keys.
        if (!c.isPrint() || c.category() == QChar::Other_PrivateUse)
            return false;
    }
    return true;
}

} // namespace

QString shortcutKeyName(int keyCode, const QString& charactersIgnoringModifiers) {
    for (const auto& key : namedKeys)
        if (key.keyCode == keyCode)
            return QString::fromUtf16(key.name);
    if (readable(charactersIgnoringModifiers))
        return charactersIgnoringModifiers.toUpper();
    return QStringLiteral("键 ") + QString::number(keyCode);
}

} // namespace moxen
