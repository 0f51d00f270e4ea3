// picture.h — Picture, the one owning picture type: width, height and the pixels in a vector.
//
// Loaders return a Picture; drawing code takes the non-owning Image view of one. A view stays
// valid while its Picture lives and its pixels are not reassigned. Pictures read at start-up
// are kept by the module that reads them until the process ends.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "image/image.h"

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // row by row, width * height, 0xAARRGGBB

    Image view() { return Image{width, height, pixels.data()}; }
    bool empty() const { return pixels.empty(); }
};

// Reads a PPM as load_ppm does (same checks, same reports to sink); nothing after its report
// when the file is not a readable picture.
std::optional<Picture> read_picture(const char* path, const DiagnosticSink& sink);
