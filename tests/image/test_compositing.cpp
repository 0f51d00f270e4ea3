// test_compositing.cpp — clipping shared by the four operations, colour keys, row skipping,
// the blend weights, and the colour-mix rule.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "image/color.h"
#include "image/image.h"

namespace {

// An image that owns its pixels for the test's lifetime.
struct Canvas {
    std::vector<uint32_t> store;
    Image image;
    Canvas(int w, int h, uint32_t fill = 0) : store(size_t(w) * h, fill), image{w, h, store.data()} {}
    uint32_t& at(int x, int y) { return store[size_t(y) * image.width + x]; }
};

// Source pixels numbered so every landing spot names where it came from.
Canvas numbered(int w, int h) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) c.at(x, y) = uint32_t(y << 16 | x) + 1;
    return c;
}

struct ClipCase {
    const char* name;
    int src_w, src_h, x, y;
    int dst_x0, dst_y0, cols, rows;  // expected region on the 640 x 480 destination
};

const ClipCase clip_cases[] = {
    {"clipped left and top", 100, 50, -10, -5, 0, 0, 90, 45},
    {"clipped right and bottom", 100, 50, 600, 460, 600, 460, 40, 20},
    {"right of the destination", 100, 50, 640, 0, 0, 0, 0, 0},
    {"below the destination", 100, 50, 0, 480, 0, 0, 0, 0},
    {"wholly left", 100, 50, -100, 0, 0, 0, 0, 0},
    {"wholly above", 100, 50, 0, -50, 0, 0, 0, 0},
    {"one column left", 100, 50, -99, 0, 0, 0, 1, 50},
    {"inside", 100, 50, 20, 30, 20, 30, 100, 50},
    {"larger than the destination", 700, 500, -30, -10, 0, 0, 640, 480},
    {"most negative position", 100, 50, INT_MIN, INT_MIN, 0, 0, 0, 0},
    {"most positive position", 100, 50, INT_MAX, INT_MAX, 0, 0, 0, 0},
    {"empty source", 0, 0, 10, 10, 0, 0, 0, 0},
};

// Checks every destination pixel: inside the region it holds the source pixel that belongs
// there (shifted by `transform`), outside it keeps the background.
template <class Transform>
void expect_region(const Canvas& dst, const ClipCase& c, uint32_t background, Transform transform) {
    int wrong = 0;
    for (int y = 0; y < 480 && wrong < 5; ++y) {
        for (int x = 0; x < 640 && wrong < 5; ++x) {
            const bool inside = x >= c.dst_x0 && x < c.dst_x0 + c.cols && y >= c.dst_y0 &&
                                y < c.dst_y0 + c.rows;
            uint32_t expected = background;
            if (inside) {
                const int64_t sx = int64_t(x) - c.x, sy = int64_t(y) - c.y;
                expected = transform(uint32_t(sy << 16 | sx) + 1);
            }
            const uint32_t got = dst.store[size_t(y) * 640 + x];
            if (got != expected) {
                ADD_FAILURE() << "(" << x << ", " << y << "): expected " << std::hex << expected
                              << ", got " << got;
                ++wrong;
            }
        }
    }
}

TEST(Compositing, AllOperationsShareTheClipping) {
    const uint32_t background = 0x80000000;  // only the fourth byte: blend keeps it, mixes the rest
    for (const ClipCase& c : clip_cases) {
        SCOPED_TRACE(c.name);
        const Canvas src = numbered(c.src_w, c.src_h);
        {
            Canvas dst(640, 480, background);
            blit(dst.image, c.x, c.y, src.image);
            expect_region(dst, c, background, [](uint32_t s) { return s; });
        }
        {
            Canvas dst(640, 480, background);
            blit_ckey(dst.image, c.x, c.y, src.image, Color(0xFFFFFFFFu));
            expect_region(dst, c, background, [](uint32_t s) { return s; });
        }
        {
            Canvas dst(640, 480, background);
            blit_hack(dst.image, c.x, c.y, src.image, Color(0xFFFFFFFFu), 0);
            expect_region(dst, c, background, [](uint32_t s) { return s; });
        }
        {
            // With alpha 1 (a = 255) a zero destination byte becomes s * 255 / 256.
            Canvas dst(640, 480, background);
            blend(dst.image, c.x, c.y, src.image, 1.0f);
            expect_region(dst, c, background, [](uint32_t s) {
                uint32_t out = 0x80000000;
                for (int shift = 0; shift < 24; shift += 8)
                    out |= (((s >> shift) & 0xFF) * 255 >> 8) << shift;
                return out;
            });
        }
    }
}

