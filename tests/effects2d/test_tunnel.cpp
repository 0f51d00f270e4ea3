// test_tunnel.cpp — the tunnel renderer's packing, fog and wrapping, and the "tunnel" part.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "effects/p_tunnel.h"
#include "effects/tunnel.h"
#include "tests/effects2d/fixtures.h"
#include "tests/support/part_values.h"

namespace {

constexpr unsigned centre_pixel = 240 * tunnel_width + 320;

// A view of its own over a texture whose texels all differ from their neighbours.
class TunnelTest : public ::testing::Test {
protected:
    TunnelTest() {
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) texels[size_t(y) * 512 + size_t(x)] = e2d::pattern_pixel(x, y);
        view.set_texture(&texture);
    }
    // A fixed view with a fog band, as the part would set it at 1.5 s.
    void plain_view() {
        view.set_replica(1);
        view.set_fog_amp(1.0f);
        view.set_fog_start(2.0f);
        view.set_fog_end(5.0f);
        view.set_fog_color(Color(0xFF336699u));
        view.set_rotation(Vector2(0.3f, -0.2f));
        view.set_shift(1.25f);
    }
    std::vector<uint32_t> texels = std::vector<uint32_t>(512 * 512);
    Image texture{512, 512, texels.data()};
    TunnelView view;
    e2d::Frame target;
};

TEST(TunnelTables, SineFactorIsTheSinglePrecisionConstant) {
    const float factor = 0.001001001f;
    uint32_t bits;
    std::memcpy(&bits, &factor, sizeof bits);
    EXPECT_EQ(bits, 0x3A833405u);
    EXPECT_EQ(999 * factor, 1.0f);  // so the last entry is sin(acos(1)) = 0
}

TEST(TunnelTexCoord, TruncatesThenWraps) {
    const struct {
        float scaled;
        uint32_t cell;
    } cases[] = {{-1.5f, 511}, {512.7f, 0}, {0.99f, 0}, {-0.5f, 0},
                 {511.9f, 511}, {-512.0f, 0}, {-513.5f, 511}, {3e9f, uint32_t(int64_t(3e9f)) & 511}};
    for (const auto& c : cases) EXPECT_EQ(tunnel_tex_coord(c.scaled), c.cell) << c.scaled;
}

// Replica n packs source pixel n*o at output o, then repeats the first B bytes n - 1 times;
// whatever lies past n*B keeps the frame's earlier content.
TEST_F(TunnelTest, ReplicaPacking) {
    plain_view();
    view.set_replica(1);
    view.draw(target.image);
    const std::vector<uint32_t> full = target.pixels;

    const uint32_t counts[] = {0, 1, 2, 3, 7, 307200, 307201, 0xFFFFFFFFu};
    for (uint32_t n : counts) {
        SCOPED_TRACE(n);
        const uint32_t used = n == 0 ? 1 : n;
        const size_t block = used == 1 ? tunnel_pixels : ((1228800u / used) & 0x1FFFFCu) / 4;
        const size_t covered = used == 1 ? tunnel_pixels : block * used;
        target.fill(0xDEADBEEF);
        view.set_replica(n);
        EXPECT_EQ(view.settings().replica, used);
        view.draw(target.image);
        for (size_t i = 0; i < tunnel_pixels; ++i) {
            uint32_t want = 0xDEADBEEF;
            if (i < covered) want = full[size_t(used) * (i % block)];
            else if (block == 0 && i == 0) want = full[0];  // the one pixel computed, never copied
            ASSERT_EQ(target.pixels[i], want) << "pixel " << i;
        }
    }
    // The examples worked out by hand: halves for 2, thirds for 3, five stale pixels for 7.
    view.set_replica(7);
    target.fill(0xDEADBEEF);
    view.draw(target.image);
    for (size_t i = 307195; i < tunnel_pixels; ++i) EXPECT_EQ(target.pixels[i], 0xDEADBEEFu);
    EXPECT_EQ(target.pixels[307194], target.pixels[43884]);
}

TEST(TunnelFog, AmplitudeAppliesToLaterDistancesOnly) {
    TunnelView view;
    view.set_fog_amp(2.0f);
    view.set_fog_end(5.0f);
    EXPECT_EQ(view.settings().fog_end, 2.5f);
    EXPECT_EQ(view.settings().inv_fog_end, 0.4f);
    view.set_fog_start(3.0f);
    EXPECT_EQ(view.settings().fog_start, 1.5f);

    view.set_fog_amp(4.0f);  // the earlier distances keep the old divisor
    EXPECT_EQ(view.settings().fog_end, 2.5f);
    EXPECT_EQ(view.settings().fog_start, 1.5f);
    view.set_fog_end(5.0f);
    EXPECT_EQ(view.settings().fog_end, 1.25f);
}

