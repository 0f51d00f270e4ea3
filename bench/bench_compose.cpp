// bench_compose.cpp — the frame composition's own cost: clears, crossfade, flashes, end fade.
//
// The parts here draw nothing (or fill one colour), so what is measured is the overhead the
// timeline adds around the effects. Budget for all of it together: 1 ms per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "demo/demo.h"
#include "demo/overlays.h"
#include "demo/schedule.h"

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

// A frame at 100 s of the part that fills, under the flashes of schedule; no end fade.
void compose_with_flashes(benchmark::State& state, Schedule schedule) {
    setup();
    play_schedule(std::move(schedule), SlideCache{});
    add_part_inst("fill", 0, 300000, false);
    end_demo_at(300000);
    compose(state, 100000);
}

// The frame the flash benchmarks are held to: the same part, no flash.
void BM_FlashesNone(benchmark::State& state) { compose_with_flashes(state, Schedule{}); }
BENCHMARK(BM_FlashesNone);

// Sixteen lines "flashes r1g1b1 100000 1 4096 200000 0": all active at 100 s, all of
// strength 0, each one still darkening by 1/256.
void BM_FlashesInvisible(benchmark::State& state) {
    Schedule schedule;
    for (int64_t i = 0; i < state.range(0); ++i)
        schedule.flashes.push_back(Flash{100000 + uint32_t(i % 4096), 200000, Color(255, 255, 255), 0});
    compose_with_flashes(state, std::move(schedule));
}
BENCHMARK(BM_FlashesInvisible)->Arg(256)->Arg(65536)->Unit(benchmark::kMillisecond);

// Lines "flash r1g1b1 100000 200000" (4 MiB of them): all at their peak at 100 s.
void BM_FlashesPlainAtPeak(benchmark::State& state) {
    Schedule schedule;
    schedule.flashes.assign(size_t(state.range(0)), Flash{100000, 200000, Color(255, 255, 255)});
    compose_with_flashes(state, std::move(schedule));
}
BENCHMARK(BM_FlashesPlainAtPeak)->Arg(256)->Arg(155343)->Unit(benchmark::kMillisecond);

// Faint flashes (weight 8 at 100 s) of different colours: none hides the ones before it.
void BM_FlashesFaint(benchmark::State& state) {
    Schedule schedule;
    for (int64_t i = 0; i < state.range(0); ++i)
        schedule.flashes.push_back(Flash{101000, 2040, Color(uint32_t(i) * 0x00251D13u)});
    compose_with_flashes(state, std::move(schedule));
}
BENCHMARK(BM_FlashesFaint)->DenseRange(1, 8)->Arg(16)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);

// 155,343 flashes of 400 ms, one every 10 ms in time order: about 40 active at 100 s.
void BM_FlashesSpread(benchmark::State& state) {
    Schedule schedule;
    for (int64_t i = 0; i < state.range(0); ++i)
        schedule.flashes.push_back(Flash{uint32_t(200 + 10 * i), 400, Color(uint32_t(i) * 0x00010203u)});
    compose_with_flashes(state, std::move(schedule));
}
BENCHMARK(BM_FlashesSpread)->Arg(155343)->Unit(benchmark::kMillisecond);

}  // namespace
