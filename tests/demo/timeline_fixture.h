// timeline_fixture.h — three recording test parts and an in-memory screen for the timeline tests.
//
// The registry keeps its parts for the life of the process, so the parts are registered once
// ("tunnel", "radial", "glow", indices 0..2) and every test plays an empty schedule first.
// "glow" stands for a part with a history of glow_history past frames (forgetting it is
// counted) and with long start-up work: it moves the bar itself, halfway through its stretch,
// and deferred it leaves glow_slices slices of work.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "demo/demo.h"
#include "demo/demoscript.h"
#include "demo/overlays.h"
#include "tests/support/test_support.h"

namespace tf {

struct Call {
    int part;
    uint32_t time;
    int32_t param;
    uint32_t* target;  // the pixels the part drew into
    std::vector<float> values;  // what the part read of its values
};

inline std::vector<uint32_t> screen(frame_pixels);
inline int frames = 0;  // frames composed onto the screen
inline std::vector<Call> calls;
inline int inits[3];
inline bool fail_init[3];
inline std::vector<int> init_order;
inline LoadProgress last_stretch;  // what the last part was handed
inline std::vector<float> bar;     // every fraction shown, in order
inline int forgets = 0;
inline int slices_done = 0;
constexpr uint32_t glow_history = 3;
constexpr int glow_slices = 3;

// What each part paints over its whole target; fourth byte 0 as in a picture read from file.
constexpr uint32_t colour[3] = {0x00102030u, 0x00C0B0A0u, 0x00405060u};

inline void show_bar(float fraction) { bar.push_back(fraction); }

class TestPart final : public Part {
public:
    explicit TestPart(int index) : index_(index) {}

    bool init(const DiagnosticSink&, const LoadProgress& progress) override {
        ++inits[index_];
        init_order.push_back(index_);
        if (index_ == 2) {  // the last part moves the bar itself
            last_stretch = progress;
            progress.report((progress.from + progress.to) / 2);
            slices_left_ = deferred_ ? glow_slices : 0;
            deferred_ = false;  // told for this initialisation only
        }
        return !fail_init[index_];
    }
    void run(FrameTarget& target, uint32_t time, int32_t param) override {
        std::vector<float> read;
        for (size_t i = 0; i < values().size(); ++i) read.push_back(value(target, i));
        calls.push_back(Call{index_, time, param, target.fb, read});
        EXPECT_EQ(target.cfb, target.fb);
        EXPECT_EQ(target.fbimg.pixels, target.fb);
        EXPECT_EQ(target.fbimg.width, frame_width);
        EXPECT_EQ(target.fbimg.height, frame_height);
        std::fill(target.fb, target.fb + frame_pixels, colour[index_]);
    }
    // "radial" draws with two values; the others have none.
    const PartValueTable& values() const override {
        static const PartValueTable radial = {{"size", 3.0f, "a size"}, {"hue", 0.25f, "a hue"}};
        static const PartValueTable none;
        return index_ == 1 ? radial : none;
    }
    uint32_t history_frames() const override { return index_ == 2 ? glow_history : 0; }
    void forget() override { ++forgets; }
    void defer_long_work() override { deferred_ = index_ == 2; }
    bool init_slice() override {
        if (slices_left_ == 0) return false;
        --slices_left_;
        ++slices_done;
        return true;
    }

private:
    int index_;
    bool deferred_ = false;
    int slices_left_ = 0;
};

inline void register_test_parts() {
    static const bool done = [] {
        add_part(std::make_unique<TestPart>(0), "tunnel");
        add_part(std::make_unique<TestPart>(1), "radial");
        add_part(std::make_unique<TestPart>(2), "glow");
        return true;
    }();
    (void)done;
}

// The start-up of the registered parts, reporting to the process-wide sink.
inline bool init(const LoadProgress& progress = {}) { return init_demo(zt::process_sink(), progress); }

// Composes the frame of t onto the screen, as a front end does.
inline DemoFrame draw(uint32_t t) {
    FrameTarget target(screen.data());
    const DemoFrame frame = run_demo(target, t);
    if (!frame.over) ++frames;
    return frame;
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
        slices_done = 0;
        std::fill(std::begin(inits), std::end(inits), 0);
        std::fill(std::begin(fail_init), std::end(fail_init), false);
        frames = 0;
        std::fill(screen.begin(), screen.end(), 0xDEADBEEFu);
    }
    static uint32_t pixel(int x, int y) { return screen[size_t(y) * frame_width + size_t(x)]; }
    static bool all_pixels(uint32_t value) {
        return std::all_of(screen.begin(), screen.end(), [&](uint32_t p) { return p == value; });
    }
};

}  // namespace tf
