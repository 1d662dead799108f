#pragma once

#include <QByteArray>
#include <QString>

namespace moxen {

// How replacing a file whole ended.
enum class WholeFileWrite {
    written,
    notOpened,   // no temporary file could be made beside it
    notWritten,  // the content did not all reach the disk (full, or over the process's file-size limit)
    notReplaced, // the content is complete, but it could not take the old file's place
};

// Replaces the file at path with bytes, whole or not at all: the content goes to a temporary file beside
// it, which takes the old file's place only once all of it is on disk. The folder must exist.
WholeFileWrite writeWholeFile(const QString& path, const QByteArray& bytes);

} // namespace moxen
