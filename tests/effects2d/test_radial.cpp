// test_radial.cpp — the radial blur's rings, clamping and weights, and the "radial" part.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "effects/p_radial.h"
#include "image/image.h"
#include "tests/effects2d/fixtures.h"
#include "tests/support/part_values.h"

namespace {

// Checks radial_blur in two ways: small pictures whose results are worked out by hand, and random
// ones compared with radial_blur_reference. RadialPart is then tested on top through golden
// frames, a refused load and moved track values. Picture owns the pixels that the blur changes in
// place, so tests needing the earlier colours copy them or save the centre first. The expected
// values rest on one rule: a pixel mixes itself with a source nearer the centre, and that source
// has already been blurred. The part tests share a fixture that writes and loads a 640 x 480
// picture before each test.
constexpr uint32_t white = 0x00FFFFFF;

uint32_t grey(uint32_t v) { return 0xFF000000u | v << 16 | v << 8 | v; }

// The image points into the pixels vector, so pixels must stay declared first, because members are
// initialised in that order. Resizing pixels, or copying a Picture, would leave image pointing at
// the wrong buffer.
struct Picture {
    std::vector<uint32_t> pixels;
    Image image;
    Picture(int w, int h, uint32_t fill = 0) : pixels(size_t(w) * h, fill), image{w, h, pixels.data()} {}
    uint32_t& at(int x, int y) { return pixels[size_t(y) * image.width + x]; }
};

struct RingCase {
    float alpha;
    uint32_t ring1, ring2, ring3;
};

// A white dot smeared outward with step 1: each square ring takes the ring inside it, weighted.
TEST(RadialBlur, SevenBySevenRings) {
    // With alpha 0.5 the weight is 127, so over black the rings are (255 * 127) >> 8 = 126, (126 *
    // 127) >> 8 = 62 and (62 * 127) >> 8 = 30. With alpha 1 the weight is 255, and each ring loses
    // just one: 254, 253, 252.
    const RingCase cases[] = {{0.5f, 126, 62, 30}, {1.0f, 254, 253, 252}};
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.alpha);
        Picture pic(7, 7);
        pic.at(3, 3) = white;
        radial_blur(&pic.image, 3, 3, c.alpha, 1.0f);
        // The centre keeps its zero top byte, while mixed pixels come out with 0xFF there, hence
        // plain white beside grey(). The index is the larger of the x and y distances, which makes
        // the rings square.
        const uint32_t rings[] = {white, grey(c.ring1), grey(c.ring2), grey(c.ring3)};
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(pic.at(x, y), rings[std::max(std::abs(x - 3), std::abs(y - 3))]) << x << "," << y;
    }
}

TEST(RadialBlur, TenByOneTakesFromFourNearer) {
    Picture pic(10, 1);
    pic.at(0, 0) = white;
    radial_blur(&pic.image, 0, 0, 1.0f, 4.0f);
    // Pixels 1 to 4 lie within one step of the centre and take it directly, giving 254. Pixels 5
    // to 8 take from 1 to 4, giving 253, and pixel 9 takes from pixel 5, giving 252. The falling
    // values show that sources are read after their own blur, so the work must run outward.
    const uint32_t expected[10] = {white,     grey(254), grey(254), grey(254), grey(254),
                                   grey(253), grey(253), grey(253), grey(253), grey(252)};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(pic.at(x, 0), expected[x]) << x;
}