// Just inside the band's near edge the fog weight is 0: the texel mixed by color_mix with
// weight 0 (each channel c becomes (c * 255) >> 8) and the fourth byte set.
TEST_F(TunnelTest, FogBandStartsWithWeightZero) {
    plain_view();
    const unsigned p = 100 * tunnel_width + 200;
    const float sine = view.sine(p);
    ASSERT_GT(sine, 0.0f);
    const float distance = 1.0f / sine;

    view.set_fog_start(distance * 2);  // the pixel is nearer than the band: the plain texel
    view.set_fog_end(distance * 4);
    const uint32_t texel = view.pixel(p);
    EXPECT_EQ(texel >> 24, 0u);

    view.set_fog_start(distance * (1 - 1.0f / 1024));  // just inside the band
    EXPECT_EQ(view.pixel(p), color_mix(texel, 0xFF336699u, 0));

    view.set_fog_start(distance / 4);  // deeper in: mixed towards the fog
    view.set_fog_end(distance * 1.5f);
    const float f = (distance - distance / 4) / (distance * 1.5f - distance / 4);
    EXPECT_EQ(view.pixel(p), color_mix(texel, 0xFF336699u, int(f * f * 255)));

    view.set_fog_end(distance / 2);  // beyond the end: the fog colour with all four bytes
    EXPECT_EQ(view.pixel(p), 0xFF336699u);
}

// Looking straight down the axis the sine index is 1000: no table read past the end, and a
// ray that never meets the wall shows the fog colour even with no fog distance in force.
TEST_F(TunnelTest, RayAlongTheAxisIsFog) {
    plain_view();
    view.set_rotation(Vector2(0, 0));
    EXPECT_EQ(view.settings().dir.z, 1.0f);
    EXPECT_EQ(view.sine(centre_pixel), 0.0f);
    EXPECT_EQ(view.pixel(centre_pixel), 0xFF336699u);
    view.set_fog_end(std::numeric_limits<float>::infinity());  // inv_fog_end 0: no fog anywhere else
    view.set_fog_start(std::numeric_limits<float>::infinity());
    EXPECT_EQ(view.pixel(centre_pixel), 0xFF336699u);
    EXPECT_EQ(view.pixel(0) >> 24, 0u);  // a wall pixel: the plain texel
}

// Settings that would poison the texture coordinates give fog; a missing texture a black wall.
TEST_F(TunnelTest, DegenerateSettingsStaySafe) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    plain_view();
    view.set_rotation(Vector2(nan, 0));
    view.draw(target.image);
    for (uint32_t px : target.pixels) ASSERT_EQ(px, 0xFF336699u);

    plain_view();
    view.set_shift(1e30f);
    EXPECT_EQ(view.pixel(1234), 0xFF336699u);

    plain_view();
    view.set_fog_start(3.0f);
    view.set_fog_end(3.0f);  // an empty band
    view.set_texture(nullptr);
    view.draw(target.image);
    for (uint32_t px : target.pixels) ASSERT_TRUE(px == 0u || px >> 24 == 0xFFu) << std::hex << px;

    std::vector<uint32_t> small(100, 7);
    Image too_small{10, 10, small.data()};
    view.draw(too_small);
    EXPECT_EQ(small, std::vector<uint32_t>(100, 7));
}

// Whole frames are rendered in batches; every pixel must match the single-pixel path.
TEST_F(TunnelTest, FrameMatchesSinglePixels) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        Vector2 rot;
        float shift, fog_start, fog_end;
    } cases[] = {{{0.3f, -0.2f}, 1.25f, 2.0f, 5.0f},
                 {{0.0f, 0.0f}, 0.0f, inf, inf},       // a ray along the axis, no fog at all
                 {{1.1f, 2.7f}, 1e6f, 0.5f, 3.0f},     // far along the tube
                 {{-0.4f, 0.9f}, -3e6f, 4.0f, 4.5f},
                 {{0.2f, 0.1f}, 2e7f, 1.0f, 6.0f}};     // beyond the batched path's shift range
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift);
        plain_view();
        view.set_rotation(c.rot);
        view.set_shift(c.shift);
        view.set_fog_start(c.fog_start);
        view.set_fog_end(c.fog_end);
        view.draw(target.image);
        for (unsigned p = 0; p < tunnel_pixels; ++p)
            ASSERT_EQ(target.pixels[p], view.pixel(p)) << "pixel " << p;
    }
}

