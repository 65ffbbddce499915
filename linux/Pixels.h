#pragma once
// The picture's pixels are 0x00BBGGRR (red in the low byte); X11's 24-bit
// TrueColor visuals and the toolkit's 32-bit RGB images take 0x00RRGGBB.

#include <cstddef>
#include <cstdint>

namespace halora {

constexpr std::uint32_t ToXrgb(std::uint32_t p) { return (p & 0x00FF00) | (p & 0xFF) << 16 | (p >> 16 & 0xFF); }

inline void ToXrgb(const std::uint32_t* from, std::size_t count, std::uint32_t* to) {
    for (std::size_t i = 0; i < count; ++i) to[i] = ToXrgb(from[i]);
}

}  // namespace halora
