// test_scaler.cpp — the frame fitted to screens, windows and videos of common sizes: the
// picture's rectangle for each policy, black borders, uniform whole-pixel blocks, source
// pixels where they belong, and the sizes the screen is opened at.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/scaler.h"

namespace {

constexpr Size frame{640, 480};
constexpr uint32_t unwritten = 0xA5A5A5A5u;

// Every pixel different from its neighbours in every channel, none black.
uint32_t pattern(int32_t x, int32_t y) {
    const uint32_t r = uint32_t(x * 7 + y * 3) & 0xFFu, g = uint32_t(x * 5 + y * 11) & 0xFFu, b = uint32_t(x ^ y) & 0xFFu;
    return 0xFF000000u | (r << 16) | (g << 8) | (b | 1u);
}

std::vector<uint32_t> source_frame(uint32_t (*pixel)(int32_t, int32_t)) {
    std::vector<uint32_t> src(size_t(frame.w) * size_t(frame.h));
    for (int32_t y = 0; y < frame.h; ++y)
        for (int32_t x = 0; x < frame.w; ++x) src[size_t(y) * size_t(frame.w) + size_t(x)] = pixel(x, y);
    return src;
}

struct Scaled {
    ScaleLayout layout;
    std::vector<uint32_t> pixels;  // target.w x target.h, rows a few pixels wider than that
    int32_t pitch;
    uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(pitch) + size_t(x)]; }
};

Scaled scale(const std::vector<uint32_t>& src, Size target, ScalePolicy policy) {
    Scaled s{plan_scale(frame, target, policy), {}, target.w + 3};
    s.pixels.assign(size_t(s.pitch) * size_t(target.h), unwritten);
    clear_borders(s.pixels.data(), s.pitch, s.layout);
    scale_frame(src.data(), s.pixels.data(), s.pitch, s.layout);
    return s;
}

uint32_t channel(uint32_t p, int c) { return (p >> (8 * c)) & 0xFFu; }

const char* name(ScalePolicy p) {
    return p == ScalePolicy::sharp ? "sharp" : p == ScalePolicy::integer ? "integer" : "native";
}

TEST(Scaler, PictureRectangleBordersAndPixelsForEverySizeAndPolicy) {
    using P = ScalePolicy;
    const struct {
        Size target;
        P policy;
        int32_t x, y, w, h, factor;
    } cases[] = {
        {{640, 480}, P::sharp, 0, 0, 640, 480, 1},       {{640, 480}, P::integer, 0, 0, 640, 480, 1},
        {{640, 480}, P::native, 0, 0, 640, 480, 1},      {{800, 600}, P::sharp, 0, 0, 800, 600, 1},
        {{800, 600}, P::integer, 80, 60, 640, 480, 1},   {{800, 600}, P::native, 80, 60, 640, 480, 1},
        {{1024, 768}, P::sharp, 0, 0, 1024, 768, 1},     {{1024, 768}, P::integer, 192, 144, 640, 480, 1},
        {{1280, 720}, P::sharp, 160, 0, 960, 720, 1},    {{1280, 720}, P::integer, 320, 120, 640, 480, 1},
        {{1366, 768}, P::sharp, 171, 0, 1024, 768, 1},   {{1366, 768}, P::integer, 363, 144, 640, 480, 1},
        {{1920, 1080}, P::sharp, 240, 0, 1440, 1080, 2}, {{1920, 1080}, P::integer, 320, 60, 1280, 960, 2},
        {{1920, 1080}, P::native, 640, 300, 640, 480, 1}, {{2560, 1440}, P::sharp, 320, 0, 1920, 1440, 3},
        {{2560, 1440}, P::integer, 320, 0, 1920, 1440, 3}, {{3840, 2160}, P::sharp, 480, 0, 2880, 2160, 4},
        {{3840, 2160}, P::integer, 640, 120, 2560, 1920, 4},
        // Smaller than the frame: shrunk to fit under every policy, never cut off.
        {{400, 240}, P::sharp, 40, 0, 320, 240, 0},      {{400, 240}, P::integer, 40, 0, 320, 240, 0},
        {{400, 240}, P::native, 40, 0, 320, 240, 0},
    };
    const std::vector<uint32_t> src = source_frame(pattern);
    for (const auto& c : cases) {
        const std::string label = std::to_string(c.target.w) + "x" + std::to_string(c.target.h) + " " + name(c.policy);
        const Scaled s = scale(src, c.target, c.policy);
        const ScaleLayout& l = s.layout;
        EXPECT_EQ((std::vector<int32_t>{l.x, l.y, l.w, l.h, l.factor}),
                  (std::vector<int32_t>{c.x, c.y, c.w, c.h, c.factor}))
            << label;
        int32_t wrong_border = 0, unwritten_inside = 0, wrong_block = 0;
        for (int32_t y = 0; y < c.target.h; ++y) {
            for (int32_t x = 0; x < c.target.w; ++x) {
                const bool inside = x >= l.x && x < l.x + l.w && y >= l.y && y < l.y + l.h;
                const uint32_t p = s.at(x, y);
                if (!inside) wrong_border += p != 0;
                if (inside) unwritten_inside += p == unwritten;
                // A whole multiple: each source pixel is a uniform factor x factor block.
                if (inside && l.whole())
                    wrong_block += p != src[size_t((y - l.y) / l.factor) * 640 + size_t((x - l.x) / l.factor)];
            }
        }
        EXPECT_EQ(wrong_border, 0) << label;
        EXPECT_EQ(unwritten_inside, 0) << label;
        EXPECT_EQ(wrong_block, 0) << label;
        EXPECT_EQ(s.at(c.target.w + 1, c.target.h - 1), unwritten) << label << ": beyond the row";
        EXPECT_EQ(l.identity(), c.target.w == 640 && c.target.h == 480) << label;
    }
}

