// picture.cpp — reading a PPM file into an owning Picture.
#include "image/picture.h"

std::optional<Picture> read_picture(const char* path, const DiagnosticSink& sink) {
    int32_t width = 0, height = 0;
    uint32_t* read = load_ppm(path, &width, &height, sink);
    if (!read) return std::nullopt;
    Picture picture{width, height, std::vector<uint32_t>(read, read + size_t(width) * size_t(height))};
    free_ppm(read);
    return picture;
}
