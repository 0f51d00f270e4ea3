// textures.cpp — the renderer's textures and the tunnel wall, all seamless where they repeat.
#include <algorithm>
#include <cmath>

#include "tools/mkdata/pictures.h"

namespace mk {

namespace {

constexpr float kPi = 3.14159265f;

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float smooth(float e0, float e1, float v) {
    const float t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Distance between a and b on a circle of length period: keeps the glows seamless.
float wrapped(float a, float b, float period) {
    const float d = std::fabs(a - b);
    return std::min(d, period - d);
}

uint32_t cell_hash(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x27D4EB2Du ^ uint32_t(y) * 0x165667B1u ^ seed;
    h ^= h >> 15;
    h *= 0x85EBCA6Bu;
    return h ^ (h >> 13);
}

// A piecewise-linear colour ramp through (position, colour) stops.
struct Stop {
    float at;
    Rgb colour;
};
Rgb ramp(const std::vector<Stop>& stops, float u) {
    if (u <= stops.front().at) return stops.front().colour;
    for (size_t i = 1; i < stops.size(); ++i)
        if (u <= stops[i].at)
            return lerp(stops[i - 1].colour, stops[i].colour,
                        (u - stops[i - 1].at) / (stops[i].at - stops[i - 1].at));
    return stops.back().colour;
}

}  // namespace

// 512 x 512 wall: riveted metal panels, dark grooves and rows of warm lamps. Every distance
// wraps around, so the texture tiles without a seam in both directions.
Picture make_tunnel(Fonts&) {
    constexpr int kSize = 512, kPanel = 128;
    Canvas c(kSize, kSize);
    // The tunnel maps the wall's angle through a cosine, which stretches the columns around
    // 256 (the wall straight across the tube's turn) over a wide band of the view: the panel
    // grid is shifted by a quarter panel so that those columns are plain plate, not a groove.
    constexpr int kShift = kPanel / 4;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int gx = (x + kShift) % kSize;  // grid column
            const int px = gx % kPanel, py = y % kPanel;
            const uint32_t h = cell_hash(gx / kPanel, y / kPanel, 7);
            const bool bronze = (h & 3) == 0;
            Rgb base = bronze ? rgb8(112, 80, 52) : rgb8(74, 84, 100);
            base = base * (0.85f + 0.3f * float((h >> 8) & 255) / 255.0f);

            // Raised edges: light from the top left, shadow to the bottom right.
            const int dl = px, dt = py, dr = kPanel - 1 - px, db = kPanel - 1 - py;
            float shade = 1.0f;
            if (dt < 7) shade += 0.45f * float(7 - dt) / 7.0f;
            if (dl < 7) shade += 0.25f * float(7 - dl) / 7.0f;
            if (db < 7) shade -= 0.45f * float(7 - db) / 7.0f;
            if (dr < 7) shade -= 0.3f * float(7 - dr) / 7.0f;
            // A sunken inner plate, lit the other way round.
            const int inset = 22;
            const int il = px - inset, it = py - inset, ir = kPanel - 1 - inset - px,
                      ib = kPanel - 1 - inset - py;
            if (std::min({il, it, ir, ib}) >= 0) {
                if (it < 3) shade -= 0.35f;
                else if (il < 3) shade -= 0.2f;
                else if (ib < 3) shade += 0.3f;
                else if (ir < 3) shade += 0.15f;
                else shade *= 0.88f;
            }
            Rgb col = base * shade;
            if (std::min({dl, dt, dr, db}) < 2) col = rgb8(10, 10, 14);  // groove between panels

            // Rivets near the corners of each panel: small lit domes.
            for (const int cx : {11, kPanel - 12})
                for (const int cy : {11, kPanel - 12}) {
                    const float d = std::hypot(float(px - cx), float(py - cy));
                    if (d < 5.0f) {
                        const float lit = clamp01(1.0f - std::hypot(float(px - cx + 2), float(py - cy + 2)) / 5.0f);
                        col = lerp(rgb8(40, 42, 48), rgb8(230, 230, 240), lit);
                    }
                }

            // Grime: tileable noise darkens the metal unevenly.
            const float grime = tile_fbm(float(x) / 64.0f, float(y) / 64.0f, 8, 4, 11);
            col = col * (0.92f + 0.22f * grime);

            // Lamp strips across the wall every 256 rows, broken into segments, with a glow.
            const float dy = std::min(wrapped(float(y), 64.0f, kSize), wrapped(float(y), 320.0f, kSize));
            const bool segment = (x % 32) >= 4 && (x % 32) < 28;
            if (dy < 4.0f && segment) {
                col = lerp(rgb8(255, 170, 60), rgb8(255, 248, 225), clamp01(1.0f - dy / 4.0f));
            } else {
                col = col + rgb8(255, 130, 30) * (0.9f * std::exp(-dy / 9.0f));
            }
            // A thin cyan line along the panels' middle column, the other direction of motion.
            const float dx = wrapped(float(px), 64.0f, kPanel);
            if (dx < 1.5f && std::min({it, ib}) >= 0) col = rgb8(120, 255, 240);
            c.at(x, y) = col;
        }
    return to_picture(c);
}

// The corona's colour ramp, read along its first row. The part indexes it from 45 % at the
// disc's edge outward, so the hot colours sit just past 45 % and the ramp is black well before
// its end: the corners of the 400 x 400 corona pictures then melt into the black frame.
Picture make_ecl_grad(Fonts&) {
    const std::vector<Stop> stops = {
        {0.00f, rgb8(255, 255, 255)}, {0.47f, rgb8(255, 255, 235)}, {0.56f, rgb8(255, 232, 130)},
        {0.65f, rgb8(255, 160, 40)},  {0.74f, rgb8(210, 64, 12)},   {0.83f, rgb8(110, 14, 6)},
        {0.91f, rgb8(30, 2, 2)},      {0.96f, rgb8(0, 0, 0)},       {1.00f, rgb8(0, 0, 0)}};
    constexpr int kWidth = 256, kHeight = 16;
    Canvas c(kWidth, kHeight);
    for (int x = 0; x < kWidth; ++x) {
        const Rgb col = ramp(stops, float(x) / float(kWidth));
        for (int y = 0; y < kHeight; ++y) c.at(x, y) = col;
    }
    return to_picture(c);
}

// The ball: 16 squares around (s) by 8 from pole to pole (t), red and white.
Picture make_amiga(Fonts&) {
    constexpr int kWidth = 256, kHeight = 128, kSquare = 16;
    Canvas c(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            c.at(x, y) = ((x / kSquare + y / kSquare) & 1) ? rgb8(244, 244, 240) : rgb8(214, 22, 28);
    return to_picture(c);
}

// Height of the glow floor's relief: bevelled tiles with a dome each, over fine hammering.
static float floor_height(int x, int y) {
    constexpr int kTile = 64;
    const int tx = ((x % kTile) + kTile) % kTile, ty = ((y % kTile) + kTile) % kTile;
    const int edge = std::min({tx, ty, kTile - 1 - tx, kTile - 1 - ty});
    float h = smooth(0.0f, 7.0f, float(edge)) * 6.0f;
    const float d = std::hypot(float(tx) - 31.5f, float(ty) - 31.5f);
    if (d < 14.0f) h += 5.0f * std::sqrt(1.0f - (d / 14.0f) * (d / 14.0f));
    // Concentric grooves around the dome.
    if (d >= 17.0f && d < 24.0f) h -= 0.8f * (1.0f + std::cos((d - 17.0f) * kPi * 2.0f / 3.5f));
    return h + 0.6f * tile_fbm(float(x) / 16.0f, float(y) / 16.0f, 16, 3, 21);
}

// Normal map for the glow floor. The renderer reads x from red, y (up, out of the floor)
// from blue and z from green, each byte k meaning (2k - 255) / 255.
Picture make_norm(Fonts&) {
    constexpr int kSize = 256;
    constexpr float kSteep = 0.45f;  // how strongly the relief tilts the normals
    Picture p{kSize, kSize, std::vector<uint32_t>(size_t(kSize) * kSize)};
    const auto h = [](int x, int y) { return floor_height((x + kSize) % kSize, (y + kSize) % kSize); };
    const auto byte = [](float n) { return uint32_t(std::lround(clamp01((n + 1.0f) * 0.5f) * 255.0f)); };
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float nx = -(h(x + 1, y) - h(x - 1, y)) * 0.5f * kSteep;
            float nz = -(h(x, y + 1) - h(x, y - 1)) * 0.5f * kSteep;
            float ny = 1.0f;
            const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= len, ny /= len, nz /= len;
            p.pixels[size_t(y) * kSize + size_t(x)] = byte(nx) << 16 | byte(nz) << 8 | byte(ny);
        }
    return p;
}

// A gold sphere map: a warm room reflected in a gold ball seen from the front.
Picture make_refgold(Fonts&) {
    constexpr int kSize = 256;
    const Rgb gold = rgb8(255, 196, 92);
    Canvas c(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = (float(x) + 0.5f) / kSize * 2 - 1, v = 1 - (float(y) + 0.5f) / kSize * 2;
            const float r2 = u * u + v * v;
            if (r2 > 1) {  // outside the disc: the rim's colour, so sampling never hits a hard edge
                const float r = std::sqrt(r2);
                u /= r * 1.0001f, v /= r * 1.0001f;
            }
            const float nz = std::sqrt(std::max(0.0f, 1 - u * u - v * v));
            // Reflect the view direction (0, 0, 1) about the normal (u, v, nz).
            const float rx = 2 * nz * u, ry = 2 * nz * v, rz = 2 * nz * nz - 1;
            Rgb env;
            if (ry >= 0) {
                env = lerp(rgb8(255, 236, 200), rgb8(70, 50, 40), std::sqrt(ry));
                // Tall windows around the room: bright vertical bands in the sky.
                const float angle = std::atan2(rx, rz);
                const float band = std::cos(angle * 6.0f);
                if (band > 0.75f && ry < 0.8f) env = env + rgb8(255, 250, 235) * ((band - 0.75f) * 4.0f);
            } else {
                // A checkered floor, reflected: squares from the ray's hit point on the ground.
                const float t = 1.0f / std::max(-ry, 0.05f);
                const bool check = (int(std::floor(rx * t)) + int(std::floor(rz * t))) & 1;
                // The squares fade out towards the horizon, where they would only shimmer.
                const Rgb tile = lerp(rgb8(70, 46, 24), check ? rgb8(120, 80, 40) : rgb8(40, 24, 12),
                                      smooth(0.08f, 0.4f, -ry));
                env = lerp(tile, rgb8(20, 12, 8), std::sqrt(-ry));
            }
            // Two lamps: sharp highlights.
            const float l1 = std::max(0.0f, rx * -0.5f + ry * 0.6f + rz * 0.62f);
            const float l2 = std::max(0.0f, rx * 0.7f + ry * 0.3f + rz * 0.65f);
            env = env + rgb8(255, 255, 255) * (2.0f * std::pow(l1, 60.0f) + 1.2f * std::pow(l2, 40.0f));
            c.at(x, y) = env * gold;
        }
    return to_picture(c);
}

// Floor tiles for the cube scene: overlapping jade scales with gold rims, rows overlapping
// the ones above. Period 256 in both directions.
Picture make_overlap(Fonts&) {
    constexpr int kSize = 256, kDx = 64, kDy = 32;
    constexpr float kRadius = 32.0f;
    Canvas c(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // The lowest covering scale lies on top: search the rows below first.
            float best_d = 0;
            int best_i = 0, best_j = 0;
            bool found = false;
            for (int j = y / kDy + 1; j >= y / kDy - 1 && !found; --j)
                for (int i = x / kDx - 1; i <= x / kDx + 1; ++i) {
                    const float cx = float(i * kDx + (j & 1) * (kDx / 2)), cy = float(j * kDy);
                    const float d = std::hypot(float(x) - cx, float(y) - cy);
                    if (d < kRadius) {
                        found = true, best_d = d, best_i = i, best_j = j;
                        break;
                    }
                }
            const uint32_t h = cell_hash(((best_i % 4) + 4) % 4, ((best_j % 8) + 8) % 8, 3);
            const float tone = 0.85f + 0.3f * float(h & 255) / 255.0f;
            const float r = best_d / kRadius;
            Rgb col = lerp(rgb8(60, 170, 140), rgb8(14, 60, 56), r * r) * tone;
            if (r > 0.86f) col = lerp(rgb8(250, 210, 120), rgb8(120, 80, 30), (r - 0.86f) / 0.14f);
            c.at(x, y) = col * (0.95f + 0.1f * tile_fbm(float(x) / 32.0f, float(y) / 32.0f, 8, 3, 5));
        }
    return to_picture(c);
}

// Marble for the cube: pale stone with dark veins bent by tileable turbulence.
Picture make_marble(Fonts&) {
    constexpr int kSize = 256;
    Canvas c(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float turb = tile_fbm(float(x) / 64.0f, float(y) / 64.0f, 4, 4, 17);
            const float phase = (float(x) + float(y)) / kSize * 2 * kPi * 2 + 5.0f * turb;
            const float vein = std::pow(1.0f - std::fabs(std::sin(phase)), 5.0f);
            const float cloud = 0.5f + 0.5f * tile_fbm(float(x) / 64.0f, float(y) / 64.0f, 4, 3, 19);
            Rgb col = lerp(rgb8(236, 230, 220), rgb8(200, 196, 205), cloud);
            col = lerp(col, rgb8(52, 60, 78), vein);
            c.at(x, y) = col;
        }
    return to_picture(c);
}

}  // namespace mk
