#include "app/HotKey.h"

#include <QPointer>

namespace moxen {

HotKey::HotKey(platform::HotKeyService& service, QObject* parent)
    : QObject(parent)
    , m_service(service) {
    // The handler outlives this object (it is never removed); a press after the object is gone is not ours.
    const QPointer<HotKey> self(this);
    m_handler = m_service.installHandler([self](platform::HotKeyID) {
        if (!self)
            return platform::eventNotHandledErr;
        if (self->m_action) {
            const auto action = self->m_action;
            action();
        }
        return platform::noErr;
    });
}

platform::OSStatus HotKey::registerCombination(quint32 keyCode, quint32 modifiers) {
    const auto registration = m_service.registerHotKey(keyCode, modifiers, identifier, 0);
    m_reference = registration.status == platform::noErr ? registration.ref : std::nullopt;
    return registration.status;
}

void HotKey::unregister() {
    if (!m_reference)
        return;
    m_service.unregisterHotKey(*m_reference);
    m_reference.reset();
}

} // namespace moxen
