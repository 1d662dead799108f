#pragma once

#include <QFileDevice>
#include <QFileInfo>
#include <QString>

namespace moxen {

// Why a file at path could not be read or written, in the program's language (Qt's own descriptions
// are English).
inline QString fileErrorText(const QFileDevice& file, const QString& path) {
    const QFileInfo info(path);
    switch (file.error()) {
    case QFileDevice::NoError:
        break;
    case QFileDevice::OpenError:
    case QFileDevice::PermissionsError:
        if (!info.exists() && !path.startsWith(QLatin1Char(':')))
            return QStringLiteral("文件不存在");
        if (info.isDir())
            return QStringLiteral("这是一个文件夹，不是文件");
        return file.error() == QFileDevice::PermissionsError || (info.exists() && !info.isReadable())
                   ? QStringLiteral("没有访问权限")
                   : QStringLiteral("无法打开文件");
    case QFileDevice::ReadError:
        return QStringLiteral("读取文件内容时出错");
    case QFileDevice::WriteError:
        return QStringLiteral("写入内容时出错（磁盘可能已满）");
    case QFileDevice::ResourceError:
        return QStringLiteral("系统资源不足（磁盘可能已满）");
    default:
        break;
    }
    return QStringLiteral("文件操作失败");
}

} // namespace moxen
