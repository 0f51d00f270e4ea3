// screens.cpp — pictures with text: loading screen and progress bars, the name picture for the
// radial blur, the overlays of the ball and glow scenes, and the cube scene's bands.
#include <algorithm>
#include <cmath>
#include <string>

#include "tools/mkdata/pictures.h"

namespace mk {

namespace {

constexpr int kW = 640, kH = 480;

// The name on the loading screen: the progress bars light exactly these glyphs.
struct NameLayout {
    TextLine text;
    int x = 0, y = 0;
};

NameLayout loading_name(Fonts& fonts) {
    NameLayout n{render_text(fonts, Face::bold, 150, "ZOLM", 4)};
    n.x = centred_x(n.text, kW);
    n.y = 70;
    return n;
}

// Two slim rails at the sides of the loading screen; the bar fills them from the bottom.
constexpr int kRailTop = 24, kRailBottom = 456, kRailWidth = 4;
constexpr int kRailX[2] = {24, kW - 24 - kRailWidth};

Canvas loading_canvas(Fonts& fonts) {
    Canvas c(kW, kH);
    fill_vertical(c, rgb8(6, 4, 12), rgb8(24, 8, 20));
    add_radial_glow(c, 320, 170, 420, rgb8(46, 20, 58));
    Random grain(99);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            Rgb& p = c.at(x, y);
            p = p * ((y & 3) == 3 ? 0.8f : 1.0f);  // faint scanlines
            p = p + rgb8(6, 5, 8) * grain.uniform();
        }

    const NameLayout name = loading_name(fonts);
    const Mask rim = subtract(dilate(name.text.mask, 2), name.text.mask, 2, 2);
    paint(c, name.text.mask, name.x, name.y, rgb8(28, 20, 36));
    paint(c, rim, name.x - 2, name.y - 2, rgb8(96, 70, 118));

    const TextLine sub = render_text(fonts, Face::regular, 21, "a real-time software-rendered demo");
    paint(c, sub.mask, centred_x(sub, kW), 262, rgb8(176, 156, 196));
    const TextLine loading = render_text(fonts, Face::mono_bold, 14, "L O A D I N G");
    paint(c, loading.mask, centred_x(loading, kW), 330, rgb8(120, 96, 140));
    const TextLine credits = render_text(
        fonts, Face::regular, 13, "code, music and pictures made from scratch  \xc2\xb7  every pixel computed on the CPU");
    paint(c, credits.mask, centred_x(credits, kW), 430, rgb8(112, 100, 124));

    for (const int x : kRailX) {
        const Mask slot = rect_mask(kRailWidth + 4, kRailBottom - kRailTop + 4);
        paint(c, slot, x - 2, kRailTop - 2, rgb8(40, 30, 50));
        paint(c, rect_mask(kRailWidth, kRailBottom - kRailTop), x, kRailTop, rgb8(10, 6, 14));
    }
    return c;
}

// A progress bar: the loading screen with the name and rails lit. Only the pixels that the
// lighting changed are kept; the rest is the blue key, so the loading picture shows through.
Picture lit_progress_bar(Fonts& fonts, Rgb (*fill)(int x, int y), Rgb glow, const char* note) {
    const Canvas base = loading_canvas(fonts);
    Canvas lit = base;
    const NameLayout name = loading_name(fonts);
    const Mask& m = name.text.mask;
    add_light(lit, blur(m, 6, 24), name.x - 24, name.y - 24, glow * 0.9f);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            const int px = name.x + x, py = name.y + y;
            if (m.at(x, y) > 0) lit.at(px, py) = lerp(lit.at(px, py), fill(px, py), m.at(x, y));
        }
    for (const int x : kRailX) {
        const Mask rail = rect_mask(kRailWidth, kRailBottom - kRailTop);
        add_light(lit, blur(rail, 4, 16), x - 16, kRailTop - 16, glow * 0.8f);
        for (int y = kRailTop; y < kRailBottom; ++y)
            for (int i = 0; i < kRailWidth; ++i) lit.at(x + i, y) = fill(x + i, y);
    }
    if (note) {
        const TextLine t = render_text(fonts, Face::bold, 20, note, 2);
        paint(lit, t.mask, centred_x(t, kW), 370, fill(kW / 2, 370));
    }
    Mask changed(kW, kH);
    for (int i = 0; i < kW * kH; ++i) {
        const Rgb a = base.px[size_t(i)], b = lit.px[size_t(i)];
        changed.a[size_t(i)] = pack(a) != pack(b) ? 1.0f : 0.0f;
    }
    return to_keyed_picture(lit, changed, kBlueKey);
}

