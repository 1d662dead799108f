#include "core/WholeFile.h"

#include <QSaveFile>

namespace moxen {

WholeFileWrite writeWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return WholeFileWrite::notOpened;
    // commit() does not notice when its own final flush writes only part of the content (the kernel
    // refuses to grow the file, the disk is full), and would then put a truncated file in place. So the
    // content is flushed here and its size checked before the old file is replaced.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.size() != bytes.size()) {
        file.cancelWriting();
        return WholeFileWrite::notWritten;
    }
    if (!file.commit())
        return file.error() == QFileDevice::RenameError ? WholeFileWrite::notReplaced
                                                        : WholeFileWrite::notWritten;
    return WholeFileWrite::written;
}

} // namespace moxen
