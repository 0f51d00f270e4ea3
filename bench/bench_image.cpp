// bench_image.cpp — full-frame compositing costs: the slide and eclipse paths run these every frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "image/image.h"

namespace {

struct Frame {
    std::vector<uint32_t> store;
    Image image;
    explicit Frame(uint32_t seed) : store(640 * 480), image{640, 480, store.data()} {
        for (uint32_t& p : store) p = (seed = seed * 1664525u + 1013904223u) >> 8;
    }
};

void BM_blit(benchmark::State& state) {
    Frame src(1), dst(2);
    for (auto _ : state) {
        blit(dst.image, -3, 2, src.image);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_blit);

void BM_blit_ckey(benchmark::State& state) {
    Frame src(1), dst(2);
    for (size_t i = 0; i < src.store.size(); i += 3) src.store[i] = 0x00FF0000;  // a third keyed out
    for (auto _ : state) {
        blit_ckey(dst.image, 0, 0, src.image, Color(0x00FF0000u));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_blit_ckey);

void BM_blend(benchmark::State& state) {
    Frame src(1), dst(2);
    for (auto _ : state) {
        blend(dst.image, 0, 0, src.image, 0.37f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_blend);

}  // namespace
