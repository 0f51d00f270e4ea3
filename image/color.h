// color.h — the 4-byte Color and color_mix, the one rule by which two colours are mixed.
//
// A pixel is 0xAARRGGBB: in memory byte 0 blue, 1 green, 2 red, 3 a fourth byte.
// A Color has exactly that layout. Everything here is header-only so the full-frame
// passes (crossfade, fade, flashes, blur, fog) inline the mix into their loops.
#pragma once

#include <cstdint>

struct Color {
    uint32_t value = 0;  // same layout as a pixel

    constexpr Color() = default;
    // From a 32-bit pixel value, e.g. pure red with byte 3 = 0 (the slide key).
    constexpr explicit Color(uint32_t pixel) : value(pixel) {}
    // From three channel bytes in byte order: b0 into byte 0 (blue), b1 green, b2 red; byte 3 = 0.
    constexpr Color(uint8_t b0, uint8_t b1, uint8_t b2)
        : value(uint32_t(b0) | uint32_t(b1) << 8 | uint32_t(b2) << 16) {}

    constexpr uint8_t byte(int i) const { return uint8_t(value >> (8 * i)); }
    constexpr bool operator==(Color o) const { return value == o.value; }
    constexpr bool operator!=(Color o) const { return value != o.value; }
};

// Mix a and b with weight w (clamped to 0..255): bytes 0-2 become (a*(255-w) + b*w) >> 8,
// byte 3 becomes 0xFF. The weights add up to 255, so even w = 0 darkens by 1/256.
constexpr uint32_t color_mix(uint32_t a, uint32_t b, int w) {
    const uint32_t wb = uint32_t(w < 0 ? 0 : (w > 255 ? 255 : w));
    const uint32_t wa = 255 - wb;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFF;
        const uint32_t cb = (b >> shift) & 0xFF;
        out |= ((ca * wa + cb * wb) >> 8) << shift;
    }
    return out;
}

constexpr Color color_mix(Color a, Color b, int w) { return Color(color_mix(a.value, b.value, w)); }
