#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace moxen::fuzz {

// Reads choices out of fuzzer bytes, front to back; once the bytes run out every choice is the first one.
// A small stand-in for clang's data provider, so that the suite can replay inputs with any compiler.
class ByteRecipe {
public:
    ByteRecipe(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size) {}

    // A whole number from min to max, both included.
    template <class T> T ConsumeIntegralInRange(T min, T max) {
        const std::uint64_t range = std::uint64_t(max) - std::uint64_t(min);
        std::uint64_t raw = 0;
        for (std::uint64_t seen = 0; seen < range && m_offset < m_size; seen = (seen << 8) | 0xff)
            raw = (raw << 8) | m_data[m_offset++];
        return range == ~std::uint64_t(0) ? T(std::uint64_t(min) + raw)
                                          : T(std::uint64_t(min) + raw % (range + 1));
    }
    template <class T> T ConsumeIntegral() {
        T value{};
        const std::size_t n = sizeof(T) < m_size - m_offset ? sizeof(T) : m_size - m_offset;
        std::memcpy(&value, m_data + m_offset, n);
        m_offset += n;
        return value;
    }
    bool ConsumeBool() { return ConsumeIntegralInRange<int>(0, 1) == 1; }
    double ConsumeDouble() {
        const auto bits = ConsumeIntegral<std::uint64_t>();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::string ConsumeString(std::size_t maxLength) {
        const std::size_t length = ConsumeIntegralInRange<std::size_t>(0, maxLength);
        const std::size_t n = length < m_size - m_offset ? length : m_size - m_offset;
        std::string out(reinterpret_cast<const char*>(m_data + m_offset), n);
        m_offset += n;
        return out;
    }
    template <class T, std::size_t N> T PickValueInArray(const T (&values)[N]) {
        return values[ConsumeIntegralInRange<std::size_t>(0, N - 1)];
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};

} // namespace moxen::fuzz
