// text.h — text drawn with FreeType into coverage masks, for titles, captions and slides.
//
// Offers: opening the fonts (DejaVu, from Debian's fonts-dejavu-core and fonts-dejavu-extra) and rendering a line
// of UTF-8 text into a Mask sized to the line. One Fonts record per thread: FreeType
// libraries are not shared between threads.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tools/mkdata/canvas.h"

namespace mk {

enum class Face { bold, regular, light, mono_bold, serif_italic };

struct FontsImpl;

struct Fonts {
    std::unique_ptr<FontsImpl> impl;
    Fonts();
    ~Fonts();
};

// Opens every face from `dir`. On failure returns false and sets `error` to what is missing
// and where (for example the path of a font file that does not exist).
bool open_fonts(Fonts& fonts, const std::string& dir, std::string& error);

// A line of text at `pixel_size` (the em height), with `tracking` extra pixels between
// letters. The mask's height is the face's ascender plus descender at that size; its first
// row is the top of the line, the baseline lies at row `baseline`.
struct TextLine {
    Mask mask;
    int baseline = 0;
};
TextLine render_text(Fonts& fonts, Face face, int pixel_size, std::string_view utf8, int tracking = 0);

// Width and height of a rendered line, and helpers to place it.
inline int centred_x(const TextLine& t, int canvas_width) { return (canvas_width - t.mask.width) / 2; }

}  // namespace mk
