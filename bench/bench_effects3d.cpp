// bench_effects3d.cpp — one 640x480 frame of each 3D part (slimy, amiga, glow), one thread.
// The demo's frame budget is 25 ms and a crossfade may run two 3D parts in one frame.
#include <benchmark/benchmark.h>
#include <unistd.h>  // chdir, getpid

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "effects/parts.h"
#include "image/image.h"

namespace {

uint32_t rgb(int r, int g, int b) {
    return uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255);
}

template <class Fn>
void save(const std::string& path, int w, int h, Fn pattern) {
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = pattern(x, y);
    if (!save_image(Image{w, h, pixels.data()}, path.c_str(), print_diagnostic)) std::abort();
}

// Pictures of the sizes the demo ships, with an overlay that leaves the scene band visible.
void write_data(const std::string& dir) {
    std::filesystem::create_directories(dir + "/data");
    const auto overlay = [](int x, int y) {
        return (y < 60 || y >= 420 || x < 16 || x >= 624) ? rgb(x, y, 40) : 0x00FF0000u;
    };
    save(dir + "/data/overlap.ppm", 256, 256, [](int x, int y) { return rgb(x, y, x ^ y); });
    save(dir + "/data/marble.ppm", 256, 256, [](int x, int y) { return rgb(x * 3, y * 5, x + y); });
    save(dir + "/data/title.ppm", 640, 60, [](int x, int y) { return rgb(x, y, 9); });
    save(dir + "/data/foot.ppm", 640, 60, [](int x, int y) { return rgb(y, x, 9); });
    save(dir + "/data/amiga.ppm", 256, 128, [](int x, int y) {
        return ((x / 32 + y / 32) & 1) ? rgb(230, 30, 30) : rgb(250, 250, 250);
    });
    save(dir + "/data/phong.ppm", 640, 480, overlay);
    save(dir + "/data/norm.ppm", 256, 256,
         [](int x, int y) { return rgb(128 + (x % 32 - 16) * 4, 128 + (y % 32 - 16) * 4, 240); });
    save(dir + "/data/refgold.ppm", 256, 256,
         [](int x, int y) { return rgb(255 - x / 2, 180 - y / 2, 40 + (x + y) / 8); });
    save(dir + "/data/norm_over.ppm", 640, 480, overlay);
}

// Initialises the three parts once per process, in the demo's order, from a scratch folder.
void init_once() {
    static const bool ready = [] {
        const std::string dir = std::filesystem::temp_directory_path().string() +
                                "/zolm_bench_effects3d_" + std::to_string(getpid());
        write_data(dir);
        const std::string back = std::filesystem::current_path().string();
        if (chdir(dir.c_str()) != 0) std::abort();
        const bool ok = slimy_init() == 0 && amiga_init() == 0 && glow_init() == 0;
        if (chdir(back.c_str()) != 0) std::abort();
        std::filesystem::remove_all(dir);
        return ok;
    }();
    if (!ready) std::abort();
}

void run_part(benchmark::State& state, void (*run)(uint32_t, int32_t)) {
    init_once();
    std::vector<uint32_t> frame(640 * 480);
    Image image{640, 480, frame.data()};
    fb = cfb = frame.data();
    fbimg = &image;
    uint32_t time = 0;
    for (auto _ : state) {
        run(time, 0);
        time = (time + 40) % 20000;  // walk through the motion at the demo's frame rate
        benchmark::ClobberMemory();
    }
    fb = cfb = nullptr;
    fbimg = nullptr;
}

void BM_slimy(benchmark::State& state) { run_part(state, slimy_run); }
void BM_amiga(benchmark::State& state) { run_part(state, amiga_run); }
void BM_glow(benchmark::State& state) { run_part(state, glow_run); }
BENCHMARK(BM_slimy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_amiga)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_glow)->Unit(benchmark::kMillisecond);

}  // namespace
