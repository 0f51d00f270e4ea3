// test_hud.cpp — the status text and our bitmap font's drawing and clipping.
#include <gtest/gtest.h>

#include <vector>

#include "tools/live/hud.h"
#include "tools/overlay/font.h"

namespace {

TEST(Hud, StatusLineNamesTimePartsCostAndState) {
    Transport tr = transport_start(0, 60000);
    EXPECT_EQ(status_line(12345, {{"tunnel", 3}, {"radial", -1}}, 7.25, tr),
              "12.345s  tunnel:3 radial:-1  7.2 ms");
    tr.paused = true;
    tr = transport_set_loop(tr, 0, 20000);
    EXPECT_EQ(status_line(0, {}, 0.04, tr), "0.000s  -  0.0 ms  PAUSED  loop 0.000s-20.000s");
}

TEST(Hud, ValuesLineNamesEachTrackedValue) {
    EXPECT_EQ(values_line({}), "");
    EXPECT_EQ(values_line({{"tunnel", "speed", 2.5f}, {"radial", "smear", 0.65f}, {"radial", "wander", -120.0f}}),
              "tunnel.speed 2.5  radial.smear 0.65  radial.wander -120");
    // Two blanks between readings: a long line wraps between them, never inside one.
    const std::vector<std::string> lines =
        wrap_text(values_line({{"tunnel", "speed", 1234.5f}, {"tunnel", "breath", 0.125f}}), 120);
    EXPECT_EQ(lines, (std::vector<std::string>{"tunnel.speed 1234.5", "tunnel.breath 0.125"}));
}

TEST(Hud, ActiveInstancesFollowTheCompositionsOrder) {
    const std::vector<InstanceSpan> spans = {
        {"slimy", 0, 5000, 9000}, {"tunnel", 1, 0, 10000}, {"tunnel", 1, 6000, 7000}, {"radial", 2, 8000, 20000}};
    const auto names = [&](uint32_t t) {
        std::string out;
        for (const InstanceSpan& s : active_at(spans, t)) out += s.part + " ";
        return out;
    };
    EXPECT_EQ(names(100), "tunnel ");
    EXPECT_EQ(names(6500), "slimy tunnel ");  // a third overlapping instance is not drawn
    EXPECT_EQ(names(8500), "slimy tunnel ");
    EXPECT_EQ(names(10000), "radial ");
    EXPECT_EQ(names(20000), "");
}

TEST(Hud, ScreenshotsAreNamedByDemoTime) {
    EXPECT_EQ(screenshot_name(11000), "shot-0011000.png");
    EXPECT_EQ(screenshot_name(4294967295u), "shot-4294967295.png");
}

struct Canvas {
    std::vector<uint32_t> pixels;
    Image image;
    Canvas(int w, int h) : pixels(size_t(w) * h, 0), image{w, h, pixels.data()} {}
    uint32_t at(int x, int y) const { return pixels[size_t(y) * image.width + x]; }
    int lit() const {
        int n = 0;
        for (uint32_t p : pixels) n += p != 0;
        return n;
    }
};

TEST(Font, DrawsGlyphRowsAtTheirPlace) {
    Canvas c(20, 12);
    draw_text(c.image, 2, 1, "T", 0xFFFFFFFF);
    for (int col = 0; col < glyph_cols; ++col) EXPECT_EQ(c.at(2 + col, 1), 0xFFFFFFFFu) << col;  // the bar
    for (int row = 1; row < glyph_rows; ++row) EXPECT_EQ(c.at(4, 1 + row), 0xFFFFFFFFu) << row;  // the stem
    EXPECT_EQ(c.lit(), glyph_cols + glyph_rows - 1);

    Canvas big(20, 20);
    draw_text(big.image, 0, 0, "T", 1, 2);
    EXPECT_EQ(big.lit(), 4 * (glyph_cols + glyph_rows - 1));
    EXPECT_EQ(text_width("abc"), 3 * glyph_advance - 1);
    EXPECT_EQ(text_width(""), 0);
}

TEST(Font, EveryPrintableCharacterHasItsOwnGlyph) {
    const auto rows = [](char ch) {
        std::vector<uint8_t> out;
        for (int r = 0; r < glyph_rows; ++r) out.push_back(glyph_row(ch, r));
        return out;
    };
    for (char a = 33; a < 127; ++a) {
        EXPECT_NE(rows(a), rows(' ')) << a;
        for (char b = char(a + 1); b < 127; ++b) EXPECT_NE(rows(a), rows(b)) << a << b;
    }
    EXPECT_EQ(rows('\x01'), rows('?'));
    EXPECT_EQ(rows('\xE9'), rows('?'));
}

TEST(Font, ClipsAtEveryEdge) {
    Canvas c(16, 10);
    const int places[][2] = {{-3, -3}, {13, 7}, {-1000000, 5}, {5, 2000000000}, {2000000000, -2000000000}};
    for (const auto& p : places) draw_text(c.image, p[0], p[1], "W#@", 7, 3);
    fill_rect(c.image, -5, -5, 8, 8, 9);
    shade_rect(c.image, 10, 5, 1000, 1000);
    fill_rect(c.image, 20, 0, -4, 3, 9);
    EXPECT_EQ(c.at(0, 0), 9u);
    EXPECT_EQ(c.at(2, 2), 9u);
    EXPECT_EQ(c.at(3, 3), 0u);
}

}  // namespace
