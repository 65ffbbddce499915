#pragma once
// The strip's colours as the tests expect them, written out here on their own
// so that a wrong value in the painter shows, and the swap of red and blue
// between the program's colours and the screen's pixels.

#include <array>
#include <cstddef>
#include <cstdint>

namespace halora_test {

// The program's colour form: 0x00BBGGRR, red in the low byte.
using Color = std::uint32_t;

constexpr Color White = 0xFFFFFF;
constexpr Color FrameColor = 0x30D3D5;
// Columns 1 .. 12 of the band, left to right.
constexpr std::array<Color, 12> BandColors = {
    0x78B83C, 0x78B83C, 0x74B337, 0x6DAC32, 0x64A42A, 0x5C9922,
    0x53901A, 0x4A8712, 0x417E0B, 0x3B7704, 0x377200, 0x367200,
};
// The band's colour in column x = 1 .. 12 of the strip.
constexpr Color BandColor(int x) { return BandColors.at(static_cast<std::size_t>(x - 1)); }

// 0x00RRGGBB (an X pixel, a colour written as rrggbb) to 0x00BBGGRR and
// back: the same swap both ways.
constexpr Color SwapRedBlue(std::uint32_t c) {
    return static_cast<Color>((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
}

}  // namespace halora_test
