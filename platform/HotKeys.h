/*
 * Interface for system-wide hot keys: one installed handler receives the HotKeyID given at
 * registration, while the HotKeyRef that registering returns is what unregisters the key.
 */
#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

namespace moxen::platform {

using OSStatus = qint32;
constexpr OSStatus noErr = 0;
constexpr OSStatus eventNotHandledErr = -9874;
constexpr OSStatus eventHotKeyExistsErr = -9878;

namespace carbonmodifiers {
// Not the eventflags bits: command is 0x100 here but 0x100000 there, so the two kinds of mask
// cannot be interchanged.
constexpr quint32 command = 0x0100;
constexpr quint32 shift = 0x0200;
constexpr quint32 option = 0x0800;
constexpr quint32 control = 0x1000;
} // namespace carbonmodifiers

struct HotKeyID {
    quint32 signature = 0; // four characters, "MOXN"
    quint32 id = 0;
    bool operator==(const HotKeyID&) const = default;
};

// Packs four characters with the first one highest: "MOXN" gives 0x4D4F584E. The quint8 casts stop
// a negative char from setting the higher bits.
constexpr quint32 fourCharCode(const char (&s)[5]) {
    return (quint32(quint8(s[0])) << 24) | (quint32(quint8(s[1])) << 16) | (quint32(quint8(s[2])) << 8) |
           quint32(quint8(s[3]));
}

using HotKeyRef = quint64;

struct HotKeyRegistration {
    OSStatus status = noErr;
    std::optional<HotKeyRef> ref;
};

// Global hot keys. Main thread; the handler runs on the main thread for every press of a registered key.
class HotKeyService {
public:
    virtual ~HotKeyService() = default;
    virtual OSStatus installHandler(std::function<OSStatus(HotKeyID)> handler) = 0;
    virtual void removeHandler() = 0;
    virtual HotKeyRegistration registerHotKey(quint32 keyCode, quint32 modifiers, HotKeyID id,
                                              quint32 options) = 0;
    virtual OSStatus unregisterHotKey(HotKeyRef ref) = 0;
};

} // namespace moxen::platform
