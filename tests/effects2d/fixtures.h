// fixtures.h — shared helpers of the 2D effect tests: a frame to draw into and synthetic pictures.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "demo/part.h"
#include "image/image.h"
#include "tests/support/test_support.h"

namespace e2d {

// A 640 x 480 buffer and the frame target over it that a part draws into.
struct Frame {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(frame_width) * frame_height, 0);
    FrameTarget target{pixels.data()};
    Image& image = target.fbimg;

    Frame() = default;
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    void fill(uint32_t value) { std::fill(pixels.begin(), pixels.end(), value); }
};

// A deterministic picture: every channel a different mix of x and y, fourth byte 0.
inline uint32_t pattern_pixel(int x, int y) {
    const uint32_t r = uint32_t(x * 3 + y) & 0xFF;
    const uint32_t g = uint32_t(x ^ (y * 2)) & 0xFF;
    const uint32_t b = uint32_t((x * y) >> 3) & 0xFF;
    return r << 16 | g << 8 | b;
}

// Writes a width x height PPM of colour(x, y) under dir and returns its path.
template <typename ColourFn>
std::string write_ppm(const std::string& dir, const std::string& name, int width, int height,
                      ColourFn colour) {
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            bytes += char(c >> 16 & 0xFF);
            bytes += char(c >> 8 & 0xFF);
            bytes += char(c & 0xFF);
        }
    }
    const std::string path = dir + "/" + name;
    zt::write_file(path, bytes);
    return path;
}

}  // namespace e2d
