// test_shell.cpp — the main loop's pacing and reports, and the loading screen's bar.
#include <gtest/gtest.h>
#include <unistd.h>  // chdir: the loading screen reads from the working directory

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/shell.h"
#include "app/startup.h"
#include "demo/demo.h"
#include "tests/app/fixture.h"
#include "tests/support/test_support.h"

namespace {

std::vector<uint32_t> screen(frame_pixels);
int flips = 0;
uint32_t* lock_screen() { return screen.data(); }
void flip_screen() { ++flips; }

class Still final : public Part {
public:
    bool init(const DiagnosticSink&, const LoadProgress&) override { return true; }
    void run(FrameTarget&, uint32_t, int32_t) override {}
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool registered = (add_part(std::make_unique<Still>(), "still"), true);
        (void)registered;
        play_schedule(Schedule{}, SlideCache{});
        set_screen(Screen{lock_screen, nullptr, flip_screen});
        flips = 0;
    }
};

TEST_F(ShellTest, FramesAreAtLeast25msApartAndTheRateIsMeasuredEveryTwoSeconds) {
    add_part_inst("still", 0, 100000, false);
    end_demo_at(100000);
    LoopState loop;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(frame_due_in(loop, 0), 0u);
    EXPECT_EQ(redraw(loop, 0).result, FrameResult::drawn);  // the first call draws at once
    // What the loop sleeps towards: the millisecond in which redraw draws again.
    for (const auto& [t, due_in] : {std::pair<uint32_t, uint32_t>{0, 25}, {1, 24}, {24, 1}, {25, 0}, {90, 0}})
        EXPECT_EQ(frame_due_in(loop, t), due_in) << t;
    EXPECT_EQ(redraw(loop, 24).result, FrameResult::skipped);
    for (uint32_t t = 25; t < 2000; t += 25) {
        EXPECT_EQ(redraw(loop, t).result, FrameResult::drawn) << t;
        EXPECT_FALSE(loop.frame_rate) << t;
    }
    EXPECT_EQ(flips, 80);

    EXPECT_EQ(redraw(loop, 2000).result, FrameResult::drawn);  // 80 frames over 2 s
    ASSERT_TRUE(loop.frame_rate);
    EXPECT_EQ(frame_rate_line(*loop.frame_rate), "\rfps: 40.00    ");
    EXPECT_EQ(redraw(loop, 2010).result, FrameResult::skipped);
    EXPECT_FALSE(loop.frame_rate) << "shown once";
    for (uint32_t t = 2050; t < 4000; t += 50) redraw(loop, t);  // 39 frames
    redraw(loop, 4000);
    ASSERT_TRUE(loop.frame_rate);
    EXPECT_EQ(frame_rate_line(*loop.frame_rate), "\rfps: 19.50    ");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "the front end prints";
}

TEST_F(ShellTest, EscapeEndsTheDemoTwoSecondsLaterOnce) {
    add_part_inst("still", 0, 60000, false);
    end_demo_at(60000);
    LoopState loop;
    on_escape(loop, 10000);
    EXPECT_EQ(get_demo_end(), 12000u);
    on_escape(loop, 11000);
    EXPECT_EQ(get_demo_end(), 12000u);
    const LoopPass last = redraw(loop, 12000);
    EXPECT_EQ(last.result, FrameResult::drawn);
    EXPECT_EQ(last.music_volume, 0);
    EXPECT_EQ(redraw(loop, 12025).result, FrameResult::over);

    EXPECT_EQ(demo_time_line(1234), "msec = 1234\n");
}

// Runs the loading-screen steps in a folder that holds only data/secret.ppm and
// data/loading.ppm, restoring the working directory afterwards.
class LoadingScreenTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        dir = zt::scratch_dir();
        std::filesystem::create_directories(dir + "/data");
        // Secret bar: key blue in the first 10 columns, red = row number elsewhere.
        zt::write_file(dir + "/data/secret.ppm",
                       fx::ppm(640, 480, [](int x, int y) { return x < 10 ? 0x0000FFu : uint32_t(y & 255) << 16; }));
        zt::write_file(dir + "/data/loading.ppm", fx::ppm(640, 480, [](int, int) { return 0x010203u; }));
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override { std::filesystem::current_path(old); }

    // The topmost screen row holding the bar (480 when none).
    static int bar_top() {
        for (int y = 0; y < 480; ++y)
            if (screen[size_t(y) * 640 + 100] != 0x010203u) return y;
        return 480;
    }
    LoadingScreen loading;  // fresh: neither picture read
    std::string dir;
    std::filesystem::path old;
};

TEST_F(LoadingScreenTest, SecretBarGrowsFromTheBottom) {
    ASSERT_TRUE(load_secret_progress_bar(loading));
    ASSERT_TRUE(load_loading_pictures(loading));  // data/progbar.ppm is absent: never opened
    show_loading_picture(loading);
    show_progress(loading, 0.0f);
    EXPECT_EQ(flips, 1);
    EXPECT_EQ(bar_top(), 480);
    EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](uint32_t p) { return p == 0x010203u; }));

    // What init_demo shows for six parts: single-precision steps of 0.05, then 1.0.
    const int rows[] = {25, 49, 73, 97, 120};
    float fraction = 0.0f;
    for (int expected : rows) {
        fraction += 0.05f;
        show_progress(loading, fraction);
        EXPECT_EQ(480 - bar_top(), expected) << fraction;
    }
    EXPECT_EQ(screen[470 * 640 + 100], uint32_t(470 & 255) << 16);
    EXPECT_EQ(screen[470 * 640 + 5], 0x010203u);  // key pixels show the loading picture
    show_progress(loading, 1.0f);
    EXPECT_EQ(bar_top(), 0);
    EXPECT_EQ(flips, 7);
}

TEST_F(LoadingScreenTest, UnreadableSecretFallsBackAndMissingPicturesFail) {
    std::filesystem::remove("data/secret.ppm");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(load_secret_progress_bar(loading));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("data/secret.ppm"), std::string::npos);
    // The normal bar is then needed.
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(load_loading_pictures(loading));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("data/progbar.ppm"), std::string::npos);
}

}  // namespace
