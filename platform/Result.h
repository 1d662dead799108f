#pragma once

#include <QString>
#include <optional>
#include <utility>

namespace moxen::platform {

// A system error as the platform reports it: a human-readable description.
struct SystemError {
    QString description;
};

// The value of a call that can fail with a described error. No exceptions cross the seam.
template <class T> class Result {
public:
    Result(T value)
        : m_value(std::move(value)) {}
    Result(SystemError error)
        : m_error(std::move(error)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const SystemError& error() const { return m_error; }

private:
    std::optional<T> m_value;
    SystemError m_error;
};

// Success or a described error, for calls without a value.
using Status = std::optional<SystemError>;

} // namespace moxen::platform