// Where the picture is not a whole multiple, each pixel still shows the source around its own
// place: every channel lies within the 2 x 2 source pixels nearest to where its centre falls.
// Where the source is first enlarged by two or more, the middle of each block is the source
// pixel itself, and two source pixels mix only across a block's edge.
TEST(Scaler, SmoothStepStaysWithinNeighboursAndKeepsBlocksCrisp) {
    const std::vector<uint32_t> src = source_frame(pattern);
    for (const Size target : {Size{800, 600}, Size{1366, 768}, Size{1920, 1080}, Size{3840, 2160}, Size{400, 240}, Size{1000, 700}}) {
        const std::string label = std::to_string(target.w) + "x" + std::to_string(target.h);
        const Scaled s = scale(src, target, ScalePolicy::sharp);
        const ScaleLayout& l = s.layout;
        ASSERT_FALSE(l.whole()) << label;
        int32_t outside = 0;
        for (int32_t y = 0; y < l.h; ++y) {
            const double v = (y + 0.5) * frame.h / l.h - 0.5;
            const int32_t y0 = std::clamp(int32_t(v < 0 ? -1 : v), 0, frame.h - 1), y1 = std::min(y0 + 1, frame.h - 1);
            for (int32_t x = 0; x < l.w; ++x) {
                const double u = (x + 0.5) * frame.w / l.w - 0.5;
                const int32_t x0 = std::clamp(int32_t(u < 0 ? -1 : u), 0, frame.w - 1), x1 = std::min(x0 + 1, frame.w - 1);
                const uint32_t around[] = {src[size_t(y0) * 640 + size_t(x0)], src[size_t(y0) * 640 + size_t(x1)],
                                           src[size_t(y1) * 640 + size_t(x0)], src[size_t(y1) * 640 + size_t(x1)]};
                const uint32_t p = s.at(l.x + x, l.y + y);
                for (int c = 0; c < 3; ++c) {
                    uint32_t lo = 255, hi = 0;
                    for (const uint32_t a : around) lo = std::min(lo, channel(a, c)), hi = std::max(hi, channel(a, c));
                    outside += channel(p, c) < lo || channel(p, c) > hi;
                }
            }
        }
        EXPECT_EQ(outside, 0) << label;
        if (l.factor < 2) continue;
        for (int32_t sy = 0; sy < frame.h; sy += 7) {
            for (int32_t sx = 0; sx < frame.w; sx += 5) {
                const int32_t x = l.x + int32_t((sx + 0.5) * l.w / frame.w), y = l.y + int32_t((sy + 0.5) * l.h / frame.h);
                EXPECT_EQ(s.at(x, y), src[size_t(sy) * 640 + size_t(sx)]) << label << " at " << sx << "," << sy;
            }
        }
        // Vertical black and white stripes: between two runs of pure columns at most one is mixed,
        // and every run is at least the whole factor less one wide.
        const Scaled stripes = scale(source_frame([](int32_t x, int32_t) { return x % 2 ? 0xFFFFFFu : 0x000001u; }),
                                     target, ScalePolicy::sharp);
        int32_t run = 0, mixed_in_a_row = 0, narrow = 0, double_mixed = 0;
        for (int32_t x = 0; x < l.w; ++x) {
            const uint32_t p = stripes.at(l.x + x, l.y + l.h / 2);
            if (p == 0xFFFFFFu || p == 0x000001u) {
                ++run;
                mixed_in_a_row = 0;
                continue;
            }
            narrow += run > 0 && run < l.factor - 1;
            double_mixed += ++mixed_in_a_row > 1;
            run = 0;
        }
        EXPECT_EQ(narrow, 0) << label;
        EXPECT_EQ(double_mixed, 0) << label;
    }
}

