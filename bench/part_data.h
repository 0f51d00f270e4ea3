// part_data.h — synthetic pictures of the sizes the demo ships, for every part of the table,
// in a scratch folder the benchmarks initialise their parts from; and the loop that times a
// part's frames.
#pragma once

#include <unistd.h>  // chdir, getpid

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "demo/part.h"
#include "image/image.h"

namespace bench_data {

inline uint32_t rgb(int r, int g, int b) {
    return uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255);
}

inline void save(const std::string& path, int w, int h, const std::function<uint32_t(int, int)>& pattern) {
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = pattern(x, y);
    if (!save_image(Image{w, h, pixels.data()}, path.c_str(), print_diagnostic)) std::abort();
}

// Every picture the parts read, under dir/data; the overlays leave the scene band visible.
inline void write_data(const std::string& dir) {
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
    save(dir + "/data/tunnel.ppm", 512, 512, [](int x, int y) { return rgb(x * 3 + y, x ^ (y * 2), (x * y) >> 3); });
    save(dir + "/data/zolm.ppm", 640, 480, [](int x, int y) { return rgb(x, y, (x + y) / 4); });
    save(dir + "/data/ecl_grad.ppm", 256, 1, [](int x, int) { return rgb(255, x, x / 2); });
}

// Runs fn with the working directory at dir (which holds data/); returns fn's result.
inline bool in_folder(const std::string& dir, const std::function<bool()>& fn) {
    const std::string back = std::filesystem::current_path().string();
    if (chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "cannot enter %s\n", dir.c_str());
        return false;
    }
    const bool result = fn();
    if (chdir(back.c_str()) != 0) std::abort();
    return result;
}

// Runs fn with the working directory at a scratch folder holding the pictures (the parts read
// "data/..."); the folder is removed afterwards. Returns fn's result.
inline bool in_data_dir(const char* label, const std::function<bool()>& fn) {
    const std::string dir =
        std::filesystem::temp_directory_path().string() + "/zolm_" + label + "_" + std::to_string(getpid());
    write_data(dir);
    const bool result = in_folder(dir, fn);
    std::filesystem::remove_all(dir);
    return result;
}

// One 640x480 frame of part per iteration, the clock stepping by step ms and starting again at
// period ms, so that the frames walk through the part's motion.
inline void run_frames(benchmark::State& state, Part& part, uint32_t step, uint32_t period) {
    std::vector<uint32_t> frame(frame_pixels);
    FrameTarget target(frame.data());
    uint32_t time = 0;
    for (auto _ : state) {
        part.run(target, time, 0);
        time = (time + step) % period;
        benchmark::ClobberMemory();
    }
}

}  // namespace bench_data
