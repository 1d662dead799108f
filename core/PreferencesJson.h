#pragma once

#include "core/Expected.h"
#include "core/PreferenceError.h"
#include "core/Preferences.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <QStringView>

namespace moxen {

// The JSON form of the preferences. Reading succeeds or fails as a whole: no member falls back to its
// default on its own. Writing is pretty-printed with the members sorted by key.
class PreferencesJson {
public:
    PreferencesJson() = delete;

    // Reads a record from the bytes of a UTF-8 JSON document. On failure the description says what is
    // wrong, naming the member at fault; the caller adds where the bytes came from.
    static Expected<Preferences, PreferenceError> read(QByteArrayView json);
    static Expected<Preferences, PreferenceError> read(const QJsonObject& object);

    static QJsonObject toJsonObject(const Preferences& preferences);
    // Cannot fail; a normalized record always gives a valid document.
    static QByteArray write(const Preferences& preferences);

    // Text from a file or a path, quoted “so” for a one-line message: control and line-breaking
    // characters are escaped, and with `maximumLength` >= 0 the text is cut there with an ellipsis.
    static QString quoted(QStringView text, qsizetype maximumLength = -1);
};

} // namespace moxen
