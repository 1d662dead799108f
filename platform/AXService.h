#pragma once

#include "platform/Geometry.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace moxen::platform {

// Error codes of accessibility calls. Only success matters to callers; the rest are told apart for tests.
enum class AXError : int {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    cannotComplete = -25204, // the application did not answer within the messaging timeout
    attributeUnsupported = -25205,
    apiDisabled = -25211, // the process is not trusted
    noValue = -25212,
};

// An accessibility element of some process. Opaque to callers; the service behind the seam subclasses it.
class AXElementObject {
public:
    virtual ~AXElementObject() = default;
};
using AXElement = std::shared_ptr<AXElementObject>;

// An accessibility value: a typed box holding a point, a size or something else.
struct AXValue {
    enum Kind : int { illegal = 0, cgPoint = 1, cgSize = 2, cgRect = 3, cfRange = 4 };
    Kind kind = illegal;
    double a = 0, b = 0, c = 0, d = 0;
};

// What an attribute read hands back, loosely typed as the real API is: an element, a list, an
// accessibility value, a string, a number, a boolean, or nothing.
struct AXAnyValue {
    std::variant<std::monostate, AXElement, std::vector<AXAnyValue>, AXValue, QString, double, bool> value;

    bool isElement() const { return std::holds_alternative<AXElement>(value) && std::get<AXElement>(value); }
    bool isAXValue() const { return std::holds_alternative<AXValue>(value); }
    bool isString() const { return std::holds_alternative<QString>(value); }
    bool isList() const { return std::holds_alternative<std::vector<AXAnyValue>>(value); }
    bool isNull() const { return std::holds_alternative<std::monostate>(value); }
};

// The point inside an accessibility value, or nothing when it holds another kind.
inline std::optional<ServerPoint> axPoint(const AXAnyValue& v) {
    if (!v.isAXValue() || std::get<AXValue>(v.value).kind != AXValue::cgPoint)
        return std::nullopt;
    const auto& x = std::get<AXValue>(v.value);
    return ServerPoint{x.a, x.b};
}
struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};
inline std::optional<Size> axSize(const AXAnyValue& v) {
    if (!v.isAXValue() || std::get<AXValue>(v.value).kind != AXValue::cgSize)
        return std::nullopt;
    const auto& x = std::get<AXValue>(v.value);
    return Size{x.a, x.b};
}

// The accessibility API. Reads block until the other process answers or the element's messaging timeout
// passes, so every call is safe from any thread.
class AXService {
public:
    virtual ~AXService() = default;

    virtual bool isProcessTrusted() const = 0;
    // Shows the system's own permission request when not trusted; the result is not used.
    virtual void requestTrustWithPrompt() = 0;

    virtual AXElement createApplication(qint32 pid) = 0;
    virtual AXError setMessagingTimeout(const AXElement& element, double seconds) = 0;
    // Attribute names as the system spells them: "AXExtrasMenuBar", "AXMenuBar", "AXChildren",
    // "AXPosition", "AXSize", "AXIdentifier", "AXDescription", "AXTitle".
    virtual AXError copyAttributeValue(const AXElement& element, const QString& attribute,
                                       AXAnyValue& value) = 0;
};

} // namespace moxen::platform
