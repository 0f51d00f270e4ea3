// bench_compose.cpp — the frame composition's own cost: clears, crossfade, flashes, end fade.
//
// The parts here draw nothing (or fill one colour), so what is measured is the overhead the
// timeline adds around the effects. Budget for all of it together: 1 ms per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "demo/demo.h"
#include "demo/overlays.h"

namespace {

std::vector<uint32_t> screen(frame_pixels);
FrameTarget target(screen.data());

// Draws nothing, or fills its frame with one colour.
class Trivial final : public Part {
public:
    explicit Trivial(bool fills) : fills_(fills) {}
    bool init(const DiagnosticSink&, const LoadProgress&) override { return true; }
    void run(FrameTarget& frame, uint32_t, int32_t) override {
        if (fills_) std::fill(frame.fb, frame.fb + frame_pixels, 0x00336699u);
    }

private:
    bool fills_;
};

void setup() {
    static const bool registered = [] {
        add_part(std::make_unique<Trivial>(false), "empty");
        add_part(std::make_unique<Trivial>(true), "fill");
        return true;
    }();
    (void)registered;
    play_schedule(Schedule{}, SlideCache{});
}

void compose(benchmark::State& state, uint32_t t) {
    for (auto _ : state) {
        run_demo(target, t);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
}

void BM_NoPart(benchmark::State& state) {
    setup();
    add_part_inst("empty", 100000, 100001, false);  // keeps the demo going, inactive at t
    end_demo_at(100001);
    compose(state, 1000);
}
BENCHMARK(BM_NoPart);

void BM_OneTrivialPart(benchmark::State& state) {
    setup();
    add_part_inst("empty", 0, 100000, false);
    end_demo_at(100000);
    compose(state, 1000);
}
BENCHMARK(BM_OneTrivialPart);

void BM_Crossfade(benchmark::State& state) {
    setup();
    add_part_inst("empty", 0, 2000, false);
    add_part_inst("fill", 1000, 100000, false);
    end_demo_at(100000);
    compose(state, 1500);
}
BENCHMARK(BM_Crossfade);

// Everything the timeline adds in one frame: clears, a crossfade of two trivial parts,
// two active flashes and the end fade.
void BM_CrossfadeTwoFlashesEndFade(benchmark::State& state) {
    setup();
    add_part_inst("empty", 0, 2000, false);
    add_part_inst("empty", 1000, 3000, false);
    add_flash(1500, 1000, Color(255, 255, 255));
    add_flash(1600, 1000, Color(0, 128, 255));
    end_demo_at(3000);
    compose(state, 1500);
}
BENCHMARK(BM_CrossfadeTwoFlashesEndFade);

}  // namespace
