// text.cpp — FreeType text rendering into coverage masks.
#include "tools/mkdata/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H  // FreeType's own include scheme: the macro names the header

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace mk {

namespace {

// Each face with the Debian package that ships it, named when the file is missing.
struct FaceFile {
    const char* file;
    const char* package;
};
// Order matters: open_fonts loads the faces in this order and render_text picks one by casting the
// Face value to an index, so entries and enumerators must change together.
constexpr std::array<FaceFile, 5> kFaceFiles = {{
    {"DejaVuSans-Bold.ttf", "fonts-dejavu-core"},
    {"DejaVuSans.ttf", "fonts-dejavu-core"},
    {"DejaVuSans-ExtraLight.ttf", "fonts-dejavu-extra"},
    {"DejaVuSansMono-Bold.ttf", "fonts-dejavu-core"},
    {"DejaVuSerif-Italic.ttf", "fonts-dejavu-extra"},
}};

// Decodes one UTF-8 sequence; malformed bytes come back as '?'.
char32_t next_codepoint(std::string_view s, size_t& i) {
    const auto b = [&](size_t k) { return uint8_t(s[k]); };
    const uint8_t c = b(i++);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    // A stray continuation byte or a sequence cut off by the end of the string uses up just its
    // first byte, so a trailing E2 82 gives two '?'.
    if (extra < 0 || i + size_t(extra) > s.size()) return U'?';
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three bytes
    // to follow. E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) cp = cp << 6 | (b(i++) & 0x3F);
    return cp;
}

struct Glyph {
    int x, y;  // top-left in line coordinates, y relative to the baseline
    int w, h;
    std::vector<uint8_t> coverage;
};

}  // namespace

struct FontsImpl {
    FT_Library library = nullptr;
    std::array<FT_Face, kFaceFiles.size()> faces{};

    ~FontsImpl() {
        // Faces go first, because FT_Done_FreeType also destroys the faces still attached to the
        // library. The null checks let a half-opened set be torn down.
        for (FT_Face f : faces)
            if (f) FT_Done_Face(f);
        if (library) FT_Done_FreeType(library);
    }
};

Fonts::Fonts() = default;
Fonts::~Fonts() = default;

bool open_fonts(Fonts& fonts, const std::string& dir, std::string& error) {
    fonts.impl = std::make_unique<FontsImpl>();
    if (FT_Init_FreeType(&fonts.impl->library) != 0) {
        error = "cannot initialise FreeType";
        return false;
    }
    for (size_t i = 0; i < kFaceFiles.size(); ++i) {
        const std::string path = dir + "/" + kFaceFiles[i].file;
        if (FT_New_Face(fonts.impl->library, path.c_str(), 0, &fonts.impl->faces[i]) != 0) {
            fonts.impl->faces[i] = nullptr;
            error = "cannot open font " + path + " (Debian package " + kFaceFiles[i].package + ")";
            return false;
        }
    }
    return true;
}

TextLine render_text(Fonts& fonts, Face face_id, int pixel_size, std::string_view utf8, int tracking) {
    FT_Face face = fonts.impl->faces[size_t(face_id)];
    // A width of 0 tells FreeType to use the same value as the height.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixel_size));
    const bool kerning = FT_HAS_KERNING(face);

    std::vector<Glyph> glyphs;
    long pen = 0;  // 26.6 fixed point, as FreeType measures advances
    FT_UInt previous = 0;
    for (size_t i = 0; i < utf8.size();) {
        const FT_UInt index = FT_Get_Char_Index(face, next_codepoint(utf8, i));
        // Index 0 is the missing-glyph index, so such a glyph is drawn but never kerned against.
        if (kerning && previous && index) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k);
            pen += k.x;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        // FreeType measures bitmap_top upwards from the baseline while mask rows grow downwards,
        // hence the sign flip: a top of 12 under an ascender of 15 lands on row 3.
        Glyph g{int(pen >> 6) + slot->bitmap_left, -slot->bitmap_top, int(bm.width), int(bm.rows), {}};
        g.coverage.resize(size_t(g.w) * size_t(g.h));
        for (int y = 0; y < g.h; ++y)
            std::copy_n(bm.buffer + y * bm.pitch, g.w, g.coverage.begin() + y * g.w);
        glyphs.push_back(std::move(g));
        pen += slot->advance.x + tracking * 64;
        previous = index;
    }

    const int ascender = int(face->size->metrics.ascender >> 6);
    const int descender = int(-face->size->metrics.descender >> 6);
    // The pen also moved by the tracking after the last glyph, which is taken off here: two
    // 10-pixel advances with tracking 2 end at 24, giving 22.
    int left = 0, right = int(pen >> 6) - tracking;
    for (const Glyph& g : glyphs) {
        // A glyph reaching left of the origin makes this negative, and the whole line then shifts
        // right by that amount.
        left = std::min(left, g.x);
        right = std::max(right, g.x + g.w);
    }
    TextLine line{Mask(std::max(right - left, 1), ascender + descender), ascender};
    for (const Glyph& g : glyphs)
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                const int mx = g.x - left + x, my = ascender + g.y + y;
                // Only rows need clipping, since left and right already enclose every glyph's
                // columns.
                if (my < 0 || my >= line.mask.height) continue;
                float& a = line.mask.at(mx, my);
                // Where neighbouring glyphs overlap, the stronger coverage wins, so the sum can't
                // exceed 1.
                a = std::max(a, g.coverage[size_t(y) * size_t(g.w) + size_t(x)] / 255.0f);
            }
    return line;
}

}  // namespace mk
