// frame_png.h — whole frames as lossless PNG files for the golden-frame tests.
//
// The picture is stored as 8-bit RGB, so any viewer (and a code review) shows it; the pixels'
// fourth bytes, which viewers would take for transparency, travel in a private ancillary chunk
// that viewers skip. Reading gives back every byte of every pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/image.h"

namespace zt {

struct Frame {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row
    Image view() { return Image{width, height, pixels.data()}; }
};

// False when the file cannot be written.
bool write_frame_png(const Image& frame, const std::string& path);
// False when the file is missing or is not such a PNG.
bool read_frame_png(const std::string& path, Frame& out);

}  // namespace zt