// The fast paths (derived fog table, batched runs, replica packing) against the rule written
// pixel by pixel, over random views, fog bands, amplitudes, shifts and replica counts.
TEST_F(TunnelTest, FastPathsEqualThePlainReferenceOnRandomInputs) {
    std::mt19937 rng(7);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<uint32_t> plain(tunnel_pixels);
    Image plain_image{int(tunnel_width), int(tunnel_height), plain.data()};
    for (int trial = 0; trial < 24; ++trial) {
        view.set_replica(trial % 3 == 0 ? unsigned(rng() % 9) : 1);
        view.set_fog_amp(uniform(0.5f, 2.0f));
        const float start = uniform(0.5f, 6.0f);
        view.set_fog_start(start);
        view.set_fog_end(start + uniform(0.0f, 5.0f));
        view.set_fog_color(Color(uint32_t(rng())));
        view.set_rotation(Vector2(uniform(-3.2f, 3.2f), uniform(-3.2f, 3.2f)));
        view.set_shift(trial % 6 == 5 ? uniform(-3e7f, 3e7f) : uniform(-100.0f, 100.0f));
        const uint32_t fill = uint32_t(rng());  // what replica packing leaves untouched
        target.fill(fill);
        std::fill(plain.begin(), plain.end(), fill);
        view.draw(target.image);
        view.draw_reference(plain_image);
        ASSERT_EQ(target.pixels, plain) << "trial " << trial;
        for (int k = 0; k < 200; ++k) {
            const unsigned p = unsigned(rng() % tunnel_pixels);
            ASSERT_EQ(view.pixel(p), view.reference_pixel(p)) << "trial " << trial << " pixel " << p;
        }
    }
}

// The part with its texture loaded from a file, as start-up loads it.
class TunnelPartTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string dir = zt::scratch_dir();
        ASSERT_TRUE(part.load(zt::process_sink(), e2d::write_ppm(dir, "tunnel.ppm", 512, 512, e2d::pattern_pixel).c_str()));
    }
    TunnelPart part;
    e2d::Frame target;
};

TEST_F(TunnelPartTest, GoldenFrames) {
    struct Case {
        uint32_t time;
        int32_t param;
    };
    const Case cases[] = {{0, 0},
                          {1500, 1},
                          {9876, 0},
                          {4321, 4},
                          {33333, 3}};
    for (const Case& c : cases) {
        target.fill(0);
        part.run(target.target, c.time, c.param);
        zt::expect_golden(target.image,
                          "tunnel_" + std::to_string(c.time) + "_" + std::to_string(c.param));
    }
}

// The same time and parameter give the same frame whatever was drawn before: each frame sets
// the whole view, fog amplitude first.
TEST_F(TunnelPartTest, FrameDependsOnTimeAndParameterOnly) {
    part.run(target.target, 2500, 2);
    const std::vector<uint32_t> first = target.pixels;
    part.run(target.target, 700, 5);
    target.fill(0);
    part.run(target.target, 2500, 2);
    EXPECT_EQ(target.pixels, first);
}

TEST(TunnelPart, ReplicaFromParameter) {
    const struct {
        int32_t param;
        uint32_t replica;
    } cases[] = {{0, 1},           {1, 1},           {4, 4},
                 {-1, 1},          {INT32_MIN, 1},   {307200, 307200},
                 {307201, 307200}, {INT32_MAX, 307200}};
    for (const auto& c : cases) EXPECT_EQ(tunnel_replica_for(c.param), c.replica) << c.param;
}

// The fog breathes with s = sin(10 t): start 2s + 2.5, end s + 6, colour cyan to violet.
TEST(TunnelPart, FogFollowsTheSine) {
    TunnelPart part;
    e2d::Frame target;
    const float pi = 3.14159265f;
    const struct {
        float t;
        float start, end;
        uint32_t colour;
    } cases[] = {{0.0f, 2.5f, 6.0f, 0xFF657FD3u},
                 {pi / 20, 4.5f, 7.0f, 0xFFA900FEu},
                 {3 * pi / 20, 0.5f, 5.0f, 0xFF21FEA9u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        part.render(target.image, c.t, 1);
        const TunnelSettings& s = part.view().settings();
        EXPECT_FLOAT_EQ(s.fog_start, c.start);
        EXPECT_FLOAT_EQ(s.fog_end, c.end);
        EXPECT_EQ(s.fog_color.value, c.colour);
        EXPECT_EQ(s.shift, c.t * 4);
        EXPECT_EQ(s.fog_amp, 1.0f);
    }
    part.render(target.image, 0.0f, 1);
    EXPECT_EQ(part.view().settings().dir.z, 1.0f);  // angles (0, 0): the axis points straight ahead
}

TEST(TunnelPartLoad, WrongSizeIsRefusedWithOneLine) {
    const std::string dir = zt::scratch_dir();
    const std::string path = e2d::write_ppm(dir, "tunnel.ppm", 100, 100, e2d::pattern_pixel);
    TunnelPart part;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(part.load(zt::process_sink(), path.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": must be 512 x 512 pixels, is 100 x 100\n");
}

}  // namespace

// Handed its defaults the part draws today's frames; each value moved makes its own picture.
TEST_F(TunnelPartTest, ValuesFromTracks) {
    zt::expect_value_frames(part, target.target,
                            {{9876, "", 0, "tunnel_9876_0"},
                             {9876, "speed", -2.5f, "tunnel_9876_speed"},
                             {9876, "turn", 0.5f, "tunnel_9876_turn"},
                             {9876, "tilt", 0.0f, "tunnel_9876_tilt"},
                             {9876, "breath", 3.0f, "tunnel_9876_breath"}},
                            [&] { target.fill(0); });
}
