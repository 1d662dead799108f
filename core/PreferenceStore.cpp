/*
 * Loads and saves the preference record at one local URL and turns each failure into a one-line
 * message. `load` checks the kind and size of the file before opening it, lets
 * PreferencesJson::read parse the bytes, then normalizes the result. `save` normalizes a copy,
 * makes the folder, serializes the copy and hands the bytes to writeWholeFile. The two share only
 * the constant `m_url`, so neither needs the other to have run first.
 */
#include "core/PreferenceStore.h"

#include "core/PreferencesJson.h"
#include "core/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace moxen {

namespace {

PreferenceError readError(const QString& path, const QString& reason) {
    return {QStringLiteral("无法读取偏好设置文件%1：%2").arg(PreferencesJson::quoted(path), reason)};
}

PreferenceError writeError(const QString& path, const QString& reason) {
    return {QStringLiteral("无法写入偏好设置文件%1：%2").arg(PreferencesJson::quoted(path), reason)};
}

PreferenceError notLocal(const QUrl& url) {
    return {QStringLiteral("偏好设置文件的位置%1不是本地文件")
                .arg(PreferencesJson::quoted(url.toDisplayString(), 200))};
}

// Says why a folder could not be made: the nearest existing ancestor is a file, or not writable.
PreferenceError folderError(const QString& folder) {
    QString nearest = folder;
    // Climbs towards the root: for /a/b/c with only /a present it tries c, then b, and stops at
    // /a. The root is its own parent, which ends the climb if nothing exists.
    while (!QFileInfo::exists(nearest)) {
        const QString parent = QFileInfo(nearest).absolutePath();
        if (parent == nearest)
            break;
        nearest = parent;
    }
    const QFileInfo info(nearest);
    // Stands when the nearest ancestor is a writable folder, so neither test below explains the
    // refusal.
    QString reason = QStringLiteral("系统拒绝创建");
    if (info.exists() && !info.isDir())
        reason = QStringLiteral("%1是文件，不是文件夹").arg(PreferencesJson::quoted(nearest));
    else if (info.exists() && !info.isWritable())
        reason = QStringLiteral("没有在%1中创建文件夹的权限").arg(PreferencesJson::quoted(nearest));
    return {QStringLiteral("无法创建偏好设置文件夹%1：%2").arg(PreferencesJson::quoted(folder), reason)};
}

} // namespace

// The URL is not checked here; each load and save checks it and reports a bad one as an error.
PreferenceStore::PreferenceStore(QUrl url)
    : m_url(std::move(url)) {}

Expected<Preferences, PreferenceError> PreferenceStore::load() const {
    // An empty path must be refused here, since it would look like a missing file below and give
    // the defaults.
    if (!m_url.isLocalFile() || m_url.toLocalFile().isEmpty())
        return notLocal(m_url);
    const QString path = m_url.toLocalFile();

    const QFileInfo info(path);
    if (!info.exists())
        return Preferences{};
    if (info.isDir())
        return readError(path, QStringLiteral("这是一个文件夹，不是文件"));
    if (!info.isFile())
        return readError(path, QStringLiteral("这不是普通文件"));
    // The limit itself is allowed: 1048576 bytes pass, 1048577 do not.
    if (info.size() > maximumFileSize)
        return readError(path, QStringLiteral("文件过大（%1 字节，上限为 1 MiB）").arg(info.size()));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return readError(path,
                         info.isReadable() ? QStringLiteral("无法打开文件") : QStringLiteral("没有读取权限"));
    }
    // One byte more than allowed shows a file that grew after the size check.
    const QByteArray bytes = file.read(maximumFileSize + 1);
    // A failed read can return an empty array, just as an empty file does, so only the error state
    // tells them apart.
    if (file.error() != QFileDevice::NoError)
        return readError(path, QStringLiteral("读取文件内容时出错"));
    if (bytes.size() > maximumFileSize)
        return readError(path, QStringLiteral("文件过大（上限为 1 MiB）"));

    Expected<Preferences, PreferenceError> read = PreferencesJson::read(bytes);
    if (!read) {
        return PreferenceError{QStringLiteral("偏好设置文件%1有误：%2")
                                   .arg(PreferencesJson::quoted(path), read.error().description)};
    }
    Preferences preferences = std::move(read).value();
    // The parser lets a delay of 0.2 or a repeated identifier through; this raises the one to 1.0
    // and drops the other, in memory only.
    preferences.normalize();
    return preferences;
}

std::optional<PreferenceError> PreferenceStore::save(const Preferences& preferences) const {
    // The caller's record keeps its own values. Normalizing also replaces a delay that is not
    // finite, which JSON has no number for.
    Preferences copy = preferences;
    copy.normalize();

    if (!m_url.isLocalFile() || m_url.toLocalFile().isEmpty())
        return notLocal(m_url);
    const QString path = m_url.toLocalFile();

    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return folderError(folder);
    if (QFileInfo(path).isDir())
        return writeError(path, QStringLiteral("这是一个文件夹，不是文件"));

    const QByteArray bytes = PreferencesJson::write(copy);
    // Asked before the write, so that a failed first save does not speak of an original file.
    const QString unchanged = QFileInfo::exists(path) ? QStringLiteral("，原文件保持不变") : QString();

    switch (writeWholeFile(path, bytes)) {
    case WholeFileWrite::written:
        break;
    case WholeFileWrite::notOpened:
        return writeError(
            path, QFileInfo(folder).isWritable()
                      ? QStringLiteral("无法创建临时文件")
                      : QStringLiteral("没有在文件夹%1中写入的权限").arg(PreferencesJson::quoted(folder)));
    case WholeFileWrite::notWritten:
        return writeError(path, QStringLiteral("写入内容时出错（磁盘可能已满）") + unchanged);
    case WholeFileWrite::notReplaced:
        return writeError(path, QStringLiteral("无法用新内容替换原文件") + unchanged);
    }
    return std::nullopt;
}

} // namespace moxen
