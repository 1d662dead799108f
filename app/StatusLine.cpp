#include "app/AppModel.h"

namespace moxen {

// The first rule that holds wins: a competitor outranks a missing permission, which outranks a pause.
QString AppModel::statusText() const {
    if (!m_competitors.isEmpty())
        return QStringLiteral("等待切换菜单栏管理器");
    if (!m_trusted)
        return QStringLiteral("需要辅助功能权限");
    if (m_paused)
        return QStringLiteral("管理已暂停");
    if (m_editing)
        return QStringLiteral("正在调整布局");
    if (m_expanded)
        return QStringLiteral("菜单栏已展开");
    return QStringLiteral("菜单栏已收起");
}

} // namespace moxen
