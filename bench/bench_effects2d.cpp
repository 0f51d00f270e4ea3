// bench_effects2d.cpp — one frame of the tunnel, radial and eclipse parts, the noise and the
// eclipse start-up precompute.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/part.h"
#include "diag/diagnostics.h"
#include "effects/eclipse.h"
#include "effects/p_radial.h"
#include "effects/p_tunnel.h"
#include "effects/perlin.h"

namespace {

std::vector<uint32_t> frame(size_t(frame_width) * frame_height);
FrameTarget target(frame.data());

void to_process_sink(const Diagnostic& d) { report(d); }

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
    TunnelPart part;
    if (!part.load(print_diagnostic, temp_picture("zolm_bench_tunnel.ppm", 512, 512).c_str())) {
        state.SkipWithError("cannot load the texture");
        return;
    }
    part.run(target, 0, 1);  // builds the view's tables, as start-up does
    uint32_t time = 1000;
    for (auto _ : state) {
        part.run(target, time, int32_t(state.range(0)));
        benchmark::DoNotOptimize(frame.data());
        time += 40;
    }
}
BENCHMARK(BM_TunnelFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_RadialFrame(benchmark::State& state) {
    RadialPart part;
    if (!part.load(print_diagnostic, temp_picture("zolm_bench_radial.ppm", 640, 480).c_str())) {
        state.SkipWithError("cannot load the picture");
        return;
    }
    const uint32_t time = uint32_t(state.range(0));
    for (auto _ : state) {
        part.run(target, time, 0);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_RadialFrame)->Arg(0)->Arg(777)->Arg(3000)->Arg(12345)->Unit(benchmark::kMillisecond);

bool load_ramp(Corona& corona) {
    return corona.load(to_process_sink, temp_picture("zolm_bench_ramp.ppm", 256, 1).c_str());
}

void BM_EclipseFrame(benchmark::State& state) {
    EclipsePart part;
    if (!load_ramp(part.corona())) {
        state.SkipWithError("cannot load the ramp");
        return;
    }
    part.corona().render(64);
    part.corona().render(65);
    for (auto _ : state) {
        part.run(target, 10200, 0);  // pictures 64 and 65, crossfaded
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

// All 128 corona pictures, as the part's start-up renders them (argument: worker threads, 0 = none).
void BM_EclipsePrecompute(benchmark::State& state) {
    Corona corona;
    if (!load_ramp(corona)) {
        state.SkipWithError("cannot load the ramp");
        return;
    }
    for (auto _ : state) corona.render_all(unsigned(state.range(0)), LoadProgress{});
}
BENCHMARK(BM_EclipsePrecompute)
    ->Arg(2)
    ->Arg(0)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
