// bench_scaler.cpp — one frame scaled onto common screen and video sizes: the players do it
// every frame in full screen, the video export for every frame at --size.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/scaler.h"

namespace {

// args: target width, height, policy (0 sharp, 1 integer).
void BM_scale_frame(benchmark::State& state) {
    const Size target{int32_t(state.range(0)), int32_t(state.range(1))};
    const ScalePolicy policy = state.range(2) == 0 ? ScalePolicy::sharp : ScalePolicy::integer;
    std::vector<uint32_t> src(640 * 480);
    uint32_t seed = 1;
    for (uint32_t& p : src) p = (seed = seed * 1664525u + 1013904223u) >> 8;
    std::vector<uint32_t> dst(size_t(target.w) * size_t(target.h));
    const ScaleLayout layout = plan_scale({640, 480}, target, policy);
    clear_borders(dst.data(), target.w, layout);
    for (auto _ : state) {
        scale_frame(src.data(), dst.data(), target.w, layout);
        benchmark::ClobberMemory();
    }
    state.SetLabel(policy == ScalePolicy::sharp ? "sharp" : "integer");
}
BENCHMARK(BM_scale_frame)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({2560, 1440, 0})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
