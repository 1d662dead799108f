#pragma once

#include "platform/HotKeys.h"

#include <QObject>
#include <functional>
#include <optional>

namespace moxen {

// The global hot key: one system-wide combination whose presses run action on the main thread. The
// handler is installed once, when the object is made, and stays for the life of the application.
class HotKey : public QObject {
    Q_OBJECT
public:
    // Moxen registers one hot key, under this identifier.
    static constexpr platform::HotKeyID identifier{platform::fourCharCode("MOXN"), 1};

    explicit HotKey(platform::HotKeyService& service, QObject* parent = nullptr);

    // Registers keyCode with the Carbon modifier mask; the system's status, 0 when it took it.
    platform::OSStatus registerCombination(quint32 keyCode, quint32 modifiers);
    // Removes the registered combination, if any.
    void unregister();

    const std::optional<platform::HotKeyRef>& reference() const { return m_reference; }
    bool handlerInstalled() const { return m_handler == platform::noErr; }
    const std::function<void()>& action() const { return m_action; }
    void setAction(std::function<void()> action) { m_action = std::move(action); }

private:
    platform::HotKeyService& m_service;
    std::optional<platform::HotKeyRef> m_reference;
    std::optional<platform::OSStatus> m_handler;
    std::function<void()> m_action;
};

} // namespace moxen