// A caption band for the 3D scenes: dark gradient, the name at the left, a word at the right.
void caption_band(Canvas& c, Fonts& fonts, int y0, Rgb top, Rgb bottom, Rgb accent, const char* left,
                  const char* right, int accent_row) {
    for (int y = 0; y < 60; ++y) {
        const Rgb row = lerp(top, bottom, float(y) / 59.0f);
        for (int x = 0; x < kW; ++x) c.at(x, y0 + y) = row;
    }
    for (int x = 0; x < kW; ++x) c.at(x, y0 + accent_row) = accent;
    if (left) {
        const TextLine t = render_text(fonts, Face::bold, 32, left, 2);
        paint_gradient(c, t.mask, 22, y0 + (60 - t.mask.height) / 2, rgb8(255, 255, 255), accent);
    }
    if (right) {
        const TextLine t = render_text(fonts, Face::light, 24, right, 9);
        paint(c, t.mask, kW - 22 - t.mask.width, y0 + (60 - t.mask.height) / 2, lerp(accent, rgb8(255, 255, 255), 0.5f));
    }
}

void centred_caption(Canvas& c, Fonts& fonts, int y0, const char* text, Rgb colour) {
    const TextLine t = render_text(fonts, Face::regular, 15, text);
    paint(c, t.mask, centred_x(t, kW), y0 + (60 - t.mask.height) / 2, colour);
}

// Full-frame overlay for a 3D scene: opaque bands above and below the 640 x 360 scene, a thin
// frame around it with corner marks; pure red (transparent) everywhere the scene shows.
Picture scene_overlay(Fonts& fonts, Rgb top, Rgb bottom, Rgb accent, const char* word, const char* footer) {
    Canvas c(kW, kH);
    Mask solid(kW, kH);
    const auto mark = [&](int x, int y, int w, int h, Rgb col) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) c.at(i, j) = col, solid.at(i, j) = 1;
    };
    caption_band(c, fonts, 0, top, bottom, accent, "ZOLM", word, 58);
    caption_band(c, fonts, 420, bottom, top, accent, nullptr, nullptr, 1);
    centred_caption(c, fonts, 420, footer, lerp(accent, rgb8(255, 255, 255), 0.6f));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < kW; ++x) solid.at(x, y) = solid.at(x, y + 420) = 1;
    // The frame: a dark line with an accent line inside it.
    mark(0, 60, kW, 1, rgb8(0, 0, 0));
    mark(0, 419, kW, 1, rgb8(0, 0, 0));
    mark(0, 60, 2, 360, rgb8(0, 0, 0));
    mark(kW - 2, 60, 2, 360, rgb8(0, 0, 0));
    const Rgb dim = accent * 0.7f;
    for (const int x : {10, kW - 10 - 24})
        for (const int y : {70, 420 - 10 - 3}) mark(x, y, 24, 3, dim);
    for (const int x : {10, kW - 10 - 3})
        for (const int y : {70, 420 - 10 - 24}) mark(x, y, 3, 24, dim);
    return to_keyed_picture(c, solid, kRedKey);
}

// White-hot at the top of the name, orange at its foot, red down the rails.
Rgb fire_fill(int, int y) {
    if (y < 225) return lerp(rgb8(255, 244, 180), rgb8(255, 110, 20), std::max(0.0f, float(y - 75)) / 150.0f);
    return lerp(rgb8(255, 110, 20), rgb8(220, 30, 10), float(y - 225) / float(kH - 225));
}

Rgb rainbow_fill(int x, int y) {
    const float h = float(x) / kW * 6.0f + float(y) / kH;
    const auto channel = [h](float offset) {
        return 0.55f + 0.45f * std::cos((h - offset) * 3.14159265f / 3.0f);
    };
    return {channel(0), channel(2), channel(4)};
}

}  // namespace

Picture make_loading(Fonts& fonts) { return to_picture(loading_canvas(fonts)); }

Picture make_progbar(Fonts& fonts) {
    return lit_progress_bar(fonts, fire_fill, rgb8(255, 110, 30), nullptr);
}

Picture make_secret(Fonts& fonts) {
    return lit_progress_bar(fonts, rainbow_fill, rgb8(120, 200, 255), "you found the secret switch");
}

