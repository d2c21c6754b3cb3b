#pragma once
// Key names as the --keys option writes them ("shift+Insert", "ctrl+v") and the X keysyms they
// stand for.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace nimbra::press {

// The keysyms of the names joined by "+", in order; nullopt when a name is not known. Modifier
// names (shift, ctrl, control, alt, super, meta) and key names (Insert, Home, BackSpace, F1...)
// are taken in any case; a single letter or digit is its own key.
std::optional<std::vector<std::uint32_t>> keysyms(std::string_view keys);

// Keysyms of the keys nimbra-fix sends of its own.
namespace keysym {
inline constexpr std::uint32_t shift = 0xffe1;
inline constexpr std::uint32_t control = 0xffe3;
inline constexpr std::uint32_t home = 0xff50;
inline constexpr std::uint32_t left = 0xff51;
inline constexpr std::uint32_t right = 0xff53;
inline constexpr std::uint32_t backspace = 0xff08;
} // namespace keysym

} // namespace nimbra::press
