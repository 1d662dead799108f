#pragma once

#include "platform/WindowServer.h"

#include <QVariantList>
#include <optional>

namespace moxen::test {

// The window server of a process with the list tampered with: dictionaries put in front of the real
// ones, a list given outright, or a failing call. Counts the calls. Level keys pass through.
class WindowListDouble final : public platform::WindowServer {
public:
    explicit WindowListDouble(platform::WindowServer& real)
        : m_real(real) {}

    QVariantList prepended;
    std::optional<QVariantList> replacement; // instead of the real list
    bool fails = false;
    int calls = 0;

    std::optional<QVariantList> copyWindowInfo(quint32 options, quint32 relativeToWindow) override {
        ++calls;
        if (fails)
            return std::nullopt;
        if (replacement)
            return replacement;
        auto list = m_real.copyWindowInfo(options, relativeToWindow);
        if (!list)
            return list;
        return prepended + *list;
    }
    int windowLevelForKey(platform::WindowLevelKey key) const override {
        return m_real.windowLevelForKey(key);
    }

private:
    platform::WindowServer& m_real;
};

} // namespace moxen::test
