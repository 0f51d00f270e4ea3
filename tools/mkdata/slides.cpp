// slides.cpp — the slides of the demo script: title card, credits, a quote, greetings, the end.
#include <algorithm>

#include "tools/mkdata/pictures.h"

namespace mk {

namespace {

struct SlideLine {
    Face face;
    int size;
    const char* text;
    Rgb top, bottom;  // fill gradient through the glyphs
    int tracking = 0;
};

constexpr int kMargin = 6;

// Lines stacked and centred; the outline and a drop shadow are solid, everything else is the
// red key. Holes are keyed only where neither letter, outline nor shadow covers, so no red
// fringe survives at the edges.
Picture slide(Fonts& fonts, const std::vector<SlideLine>& lines) {
    std::vector<TextLine> texts;
    int width = 0, height = 0;
    for (const SlideLine& l : lines) {
        texts.push_back(render_text(fonts, l.face, l.size, l.text, l.tracking));
        width = std::max(width, texts.back().mask.width);
        height += texts.back().mask.height;
    }
    const int pad = kMargin + 3;
    Canvas c(width + 2 * pad + 3, height + 2 * pad + 3, rgb8(255, 0, 0));
    Mask solid(c.width, c.height);
    int y = pad;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Mask& m = texts[i].mask;
        const int x = (c.width - 3 - m.width) / 2;
        // A dark pen around the letters so they read over any scene; thinner for small text.
        const int outline = lines[i].size >= 28 ? 3 : 2;
        const Mask pen = dilate(m, outline);
        // Shadow three pixels down and right, then the outline, then the letters.
        for (const auto& [dx, colour] : {std::pair{3, rgb8(0, 0, 0)}, std::pair{0, rgb8(12, 6, 10)}})
            for (int j = 0; j < pen.height; ++j)
                for (int k = 0; k < pen.width; ++k) {
                    const int px = x - outline + k + dx, py = y - outline + j + dx;
                    if (pen.at(k, j) >= 0.5f) c.at(px, py) = colour, solid.at(px, py) = 1;
                }
        paint_gradient(c, m, x, y, lines[i].top, lines[i].bottom);
        y += m.height;
    }
    return to_keyed_picture(c, solid, kRedKey);
}

const Rgb kWarmWhite = rgb8(255, 246, 228), kAmber = rgb8(255, 170, 60), kGold = rgb8(255, 214, 120);
const Rgb kIce = rgb8(200, 236, 255), kCyan = rgb8(110, 210, 255);

Picture title_slide(Fonts& f) {
    return slide(f, {{Face::bold, 118, "ZOLM", kWarmWhite, kAmber, 4},
                     {Face::regular, 24, "a real-time software demo", kWarmWhite, kGold}});
}

Picture credit(Fonts& f, const char* role, const char* line) {
    return slide(f, {{Face::regular, 20, role, kAmber, kAmber, 8}, {Face::bold, 30, line, kWarmWhite, kGold}});
}
Picture code_slide(Fonts& f) { return credit(f, "CODE", "C++17, every pixel on the CPU"); }
Picture music_slide(Fonts& f) { return credit(f, "MUSIC", "our own synthesizer, 125 BPM"); }
Picture gfx_slide(Fonts& f) { return credit(f, "GRAPHICS", "grown from noise and FreeType"); }

Picture quote_slide(Fonts& f) {
    return slide(f, {{Face::serif_italic, 32, "\xe2\x80\x9c" "Every pixel is a decision." "\xe2\x80\x9d", kIce, kCyan},
                     {Face::regular, 18, "the fixed-point renderer", kCyan, kCyan, 6}});
}

Picture greet(Fonts& f, const char* a, const char* b) {
    return slide(f, {{Face::regular, 20, "GREETINGS TO", kGold, kGold, 8},
                     {Face::bold, 30, a, kWarmWhite, kAmber},
                     {Face::bold, 30, b, kWarmWhite, kAmber}});
}
Picture greet1(Fonts& f) { return greet(f, "all pixel pushers", "the fixed-point faithful"); }
Picture greet2(Fonts& f) { return greet(f, "everyone still writing", "rasterizers by hand"); }
Picture greet3(Fonts& f) { return greet(f, "the people at the party", "and you, for watching"); }

Picture end_slide(Fonts& f) {
    return slide(f, {{Face::bold, 40, "thank you", kWarmWhite, kAmber, 2},
                     {Face::regular, 18, "ZOLM  \xc2\xb7  made from scratch", kGold, kGold, 4}});
}

}  // namespace

const std::vector<PictureJob>& slide_jobs() {
    static const std::vector<PictureJob> jobs = {
        {"slide_title.ppm", title_slide}, {"slide_code.ppm", code_slide},
        {"slide_music.ppm", music_slide}, {"slide_gfx.ppm", gfx_slide},
        {"slide_quote.ppm", quote_slide}, {"slide_greet1.ppm", greet1},
        {"slide_greet2.ppm", greet2},     {"slide_greet3.ppm", greet3},
        {"slide_end.ppm", end_slide},
    };
    return jobs;
}

}  // namespace mk
