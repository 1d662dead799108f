#pragma once

#include "core/PreferencesJson.h"

#include <QByteArrayView>
#include <QString>

namespace moxen {

// What must hold for any input to the preference reader, shared by the fuzzer and the corpus test.
// Returns an empty string when every property holds, else which one failed.
//  - a failure is described in one line of Chinese;
//  - a record that was read, once normalized, survives writing and reading back unchanged, and writing
//    it again gives the same bytes.
inline QString checkPreferencesReader(QByteArrayView bytes) {
    const Expected<Preferences, PreferenceError> read = PreferencesJson::read(bytes);
    if (!read) {
        const QString& description = read.error().description;
        if (description.isEmpty())
            return QStringLiteral("failure without a description");
        bool chinese = false;
        for (const QChar c : description) {
            const auto category = c.category();
            if (category == QChar::Other_Control || category == QChar::Separator_Line ||
                category == QChar::Separator_Paragraph)
                return QStringLiteral("description spans more than one line: ") + description;
            if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
                chinese = true;
        }
        if (!chinese)
            return QStringLiteral("description is not Chinese: ") + description;
        return {};
    }

    Preferences record = read.value();
    record.normalize();
    // Text that is not valid UTF-16 (a lone surrogate from a \u escape) cannot survive UTF-8.
    bool validText = record.shortcutLabel.isValidUtf16();
    for (const QString& id : std::as_const(record.panelOrder))
        validText = validText && id.isValidUtf16();

    const QByteArray written = PreferencesJson::write(record);
    const Expected<Preferences, PreferenceError> again = PreferencesJson::read(written);
    if (!again)
        return QStringLiteral("written record does not read back: ") + again.error().description;
    if (validText && !(again.value() == record))
        return QStringLiteral("written record reads back different");
    Preferences normalizedAgain = again.value();
    normalizedAgain.normalize();
    if (PreferencesJson::write(normalizedAgain) != written)
        return QStringLiteral("writing is not stable");
    return {};
}

} // namespace moxen
