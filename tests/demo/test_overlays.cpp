// test_overlays.cpp — slide motion and hold, colour key, picture cache; flash timing and mixing.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "image/color.h"
#include "diag/diagnostics.h"
#include "tests/demo/timeline_fixture.h"
#include "tests/support/test_support.h"

namespace {

using tf::TimelineTest;

// A raw PPM of w x h pixels all of colour (r, g, b), except pixel 0 which is (r0, g0, b0).
std::string ppm(int w, int h, const unsigned char (&rgb)[3], const unsigned char (&first)[3]) {
    std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int i = 0; i < w * h; ++i)
        s.append(reinterpret_cast<const char*>(i == 0 ? first : rgb), 3);
    return s;
}

TEST(SlidePosition, MotionThenHold) {
    Slide s;
    s.start = 1000, s.end = 3000, s.hold = 2000, s.x0 = 0, s.y0 = 0, s.x1 = 100, s.y1 = 0;
    const struct {
        uint32_t t;
        bool shown;
        int x;
    } cases[] = {{999, false, 0}, {1000, false, 0}, {2000, true, 50}, {3000, true, 100},
                 {4000, true, 100}, {5000, true, 100}, {5001, false, 0}};
    for (const auto& c : cases) {
        int x = -1, y = -1;
        EXPECT_EQ(slide_position(s, c.t, x, y), c.shown) << c.t;
        if (c.shown) {
            EXPECT_EQ(x, c.x) << c.t;
            EXPECT_EQ(y, 0) << c.t;
        }
    }
}

TEST(SlidePosition, TruncatesTowardZeroAndHandlesDegenerateSpans) {
    Slide s;
    s.start = 10, s.end = 13, s.x0 = 100, s.y0 = -100, s.x1 = 0, s.y1 = 0;
    int x = 0, y = 0;
    ASSERT_TRUE(slide_position(s, 11, x, y));
    EXPECT_EQ(x, 66);   // 66.67
    EXPECT_EQ(y, -66);  // -66.67 toward zero
    // start == end: only the hold shows it.
    Slide still;
    still.start = still.end = 500, still.hold = 10, still.x1 = 7, still.y1 = 8;
    EXPECT_FALSE(slide_position(still, 500, x, y));
    ASSERT_TRUE(slide_position(still, 501, x, y));
    EXPECT_EQ(x, 7);
    EXPECT_FALSE(slide_position(still, 511, x, y));
    // Positions at the limits of the 32-bit range stay defined.
    Slide far;
    far.start = 0, far.end = 2, far.x0 = far.x1 = INT32_MAX, far.y0 = far.y1 = INT32_MIN;
    ASSERT_TRUE(slide_position(far, 1, x, y));
    EXPECT_EQ(x, INT32_MAX);
    EXPECT_EQ(y, INT32_MIN);
}

TEST_F(TimelineTest, SlidesAreColourKeyedAndShareOnePictureRead) {
    const std::string dir = zt::scratch_dir();
    const std::string file = dir + "/logo.ppm";
    // 3 x 1: pure red (transparent), then two near-reds that are drawn.
    zt::write_file(file, ppm(3, 1, {254, 0, 0}, {255, 0, 0}));
    add_slide(file, 0, 0, 100, 10, 20, 10, 20);
    add_slide(file, 0, 0, 100, 10, 21, 10, 21);
    ASSERT_TRUE(load_slides(print_diagnostic));
    EXPECT_EQ(get_slide(file, print_diagnostic), get_slide(file, print_diagnostic));

    std::filesystem::remove(file);  // the cache answers from now on
    add_slide(file, 0, 0, 100, 0, 0, 0, 0);
    ASSERT_TRUE(load_slides(print_diagnostic));

    std::fill(tf::screen.begin(), tf::screen.end(), 0u);
    Image frame{frame_width, frame_height, tf::screen.data()};
    draw_slides(frame, 50);
    EXPECT_EQ(pixel(10, 20), 0u);  // key pixel: the frame shows through
    EXPECT_EQ(pixel(11, 20), 0x00FE0000u);
    EXPECT_EQ(pixel(12, 21), 0x00FE0000u);
    EXPECT_EQ(pixel(1, 0), 0x00FE0000u);
    EXPECT_EQ(pixel(13, 20), 0u);
}

