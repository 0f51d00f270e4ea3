// bench_effects2d.cpp — one frame of the tunnel, radial and eclipse parts, the noise and the
// eclipse start-up precompute.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "effects/eclipse.h"
#include "effects/p_radial.h"
#include "effects/parts.h"
#include "effects/perlin.h"
#include "effects/tunnel.h"

namespace {

std::vector<uint32_t> frame(size_t(frame_width) * frame_height);
Image frame_image{frame_width, frame_height, frame.data()};

void use_frame() {
    fb = cfb = frame.data();
    fbimg = &frame_image;
}

uint32_t pattern(int x, int y) {
    return uint32_t((x * 3 + y) & 0xFF) << 16 | uint32_t((x ^ (y * 2)) & 0xFF) << 8 | uint32_t((x * y) >> 3 & 0xFF);
}

// Writes a width x height picture into the temporary folder and returns its path.
std::string temp_picture(const char* name, int width, int height) {
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[size_t(y) * width + x] = pattern(x, y);
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    save_image(Image{width, height, pixels.data()}, path.c_str(), print_diagnostic);
    return path;
}

void BM_TunnelFrame(benchmark::State& state) {
    static std::vector<uint32_t> texels(512 * 512);
    static Image texture{512, 512, texels.data()};
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) texels[size_t(y) * 512 + x] = pattern(x, y);
    TunnelTex(&texture);
    InitTunnel();
    use_frame();
    uint32_t time = 1000;
    for (auto _ : state) {
        tunnel_run(time, int32_t(state.range(0)));
        benchmark::DoNotOptimize(frame.data());
        time += 40;
    }
}
BENCHMARK(BM_TunnelFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_RadialFrame(benchmark::State& state) {
    static const bool loaded = radial_load(temp_picture("zolm_bench_radial.ppm", 640, 480).c_str());
    if (!loaded) {
        state.SkipWithError("cannot load the picture");
        return;
    }
    use_frame();
    const uint32_t time = uint32_t(state.range(0));
    for (auto _ : state) {
        radial_run(time, 0);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_RadialFrame)->Arg(0)->Arg(777)->Arg(3000)->Arg(12345)->Unit(benchmark::kMillisecond);

bool load_ramp() {
    static const bool loaded = eclipse_load(temp_picture("zolm_bench_ramp.ppm", 256, 1).c_str());
    return loaded;
}

void BM_EclipseFrame(benchmark::State& state) {
    if (!load_ramp()) {
        state.SkipWithError("cannot load the ramp");
        return;
    }
    eclipse_render(64);
    eclipse_render(65);
    use_frame();
    for (auto _ : state) {
        eclipse_run(10200, 0);  // pictures 64 and 65, crossfaded
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_EclipseFrame)->Unit(benchmark::kMillisecond);

void BM_Noise3(benchmark::State& state) {
    double p[3] = {0.3, 1.7, 2.9};
    for (auto _ : state) {
        benchmark::DoNotOptimize(noise3(p));
        p[0] += 0.013;
        p[1] += 0.007;
        p[2] += 0.011;
    }
}
BENCHMARK(BM_Noise3);

// All 128 corona pictures, as eclipse_init renders them (argument: worker threads, 0 = none).
void BM_EclipsePrecompute(benchmark::State& state) {
    if (!load_ramp()) {
        state.SkipWithError("cannot load the ramp");
        return;
    }
    for (auto _ : state) eclipse_render_all(unsigned(state.range(0)), LoadProgress{});
}
BENCHMARK(BM_EclipsePrecompute)
    ->Arg(2)
    ->Arg(0)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