TEST(Compositing, ColourKeyComparesAllFourBytes) {
    Canvas src(2, 1);
    src.at(0, 0) = 0x000000FF;
    src.at(1, 0) = 0xFF0000FF;  // same colour, fourth byte set
    Canvas dst(2, 1, 0x11111111);
    blit_ckey(dst.image, 0, 0, src.image, Color(0x000000FFu));
    EXPECT_EQ(dst.at(0, 0), 0x11111111u);
    EXPECT_EQ(dst.at(1, 0), 0xFF0000FFu);

    // The slide key: pure red read from a file (fourth byte 0) is transparent.
    Canvas slide(2, 1);
    slide.at(0, 0) = 0x00FF0000;
    slide.at(1, 0) = 0x00FE0000;
    Canvas frame(2, 1, 0x00123456);
    blit_ckey(frame.image, 0, 0, slide.image, Color(0x00FF0000u));
    EXPECT_EQ(frame.at(0, 0), 0x00123456u);
    EXPECT_EQ(frame.at(1, 0), 0x00FE0000u);
}

// Which destination rows blit_hack writes, for a 640 x 480 source of ones on a zero frame.
TEST(Compositing, BlitHackLeavesOutTheFirstRowsOfTheRegion) {
    const struct {
        const char* name;
        int y, skip;
        int first_row, last_row;  // written destination rows, inclusive; first > last: none
    } cases[] = {
        {"skip 0 is a keyed copy", 0, 0, 0, 479},
        {"negative skip is skip 0", 0, -7, 0, 479},
        {"skip 455 leaves the bottom 25 rows", 0, 455, 455, 479},
        {"skip equal to the rows", 0, 480, 1, 0},
        {"skip beyond the rows", 0, 100000, 1, 0},
        {"counted from the first visible row", -100, 10, 10, 379},
        {"counted within a lower region", 200, 30, 230, 479},
    };
    const Canvas src(640, 480, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas dst(640, 480);
        blit_hack(dst.image, 0, c.y, src.image, Color(0u), c.skip);
        for (int y = 0; y < 480; ++y) {
            const uint32_t expected = y >= c.first_row && y <= c.last_row ? 1 : 0;
            ASSERT_EQ(dst.at(0, y), expected) << "row " << y;
            ASSERT_EQ(dst.at(639, y), expected) << "row " << y;
        }
    }
}

TEST(Compositing, BlendWeightsAndClamping) {
    const struct {
        const char* name;
        float alpha;
        uint32_t src, dst, expected;
    } cases[] = {
        {"alpha 0 leaves the destination", 0.0f, 0xFFFFFFFF, 0x12345678, 0x12345678},
        {"alpha 0.5, dst 0 and src 255", 0.5f, 0x00FFFFFF, 0x00000000, 0x007E7E7E},
        {"alpha 1, dst 255 and src 0", 1.0f, 0x00000000, 0x00FFFFFF, 0x00000000},
        {"alpha 1, dst 0 and src 255", 1.0f, 0x00FFFFFF, 0x00000000, 0x00FEFEFE},
        {"channels kept apart, fourth byte from dst", 0.5f, 0x12345678, 0xABCDEF01, 0xAB81A33C},
        {"alpha just below 1 truncates to 254", 0.999f, 0x00FFFFFF, 0x00000000, 0x00FDFDFD},
        {"negative alpha clamps to 0", -3.0f, 0xFFFFFFFF, 0x12345678, 0x12345678},
        {"alpha above 1 clamps to 1", 7.5f, 0x00FFFFFF, 0x00000000, 0x00FEFEFE},
        {"NaN alpha counts as 0", std::nanf(""), 0x00FFFFFF, 0x00804020, 0x00804020},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas src(3, 2, c.src), dst(3, 2, c.dst);
        blend(dst.image, 0, 0, src.image, c.alpha);
        for (uint32_t p : dst.store) EXPECT_EQ(p, c.expected) << std::hex << p;
    }
}

TEST(ColorMix, WeightsAddUpTo255AndClamp) {
    const struct {
        uint32_t a, b;
        int w;
        uint32_t expected;
    } cases[] = {
        {0x00FFFFFF, 0x00000000, 0, 0xFFFEFEFE},    // w = 0 still darkens by 1/256
        {0x00000000, 0x00FFFFFF, 255, 0xFFFEFEFE},
        {0x00000000, 0x00FFFFFF, 300, 0xFFFEFEFE},  // clamped to 255
        {0x00FFFFFF, 0x00000000, -40, 0xFFFEFEFE},  // clamped to 0
        {0x00FF8000, 0x000080FF, 128, 0xFF7E7F7F},
        {0xAB000000, 0x00000000, 10, 0xFF000000},   // inputs' fourth bytes are ignored
    };
    for (const auto& c : cases) {
        EXPECT_EQ(color_mix(c.a, c.b, c.w), c.expected) << std::hex << c.a << " " << c.b << " " << std::dec << c.w;
        EXPECT_EQ(color_mix(Color(c.a), Color(c.b), c.w).value, c.expected);
    }
    static_assert(Color(0x11, 0x22, 0x33).value == 0x00332211u, "bytes go in byte order");
    static_assert(Color(0x00FF0000u).byte(2) == 0xFF && Color(0x00FF0000u).byte(3) == 0);
}

}  // namespace
