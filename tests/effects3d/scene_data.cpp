// scene_data.cpp — synthetic input pictures for the 3D parts and the frame they draw into.
#include "tests/effects3d/scene_data.h"

#include <gtest/gtest.h>
#include <unistd.h>  // chdir, getcwd

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "tests/support/test_support.h"

#include "gl/gl.h"

namespace e3d {
namespace {

using Pattern = uint32_t (*)(int x, int y);

// Returns void because a fatal gtest assertion needs it. A failed save ends only this function,
// and the caller goes on to the next picture.
void save(const std::string& dir, const std::string& name, int w, int h, Pattern pattern) {
    std::filesystem::create_directories(dir + "/data");
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = pattern(x, y);
    const Image image{w, h, pixels.data()};
    ASSERT_TRUE(save_image(image, (dir + "/data/" + name).c_str(), print_diagnostic)) << name;
}

// Nothing is masked here: a component above 255 would spill into the next channel, so patterns
// must keep theirs within 0 to 255.
uint32_t rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

uint32_t checker(int x, int y) {
    return ((x / 8 + y / 8) & 1) ? rgb(230, 40, 30) : rgb(250, 250, 250);
}
// In range for the 64 x 64 size written below: at (63, 63) it gives 183, 153, 137. A much larger
// picture would overflow red and drive blue negative.
uint32_t tiles(int x, int y) {
    return (x % 32 < 2 || y % 32 < 2) ? rgb(40, 40, 60) : rgb(120 + x, 90 + y, 200 - x);
}
uint32_t marble(int x, int y) {
    return rgb((x * 7 + y * 3) & 255, (x * y) & 255, (x ^ y) * 4 & 255);
}
uint32_t bumps(int x, int y) {
    // Mostly straight up (blue is y), tilted in x (red) and z (green) in a ripple pattern.
    return rgb(128 + ((x % 16) - 8) * 6, 128 + ((y % 16) - 8) * 6, 240);
}
uint32_t gold(int x, int y) { return rgb(255 - x / 2, 180 - y / 2, 40 + (x + y) / 4); }
uint32_t banner(int x, int y) { return rgb(x & 255, y * 4, 128); }
uint32_t plain(int x, int y) { return rgb(x & 255, y & 255, 77); }

}  // namespace

// The bands are tested first, so the corners belong to them and not to the side columns: (5, 10)
// is rgb(20, 10, 5), but (5, 200) is black.
uint32_t overlay_pixel(int x, int y) {
    if (y < 60 || y >= 420) {
        // The top and bottom bands: opaque, with a transparent stripe to show they stay empty.
        return (x >= 300 && x < 340) ? 0x00FF0000u : rgb(20, y & 255, x & 255);
    }
    if (x < 16) return 0;                   // black replaces the scene too
    if (x >= 624) return rgb(250, 250, 0);  // a frame of opaque colour on both sides
    return 0x00FF0000u;                     // the scene shows through
}

void write_picture(const std::string& dir, const std::string& name, int w, int h) {
    save(dir, name, w, h, plain);
}

void write_scene_data(const std::string& dir, bool black_floor) {
    save(dir, "overlap.ppm", 64, 64, black_floor ? Pattern([](int, int) { return 0u; }) : tiles);
    save(dir, "marble.ppm", 64, 64, marble);
    save(dir, "title.ppm", 640, 60, banner);
    // The banner turned by 180 degrees: pixel (0, 0) takes banner(639, 59), which is rgb(127, 236,
    // 128).
    save(dir, "foot.ppm", 640, 60, [](int x, int y) { return banner(639 - x, 59 - y); });
    save(dir, "amiga.ppm", 64, 32, checker);
    save(dir, "phong.ppm", 640, 480, overlay_pixel);
    save(dir, "norm.ppm", 64, 64, bumps);
    save(dir, "refgold.ppm", 128, 128, gold);
    save(dir, "norm_over.ppm", 640, 480, overlay_pixel);
}

// The working directory belongs to the whole process, so no other thread may use relative paths
// while fn runs. A failed change aborts, since later relative paths would resolve in the wrong
// place.
int in_dir(const std::string& dir, const std::function<int()>& fn) {
    char saved[PATH_MAX];
    if (!getcwd(saved, sizeof saved) || chdir(dir.c_str()) != 0) std::abort();
    const int result = fn();
    if (chdir(saved) != 0) std::abort();
    return result;
}

bool init_part(const std::string& dir, Part& part) {
    return in_dir(dir, [&] { return part.init(zt::process_sink(), LoadProgress{}) ? 1 : 0; }) == 1;
}

// Returns a reference, so there is no null to report an unknown name with; it aborts instead.
Part& Scene::part(const std::string& name) {
    if (name == "slimy") return slimy;
    if (name == "amiga") return amiga;
    if (name == "glow") return glow;
    std::abort();
}

// The context is created before any part's init. With reversed set, 2 - i walks glow, amiga,
// slimy. The first failure stops the loop, leaving the later parts uninitialised.
bool init_parts(const std::string& dir, Scene& scene, bool reversed) {
    fglCreateContext();
    Part* const in_order[] = {&scene.slimy, &scene.amiga, &scene.glow};
    for (int i = 0; i < 3; ++i)
        if (!init_part(dir, *in_order[reversed ? 2 - i : i])) return false;
    return true;
}

// The target is built over the buffer of pixels, so pixels must be initialised first and never
// resized.
Frame::Frame(uint32_t fill) : pixels(640 * 480, fill), target(pixels.data()) {}

}  // namespace e3d