TEST_F(TimelineTest, MissingSlidePictureFailsInitDemo) {
    add_slide(zt::scratch_dir() + "/none.ppm", 0, 10, 0, 0, 0, 0, 0);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(tf::init());
    const std::string out = ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("Failed loading image: "), std::string::npos) << out;
    EXPECT_NE(out.find("none.ppm\n"), std::string::npos) << out;
}

// The picture is read long after the script: the failure names the script line that asked
// for it, when there is one, and only the first unreadable picture is reported.
TEST(LoadSlides, AFailureNamesTheScriptLineOfTheSlide) {
    const std::string file = zt::scratch_dir() + "/gone.ppm";
    const std::string failed = "Failed loading image: " + file;
    const std::string line = "slide " + file + " 0 10 0 0 0 0 0";
    const struct {
        const char* what;
        ScriptLine origin;
        std::vector<std::string> texts;
    } cases[] = {
        {"scheduled by a script", ScriptLine{"demoscript", 12, line}, {failed, "demoscript:12: " + line}},
        {"scheduled by code", ScriptLine{}, {failed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Slide slide;
        slide.file = file;
        slide.origin = c.origin;
        std::vector<Slide> slides{slide, slide};
        SlideCache cache;
        std::vector<Diagnostic> said;
        EXPECT_FALSE(load_slides(slides, cache, collect_into(said)));
        std::vector<std::string> texts;
        for (const Diagnostic& d : said)
            if (d.stream == Stream::out) texts.push_back(console_line(d));  // the picture reader's own line is on stderr
        EXPECT_EQ(texts, c.texts);
        if (c.texts.size() == 2) {
            EXPECT_EQ(said.back().file, "demoscript");
            EXPECT_EQ(said.back().line, 12u);
        }
    }
}

TEST(FlashWeight, HalfSinePulse) {
    const struct {
        uint32_t time, dur, t;
        int w;
    } cases[] = {
        {10000, 1000, 9499, -1}, {10000, 1000, 9500, 0},   {10000, 1000, 9750, 180},
        {10000, 1000, 10000, 255}, {10000, 1000, 10499, 0}, {10000, 1000, 10500, -1},
        {200, 1000, 0, -1},      {200, 1000, 200, -1},     // half > time: never shown
        {5000, 0, 5000, -1},     {5000, 1, 5000, -1},      // no length: never shown
    };
    for (const auto& c : cases)
        EXPECT_EQ(flash_weight(c.time, c.dur, c.t), c.w) << c.time << "/" << c.dur << " at " << c.t;
}

TEST_F(TimelineTest, FlashesMixInScriptOrder) {
    const Color white(255, 255, 255), blue_byte(255, 0, 0);
    add_flash(10000, 1000, white);
    std::fill(tf::screen.begin(), tf::screen.end(), 0u);
    draw_flashes(tf::screen.data(), 10000);
    EXPECT_TRUE(all_pixels(0xFFFEFEFEu));  // (255 * 255) >> 8 in every byte
    draw_flashes(tf::screen.data(), 12000);
    EXPECT_TRUE(all_pixels(0xFFFEFEFEu));  // inactive: untouched

    add_flash(10000, 2000, blue_byte);  // second: applied over the first
    const uint32_t start = 0x00204060u;
    std::fill(tf::screen.begin(), tf::screen.end(), start);
    draw_flashes(tf::screen.data(), 9750);
    const uint32_t once = color_mix(start, white.value, flash_weight(10000, 1000, 9750));
    EXPECT_TRUE(all_pixels(color_mix(once, blue_byte.value, flash_weight(10000, 2000, 9750))));
    play_schedule(Schedule{}, SlideCache{});
    std::fill(tf::screen.begin(), tf::screen.end(), start);
    draw_flashes(tf::screen.data(), 9750);
    EXPECT_TRUE(all_pixels(start));
}

// However many flashes, in time order (whole runs of them passed over) or not, indexed at once
// or as they were appended, with or without a mix after them: mix_flashes gives the pixels of
// mixing every active flash in list order and then the mix after, at the edges of every
// flash too (where the index's spans must agree with the flashes).
TEST(MixFlashes, EqualsCollectingThenMixingInOrder) {
    std::mt19937 rng(7);
    const auto random_flash = [&] {
        Flash f{uint32_t(rng() % 20000), uint32_t(rng() % 4000), Color(uint32_t(rng()))};
        if (rng() % 3 == 0) f.strength = uint8_t(rng());
        if (rng() % 16 == 0) f.dur = uint32_t(rng());  // long, wrapping or never shown
        return f;
    };
    std::vector<uint32_t> start(20);
    for (uint32_t& p : start) p = uint32_t(rng());
    for (const size_t count : {0, 1, 2, 5, 63, 64, 65, 130, 400}) {
        for (int trial = 0; trial < 6; ++trial) {
            std::vector<Flash> flashes(count);
            std::generate(flashes.begin(), flashes.end(), random_flash);
            if (trial % 2) std::sort(flashes.begin(), flashes.end(), [](const Flash& x, const Flash& y) { return x.time < y.time; });
            FlashIndex index;
            if (trial % 3) {
                index.rebuild(flashes);
            } else {
                for (const Flash& f : flashes) index.appended(f);
            }
            std::vector<frame_mix::ColourMix> after;
            if (trial % 4 == 1) after.push_back({0, int(rng() % 256)});
            std::vector<uint32_t> times = {uint32_t(rng() % 24000)};
            for (const Flash& f : flashes)
                times.insert(times.end(), {f.time - f.dur / 2, f.time + f.dur / 2 - 1, f.time + f.dur / 2});
            for (const uint32_t t : times) {
                std::vector<uint32_t> pixels = start, expected = start;
                std::vector<frame_mix::ColourMix> mixes;
                collect_flashes(flashes, t, mixes);
                mixes.insert(mixes.end(), after.begin(), after.end());
                frame_mix::mix_colours(expected.data(), mixes.data(), mixes.size(), expected.size());
                frame_mix::MixScratch scratch;
                mix_flashes(pixels.data(), pixels.size(), flashes, index, t, after, scratch);
                ASSERT_EQ(pixels, expected) << count << " flashes, trial " << trial << ", at " << t;
            }
        }
    }
}

TEST_F(TimelineTest, OverlaysComeAfterTheCrossfadeAndBeforeTheEndFade) {
    const std::string file = zt::scratch_dir() + "/dot.ppm";
    zt::write_file(file, ppm(1, 1, {0, 0, 0}, {0, 255, 0}));
    add_part_inst("tunnel", 0, 4000, false);
    add_part_inst("radial", 1000, 4000, false);
    add_slide(file, 0, 0, 4000, 5, 5, 5, 5);
    add_flash(3000, 1000, Color(255, 255, 255));
    ASSERT_TRUE(tf::init());
    ASSERT_FALSE(tf::draw(2750).over);
    const int w = mix_weight(crossfade_factor(4000, 1000, 4000, 2750));
    const int flash = flash_weight(3000, 1000, 2750);
    const int fade = end_fade_weight(4000, 2750);
    ASSERT_EQ(flash, 180);
    ASSERT_EQ(fade, 95);
    const uint32_t parts = color_mix(tf::colour[0], tf::colour[1], w);
    EXPECT_EQ(pixel(0, 0), color_mix(color_mix(parts, 0x00FFFFFFu, flash), 0u, fade));
    EXPECT_EQ(pixel(5, 5), color_mix(color_mix(0x0000FF00u, 0x00FFFFFFu, flash), 0u, fade));
}

}  // namespace