// At 800 x 600 each source pixel spans 1.25 output pixels: an output pixel across an edge takes
// each side by its share. Black and white stripes, across and down.
TEST(Scaler, PixelsAcrossAnEdgeMixByTheirShare) {
    const uint32_t expected[] = {0x000000u, 0xBFBFBFu, 0x7F7F7Fu, 0x3F3F3Fu, 0xFFFFFFu, 0x000000u, 0xBFBFBFu};
    const Scaled across = scale(source_frame([](int32_t x, int32_t) { return x % 2 ? 0xFFFFFFu : 0u; }), {800, 600},
                                ScalePolicy::sharp);
    const Scaled down = scale(source_frame([](int32_t, int32_t y) { return y % 2 ? 0xFFFFFFu : 0u; }), {800, 600},
                              ScalePolicy::sharp);
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(across.at(i, 300), expected[i]) << "column " << i;
        EXPECT_EQ(down.at(400, i), expected[i]) << "row " << i;
    }
}

TEST(Scaler, UniformFrameStaysUniform) {
    const std::vector<uint32_t> grey = source_frame([](int32_t, int32_t) { return 0x00808081u; });
    const Scaled s = scale(grey, {1000, 700}, ScalePolicy::sharp);
    const ScaleLayout& l = s.layout;
    EXPECT_EQ(s.at(l.x, l.y), 0x00808081u);
    EXPECT_EQ(s.at(l.x + l.w - 1, l.y + l.h - 1), 0x00808081u);
    EXPECT_EQ(s.at(l.x + l.w / 2, l.y + l.h / 3), 0x00808081u);
}

TEST(Scaler, ScreenSizes) {
    using P = ScalePolicy;
    const struct {
        Size desktop;
        bool fullscreen;
        P policy;
        Size expected;
    } cases[] = {
        {{1920, 1080}, true, P::sharp, {1920, 1080}},  {{1920, 1080}, true, P::integer, {1920, 1080}},
        {{1920, 1080}, true, P::native, {640, 480}},   {{0, 0}, true, P::sharp, {640, 480}},
        // Windows: whole multiples within 85 % of the desktop.
        {{1920, 1080}, false, P::sharp, {640, 480}},   {{2560, 1440}, false, P::sharp, {1280, 960}},
        {{3840, 2160}, false, P::integer, {1920, 1440}}, {{3840, 2160}, false, P::native, {640, 480}},
        {{800, 600}, false, P::sharp, {640, 480}},     {{0, 0}, false, P::sharp, {640, 480}},
    };
    for (const auto& c : cases) {
        const Size s = screen_size_for(frame, c.desktop, c.fullscreen, c.policy);
        EXPECT_EQ(s.w, c.expected.w) << c.desktop.w << "x" << c.desktop.h << " " << c.fullscreen << " " << name(c.policy);
        EXPECT_EQ(s.h, c.expected.h) << c.desktop.w << "x" << c.desktop.h << " " << c.fullscreen << " " << name(c.policy);
    }
}

}  // namespace
