#include "app/AppModel.h"

namespace moxen {

void AppModel::setLogin(bool enabled) {
    auto& login = *m_platform.loginItems;
    const platform::Status failure = enabled ? login.registerService() : login.unregisterService();
    if (failure) {
        // loginEnabled keeps the state the system still has.
        setMessage(QStringLiteral("登录项设置失败：") + failure->description);
        return;
    }
    updatePermissions();
    if (login.status() == platform::LoginItemStatus::requiresApproval)
        login.openSystemSettingsLoginItems();
}

} // namespace moxen