// The name for the radial blur: bright letters, rings and sparks on black, so the blur
// draws long light streaks out of them.
Picture make_zolm(Fonts& fonts) {
    Canvas c(kW, kH);
    add_radial_glow(c, 320, 240, 300, rgb8(30, 10, 40));
    Random rnd(4242);
    for (int i = 0; i < 90; ++i) {
        const Mask spark = disc_mask(rnd.range(0.8f, 2.6f));
        const int x = int(rnd.range(0, kW)), y = int(rnd.range(0, kH));
        add_light(c, spark, x, y, lerp(rgb8(140, 200, 255), rgb8(255, 220, 160), rnd.uniform()));
    }
    // Two rings with a dial of ticks between them.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float dx = float(x) - 320, dy = float(y) - 240;
            const float r = std::hypot(dx, dy);
            const float ring = std::max(0.0f, 1.0f - std::fabs(r - 205) / 1.6f) +
                               std::max(0.0f, 1.0f - std::fabs(r - 228) / 1.2f);
            const float angle = std::atan2(dy, dx);
            const bool tick = r > 210 && r < 224 && std::fabs(std::remainder(angle, 3.14159265f / 24)) < 0.012f;
            c.at(x, y) = c.at(x, y) + rgb8(90, 220, 255) * ring + (tick ? rgb8(255, 200, 120) : Rgb{});
        }
    const TextLine name = render_text(fonts, Face::bold, 150, "ZOLM", 4);
    const int nx = centred_x(name, kW), ny = 240 - name.baseline + 50;
    add_light(c, blur(name.mask, 8, 32), nx - 32, ny - 32, rgb8(255, 120, 40));
    paint_gradient(c, name.mask, nx, ny, rgb8(255, 255, 255), rgb8(255, 190, 70));
    const TextLine sub = render_text(fonts, Face::light, 22, "R E A L   T I M E");
    paint(c, sub.mask, centred_x(sub, kW), 320, rgb8(200, 240, 255));
    return to_picture(c);
}

Picture make_phong_overlay(Fonts& fonts) {
    return scene_overlay(fonts, rgb8(6, 10, 26), rgb8(16, 28, 60), rgb8(90, 200, 255), "BOUNCE",
                         "one ball  \xc2\xb7  two hundred quads  \xc2\xb7  per-pixel light  \xc2\xb7  16.16 fixed point");
}

Picture make_norm_overlay(Fonts& fonts) {
    return scene_overlay(fonts, rgb8(22, 10, 4), rgb8(52, 24, 10), rgb8(255, 170, 80), "GLOW",
                         "5544 triangles of sphere-mapped gold  \xc2\xb7  a normal-mapped copper floor");
}

// Bands of the cube scene: 640 x 60, copied whole above and below the scene.
Picture make_title_band(Fonts& fonts) {
    Canvas c(kW, 60);
    caption_band(c, fonts, 0, rgb8(4, 18, 16), rgb8(10, 44, 38), rgb8(120, 255, 200), "ZOLM", "SLIME", 58);
    return to_picture(c);
}

Picture make_foot_band(Fonts& fonts) {
    Canvas c(kW, 60);
    caption_band(c, fonts, 0, rgb8(10, 44, 38), rgb8(4, 18, 16), rgb8(120, 255, 200), nullptr, nullptr, 1);
    centred_caption(c, fonts, 0, "a cube that remembers: every two rows look 110 frames further back",
                    rgb8(170, 240, 215));
    return to_picture(c);
}

std::vector<PictureJob> all_picture_jobs() {
    std::vector<PictureJob> jobs = {
        {"loading.ppm", make_loading},        {"progbar.ppm", make_progbar},
        {"secret.ppm", make_secret},          {"tunnel.ppm", make_tunnel},
        {"zolm.ppm", make_zolm},              {"ecl_grad.ppm", make_ecl_grad},
        {"amiga.ppm", make_amiga},            {"phong.ppm", make_phong_overlay},
        {"norm.ppm", make_norm},              {"refgold.ppm", make_refgold},
        {"norm_over.ppm", make_norm_overlay}, {"overlap.ppm", make_overlap},
        {"marble.ppm", make_marble},          {"title.ppm", make_title_band},
        {"foot.ppm", make_foot_band},
    };
    const auto& slides = slide_jobs();
    jobs.insert(jobs.end(), slides.begin(), slides.end());
    return jobs;
}

}  // namespace mk
