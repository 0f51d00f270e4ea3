// font.h — a small fixed-width bitmap font and clipped text and rectangle drawing into an Image.
//
// Offers: draw_text (printable ASCII, 5 x 7 glyphs in a 6 x 9 cell, optional integer scale),
// text_width, fill_rect and shade_rect (darkens a backdrop so text stays legible over any frame).
// All drawing is clipped to the image. No state; callers may draw from any thread into images
// they own.
#pragma once

#include <cstdint>
#include <string_view>

#include "image/image.h"

constexpr int glyph_cols = 5;   // lit columns of a glyph
constexpr int glyph_rows = 7;   // lit rows of a glyph
constexpr int glyph_advance = 6;  // horizontal cell, one blank column between glyphs
constexpr int line_height = 9;    // vertical cell, two blank rows between lines

// Bit pattern of one glyph row (bit 4 = leftmost column); characters outside 32..126 draw as '?'.
uint8_t glyph_row(char c, int row);

// Width in pixels of text drawn at scale 1 (no trailing blank column).
int text_width(std::string_view text);

// Draws text with its top-left corner at (x, y) in colour (a pixel value); each font pixel
// becomes a scale x scale square. Only lit pixels are written.
void draw_text(Image& dst, int x, int y, std::string_view text, uint32_t color, int scale = 1);

// Fills a rectangle with a pixel value.
void fill_rect(Image& dst, int x, int y, int w, int h, uint32_t color);

// Darkens a rectangle to a quarter of its brightness.
void shade_rect(Image& dst, int x, int y, int w, int h);