// The weight is alpha * 255 truncated and clamped; NaN counts as 0.
TEST(RadialBlur, WeightFromAlpha) {
    struct Case {
        float alpha;
        uint32_t next_to_centre;  // (255 * w) >> 8 for a white centre over black
    };
    // Alpha 2 would give 510 and is clamped to 255, hence 254 as for alpha 1; alpha -1 is clamped
    // to 0.
    const Case cases[] = {{0.0f, 0},   {0.5f, 126}, {1.0f, 254},
                          {2.0f, 254}, {-1.0f, 0},  {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        Picture pic(3, 1);
        pic.at(0, 0) = white;
        radial_blur(&pic.image, 0, 0, c.alpha, 1.0f);
        EXPECT_EQ(pic.at(1, 0), grey(c.next_to_centre));
    }
}

// Alpha 0 keeps only (P * 255) >> 8 of each pixel; the centre is never touched.
TEST(RadialBlur, AlphaZeroDarkensByOnePart) {
    Picture pic(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) pic.at(x, y) = e2d::pattern_pixel(x * 7, y * 5);
    const std::vector<uint32_t> before = pic.pixels;
    radial_blur(&pic.image, 11, 17, 0.0f, 5.0f);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const uint32_t p = before[size_t(y) * 40 + x];
            // Weight 0 is not a plain copy: a channel of 200 becomes (200 * 255) >> 8 = 199.
            const uint32_t want = x == 11 && y == 17 ? p : color_mix(p, 0, 0);
            ASSERT_EQ(pic.at(x, y), want) << x << "," << y;
        }
    }
}

TEST(RadialBlur, CentreClampedToTheImage) {
    struct Case {
        int cx, cy, used_x, used_y;
    };
    const Case cases[] = {{-5, 1000, 0, 479}, {700, -3, 639, 0}, {100, 50, 100, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cx) + "," + std::to_string(c.cy));
        Picture given(640, 480), used(640, 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) given.at(x, y) = used.at(x, y) = e2d::pattern_pixel(x, y);
        // Saved before the blur, since the clamped centre must come through unchanged. Matching
        // the second picture alone would not show that.
        const uint32_t centre = given.at(c.used_x, c.used_y);
        radial_blur(&given.image, c.cx, c.cy, 0.8f, 9.0f);
        radial_blur(&used.image, c.used_x, c.used_y, 0.8f, 9.0f);
        EXPECT_EQ(given.pixels, used.pixels);
        EXPECT_EQ(given.at(c.used_x, c.used_y), centre);
    }
}

// Degenerate steps must stay inside the image: 0 (and NaN) make each pixel its own source;
// negative or enormous steps make every pixel take the centre.
TEST(RadialBlur, DegenerateStepsReadInside) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float step;
        bool from_centre;
    };
    // The sign of zero matters: 0.0 makes a pixel its own source, while -0.0 counts with the
    // negative steps and takes the centre.
    const Case cases[] = {{0.0f, false}, {-0.0f, true}, {-3.0f, true}, {-inf, true},
                          {std::numeric_limits<float>::quiet_NaN(), false},
                          {inf, true},   {1e30f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Picture pic(33, 21);
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 33; ++x) pic.at(x, y) = e2d::pattern_pixel(x * 11, y * 13);
        const std::vector<uint32_t> before = pic.pixels;
        const int cx = 4, cy = 15;
        const uint32_t centre = pic.at(cx, cy);
        radial_blur(&pic.image, cx, cy, 0.5f, c.step);
        for (int y = 0; y < 21; ++y) {
            for (int x = 0; x < 33; ++x) {
                const uint32_t p = before[size_t(y) * 33 + x];
                // Alpha 0.5 gives 127.5, truncated to a weight of 127. A pixel that is its own
                // source still goes through color_mix, so its channels can lose a little to the
                // shift.
                const uint32_t want =
                    x == cx && y == cy ? p : color_mix(p, c.from_centre ? centre : p, 127);
                ASSERT_EQ(pic.at(x, y), want) << x << "," << y;
            }
        }
    }
}

TEST(RadialBlur, NullAndEmptyImagesAreLeftAlone) {
    radial_blur(nullptr, 0, 0, 0.5f, 1.0f);
    // Zero width with a non-zero height and no pixel buffer: a loop over the rows must not touch
    // the data.
    Image empty{0, 5, nullptr};
    radial_blur(&empty, 0, 0, 0.5f, 1.0f);
    uint32_t one = white;
    Image single{1, 1, &one};
    // The centre (3, 3) clamps to (0, 0), the sole pixel, so nothing is left to blur.
    radial_blur(&single, 3, 3, 0.5f, 1.0f);
    EXPECT_EQ(one, white);
}

class RadialPartTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string dir = zt::scratch_dir();
        ASSERT_TRUE(part.load(zt::process_sink(), e2d::write_ppm(dir, "zolm.ppm", 640, 480, e2d::pattern_pixel).c_str()));
    }
    RadialPart part;
    e2d::Frame target;
};

