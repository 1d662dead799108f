#pragma once
// The virtual key codes of the keys Moxen and the simulated Mac act on, as the Mac's keyboard events carry
// them (those of an ANSI keyboard; they name a key's place, not its character).

namespace moxen::platform::keycode {

constexpr int b = 11;
constexpr int k = 40;
constexpr int returnKey = 36;
constexpr int tab = 48;
constexpr int space = 49;
constexpr int escape = 53;
constexpr int enter = 76;
constexpr int f5 = 96;
constexpr int f8 = 100;
constexpr int left = 123;
constexpr int right = 124;
constexpr int down = 125;
constexpr int up = 126;

} // namespace moxen::platform::keycode
