#pragma once

#include <QtGlobal>
#include <utility>
#include <variant>

namespace moxen {

// A value or the error that prevented it. Core reports failures this way instead of throwing.
template <class T, class E> class Expected {
public:
    Expected(T value)
        : m_state(std::in_place_index<0>, std::move(value)) {}
    Expected(E error)
        : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& {
        Q_ASSERT(ok());
        return *std::get_if<0>(&m_state);
    }
    T& value() & {
        Q_ASSERT(ok());
        return *std::get_if<0>(&m_state);
    }
    T&& value() && {
        Q_ASSERT(ok());
        return std::move(*std::get_if<0>(&m_state));
    }
    const E& error() const {
        Q_ASSERT(!ok());
        return *std::get_if<1>(&m_state);
    }

private:
    std::variant<T, E> m_state;
};

} // namespace moxen
