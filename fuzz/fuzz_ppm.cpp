// fuzz_ppm.cpp — arbitrary bytes as a PPM file: the reader must refuse them cleanly or return
// a picture that survives a save and a reload unchanged.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_files.h"
#include "image/image.h"

namespace {

// What load_ppm accepted: sane sizes, fourth bytes clear, identical through save_image and
// load_image, and the saved file exactly header plus three bytes per pixel.
void check_accepted(const uint32_t* pixels, int32_t width, int32_t height) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384) fuzz::fail("size out of range");
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i)
        if (pixels[i] >> 24) fuzz::fail("fourth byte set in a read pixel");

    const std::string out = fuzz::scratch_dir() + "/out.ppm";
    Image image{width, height, const_cast<uint32_t*>(pixels)};
    if (!save_image(image, out.c_str(), {})) fuzz::fail("save_image failed");
    Image back;
    if (!load_image(back, out.c_str(), {})) fuzz::fail("reload of a saved picture failed");
    if (back.width != width || back.height != height ||
        std::memcmp(back.pixels, pixels, count * 4) != 0)
        fuzz::fail("save and reload changed the picture");
    free_ppm(back.pixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::put_file("in.ppm", data, size);

    int32_t width = -7, height = -7;
    uint32_t* pixels = load_ppm(path.c_str(), &width, &height, {});  // the messages are dropped
    if (pixels) {
        check_accepted(pixels, width, height);
    } else if (width != -7 || height != -7) {
        fuzz::fail("size outputs written on failure");
    }

    // load_image must agree with load_ppm and leave the image alone when it fails.
    uint32_t sentinel = 0;
    Image image{-3, -4, &sentinel};
    const bool loaded = load_image(image, path.c_str(), {});
    if (loaded != (pixels != nullptr)) fuzz::fail("load_image and load_ppm disagree");
    if (loaded) {
        if (image.width != width || image.height != height ||
            std::memcmp(image.pixels, pixels, size_t(width) * size_t(height) * 4) != 0)
            fuzz::fail("load_image read a different picture");
        free_ppm(image.pixels);
    } else if (image.width != -3 || image.height != -4 || image.pixels != &sentinel) {
        fuzz::fail("failed load_image changed the image");
    }
    free_ppm(pixels);
    return 0;
}
