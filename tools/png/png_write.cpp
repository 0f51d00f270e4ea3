// png_write.cpp — Image to PNG through libpng, written to a temporary file made new and renamed.
#include "tools/png/png_write.h"

#include <png.h>
#include <unistd.h>  // close

#include <cerrno>
#include <csetjmp>  // libpng reports errors by longjmp
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/output_file.h"

namespace {

// Runs the libpng calls; kept apart so no C++ object with a destructor lives across setjmp.
bool write_rows(FILE* file, const Image& image, std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool save_png(const Image& image, const char* path) {
    if (image.width <= 0 || image.height <= 0 || !image.pixels) {
        std::fprintf(stderr, "save_png(%s): empty image\n", path);
        return false;
    }
    // Pixels are 0xAARRGGBB words; PNG wants R, G, B bytes.
    const size_t w = size_t(image.width), h = size_t(image.height);
    std::vector<unsigned char> rgb(w * h * 3);
    for (size_t i = 0; i < w * h; ++i) {
        const uint32_t p = image.pixels[i];
        rgb[3 * i + 0] = uint8_t(p >> 16);
        rgb[3 * i + 1] = uint8_t(p >> 8);
        rgb[3 * i + 2] = uint8_t(p);
    }
    std::vector<png_bytep> rows(h);
    for (size_t y = 0; y < h; ++y) rows[y] = rgb.data() + y * w * 3;

    std::string why;
    const OutputTarget kind = output_target(path, why);
    if (kind == OutputTarget::refused) {
        std::fprintf(stderr, "save_png(%s): %s\n", path, why.c_str());
        return false;
    }
    // A device is written as it is; anything else under a temporary name made new beside the
    // target (never through a link standing there) and renamed when complete.
    PartFile part;
    if (kind == OutputTarget::renamed && !part.create(path, why)) {
        std::fprintf(stderr, "save_png(%s): %s\n", path, why.c_str());
        return false;
    }
    const int fd = kind == OutputTarget::renamed ? part.take_fd() : -1;
    FILE* file = fd < 0 ? std::fopen(path, "wb") : fdopen(fd, "wb");
    if (!file) {
        std::fprintf(stderr, "save_png(%s): %s\n", path, std::strerror(errno));
        if (fd >= 0) close(fd);
        return false;
    }
    const bool written = write_rows(file, image, rows);
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    const int err = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !flushed || !closed) {
        std::fprintf(stderr, "save_png(%s): write failed: %s\n", path, std::strerror(closed ? err : errno));
        return false;
    }
    if (kind == OutputTarget::renamed && !part.commit(why)) {
        std::fprintf(stderr, "save_png(%s): write failed: %s\n", path, why.c_str());
        return false;
    }
    return true;
}