// The chunked fast path against the rule written pixel by pixel, over random pictures, sizes,
// centres (inside and outside), weights and positive steps.
TEST(RadialBlur, FastPathEqualsThePlainReferenceOnRandomInputs) {
    // The fixed seed makes a failing trial repeatable; adding or reordering draws changes every
    // later input.
    std::mt19937 rng(3);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (int trial = 0; trial < 200; ++trial) {
        const bool full = trial % 50 == 0;  // now and then the frame size the part blurs
        const int w = full ? 640 : 1 + int(rng() % 300), h = full ? 480 : 1 + int(rng() % 200);
        Picture fast(w, h), plain(w, h);
        for (uint32_t& p : fast.pixels) p = uint32_t(rng());
        // Both vectors have the same size, so the assignment reuses the existing buffer and
        // plain.image still points at it.
        plain.pixels = fast.pixels;
        // The centre ranges from -10 to w + 9 and from -10 to h + 9, so clamping is exercised on
        // all four sides. Alpha likewise runs past both ends of 0 to 1.
        const int cx = int(rng() % unsigned(w + 20)) - 10, cy = int(rng() % unsigned(h + 20)) - 10;
        const float alpha = uniform(-0.2f, 1.2f);
        // Every fourth trial uses short steps, often below one pixel, where a pixel's source may
        // be itself or its direct neighbour.
        const float step = trial % 4 == 0 ? uniform(0.01f, 1.5f) : uniform(0.5f, 40.0f);
        radial_blur(&fast.image, cx, cy, alpha, step);
        radial_blur_reference(&plain.image, cx, cy, alpha, step);
        ASSERT_EQ(fast.pixels, plain.pixels) << w << "x" << h << " centre " << cx << "," << cy
                                             << " alpha " << alpha << " step " << step;
    }
}

TEST_F(RadialPartTest, GoldenFrames) {
    for (const uint32_t time : {0u, 777u, 3000u, 12345u}) {
        target.fill(0);
        part.run(target.target, time, 0);
        zt::expect_golden(target.image, "radial_" + std::to_string(time));
    }
}

// The picture is laid fresh each frame and the parameter is ignored.
TEST_F(RadialPartTest, FrameDependsOnTimeOnly) {
    part.run(target.target, 4321, 0);
    const std::vector<uint32_t> first = target.pixels;
    // A frame at another time disturbs whatever state the part keeps. The odd fill and the
    // parameter 77 then change everything but the time, so an equal picture rules all three out as
    // inputs.
    part.run(target.target, 100, 0);
    target.fill(0x12345678);
    part.run(target.target, 4321, 77);
    EXPECT_EQ(target.pixels, first);
}

TEST(RadialPartLoad, WrongSizeIsRefusedWithOneLine) {
    const std::string dir = zt::scratch_dir();
    const std::string path = e2d::write_ppm(dir, "small.ppm", 100, 100, e2d::pattern_pixel);
    RadialPart part;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(part.load(zt::process_sink(), path.c_str()));
    // Comparing the whole captured text also fails on a second line or a missing newline.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": must be 640 x 480 pixels, is 100 x 100\n");
}

}  // namespace

// Handed its defaults the part draws today's frames; each value moved makes its own picture.
TEST_F(RadialPartTest, ValuesFromTracks) {
    // The first row uses the same golden name as GoldenFrames at time 3000, so the defaults must
    // reproduce that very picture.
    zt::expect_value_frames(part, target.target,
                            {{3000, "", 0, "radial_3000"},
                             {3000, "wander", 20.0f, "radial_3000_wander"},
                             {3000, "across", 1.0f, "radial_3000_across"},
                             {3000, "down", 1.0f, "radial_3000_down"},
                             {3000, "smear", 0.5f, "radial_3000_smear"},
                             {3000, "length", 4.0f, "radial_3000_length"},
                             {3000, "swing", 0.0f, "radial_3000_swing"},
                             {3000, "pulse", 2.0f, "radial_3000_pulse"}},
                            [&] { target.fill(0); });
}
