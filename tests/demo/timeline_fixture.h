// timeline_fixture.h — three recording test parts and an in-memory screen for the timeline tests.
//
// The registry keeps its parts for the life of the process, so the parts are registered once
// ("tunnel", "radial", "glow", indices 0..2) and every test plays an empty schedule first.
// "glow" stands for a part with a history of glow_history past frames; forgetting it is counted.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "demo/demo.h"
#include "demo/demoscript.h"
#include "demo/overlays.h"

namespace tf {

struct Call {
    int part;
    uint32_t time;
    int32_t param;
    uint32_t* target;  // fb while the part ran
};

inline std::vector<uint32_t> screen(frame_pixels);
inline int flips = 0;
inline std::vector<Call> calls;
inline int inits[3];
inline bool fail_init[3];
inline std::vector<int> init_order;
inline LoadProgress last_stretch;  // what the last part was handed
inline std::vector<float> bar;     // every fraction shown, in order
inline int forgets = 0;
constexpr uint32_t glow_history = 3;

// What each part paints over its whole target; fourth byte 0 as in a picture read from file.
constexpr uint32_t colour[3] = {0x00102030u, 0x00C0B0A0u, 0x00405060u};

inline uint32_t* lock() { return screen.data(); }
inline void flip() { ++flips; }

template <int I>
bool init_part() {
    ++inits[I];
    init_order.push_back(I);
    return !fail_init[I];
}

// The last part moves the bar itself: halfway through its stretch.
inline bool init_last_part(const LoadProgress& progress) {
    last_stretch = progress;
    progress.report((progress.from + progress.to) / 2);
    return init_part<2>();
}

inline void show_bar(float fraction) { bar.push_back(fraction); }

template <int I>
void run_part(uint32_t time, int32_t param) {
    calls.push_back(Call{I, time, param, fb});
    EXPECT_EQ(cfb, fb);
    EXPECT_EQ(fbimg->pixels, fb);
    std::fill(fb, fb + frame_pixels, colour[I]);
}

inline void forget_glow() { ++forgets; }

inline void register_test_parts() {
    static const bool done = [] {
        add_part(Part{init_part<0>, run_part<0>}, "tunnel");
        add_part(Part{init_part<1>, run_part<1>}, "radial");
        add_part(Part{init_part<2>, run_part<2>, init_last_part, glow_history, forget_glow}, "glow");
        return true;
    }();
    (void)done;
}

class TimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        register_test_parts();
        play_schedule(Schedule{}, SlideCache{});  // a fresh, empty schedule: nothing runs, demo end 0
        calls.clear();
        init_order.clear();
        last_stretch = LoadProgress{};
        bar.clear();
        forgets = 0;
        std::fill(std::begin(inits), std::end(inits), 0);
        std::fill(std::begin(fail_init), std::end(fail_init), false);
        flips = 0;
        set_screen(Screen{lock, nullptr, flip});
        std::fill(screen.begin(), screen.end(), 0xDEADBEEFu);
    }
    static uint32_t pixel(int x, int y) { return screen[size_t(y) * frame_width + size_t(x)]; }
    static bool all_pixels(uint32_t value) {
        return std::all_of(screen.begin(), screen.end(), [&](uint32_t p) { return p == value; });
    }
};

}  // namespace tf
