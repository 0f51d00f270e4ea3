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

// Bytes 0-2 of the result are (a*wa + b*wb) >> 8 byte by byte, byte 3 is 0; wa + wb must
// not exceed 256. Red and blue travel together in one lane pair: each product stays below
// 2^16, so the lanes never carry into each other and one multiply serves both. The
// per-pixel passes call this with weights worked out once for the whole pass.
constexpr uint32_t mix_bytes(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb) {
    const uint32_t rb = ((a & 0xFF00FFu) * wa + (b & 0xFF00FFu) * wb) >> 8 & 0xFF00FFu;
    const uint32_t g = ((a & 0xFF00u) * wa + (b & 0xFF00u) * wb) >> 8 & 0xFF00u;
    return rb | g;
}

// Mix a and b with weight w (clamped to 0..255): bytes 0-2 become (a*(255-w) + b*w) >> 8,
// byte 3 becomes 0xFF. The weights add up to 255, so even w = 0 darkens by 1/256.
constexpr uint32_t color_mix(uint32_t a, uint32_t b, int w) {
    const uint32_t wb = uint32_t(w < 0 ? 0 : (w > 255 ? 255 : w));
    return 0xFF000000u | mix_bytes(a, b, 255 - wb, wb);
}

constexpr Color color_mix(Color a, Color b, int w) { return Color(color_mix(a.value, b.value, w)); }
