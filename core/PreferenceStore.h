#pragma once

#include "core/Expected.h"
#include "core/PreferenceError.h"
#include "core/Preferences.h"

#include <QUrl>
#include <optional>

namespace moxen {

// Knows where the preference file lives and reads and writes it whole. Holds no state but the location.
class PreferenceStore {
public:
    // Larger files are refused unread: a real preference file is a few hundred bytes.
    static constexpr qint64 maximumFileSize = 1024 * 1024;

    explicit PreferenceStore(QUrl url);

    QUrl url() const { return m_url; }

    // The normalized record from the file, the defaults when there is no file, or why it cannot be read.
    // Never changes the file.
    Expected<Preferences, PreferenceError> load() const;
    // Writes a normalized copy atomically, creating the folder first; a reader finds either the old
    // file or the new one, never a mix. Returns the error, or nothing on success.
    std::optional<PreferenceError> save(const Preferences& preferences) const;

private:
    const QUrl m_url;
};

} // namespace moxen
