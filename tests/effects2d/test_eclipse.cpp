// test_eclipse.cpp — corona pictures, the 20-second crossfaded loop and the progress reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "effects/eclipse.h"
#include "effects/perlin.h"
#include "tests/effects2d/fixtures.h"
#include "tests/support/part_values.h"

namespace {

// A 64-entry ramp from dark red to white; row 1 differs so only the first row may be used.
uint32_t ramp_colour(int x, int y) {
    const uint32_t v = uint32_t(x * 4);
    return y == 0 ? (0xFFu << 16 | v << 8 | v / 2) : 0x00FF00u;
}

std::string write_ramp(const std::string& dir, int width) {
    return e2d::write_ppm(dir, "ecl_grad.ppm", width, 2, ramp_colour);
}

bool inside_disc(int x, int y) {
    const double dx = (x - 200) / 200.0, dy = (y - 200) / 200.0;
    return float(std::sqrt(dx * dx + dy * dy)) < 0.5f;
}

TEST(SumAbsNoise, OctavesOfDoublingFrequencyAndHalvingWeight) {
    EXPECT_EQ(sum_abs_noise(0.3f, 0.4f, 0.5f, 0), 0.0f);
    EXPECT_EQ(sum_abs_noise(0.3f, 0.4f, 0.5f, -2), 0.0f);
    const double p[3] = {0.3f, 0.4f, 0.5f}, p2[3] = {2 * p[0], 2 * p[1], 2 * p[2]};
    EXPECT_EQ(sum_abs_noise(0.3f, 0.4f, 0.5f, 1), float(std::fabs(noise3(p))));
    EXPECT_EQ(sum_abs_noise(0.3f, 0.4f, 0.5f, 2),
              float(double(float(std::fabs(noise3(p)))) + std::fabs(noise3(p2)) * 0.5));
    // Lattice points give 0 in every octave.
    EXPECT_EQ(sum_abs_noise(1, 2, 3, 6), 0.0f);
}

TEST(EclipsePicture, BlackDiscInsideRampCorona) {
    Corona corona;
    ASSERT_TRUE(corona.load(zt::process_sink(), write_ramp(zt::scratch_dir(), 64).c_str()));
    std::set<uint32_t> ramp;
    for (int x = 0; x < 64; ++x) ramp.insert(ramp_colour(x, 0));
    for (int n : {0, 77}) {
        corona.render(n);
        const Image& pic = corona.picture(n);
        ASSERT_EQ(pic.width, flame_size);
        ASSERT_EQ(pic.height, flame_size);
        for (int y = 0; y < flame_size; ++y) {
            for (int x = 0; x < flame_size; ++x) {
                const uint32_t p = pic.pixels[y * flame_size + x];
                if (inside_disc(x, y))
                    ASSERT_EQ(p, 0u) << n << ": " << x << "," << y;
                else
                    ASSERT_TRUE(ramp.count(p)) << n << ": " << x << "," << y;
            }
        }
        // The corners lie beyond the ramp's end.
        EXPECT_EQ(pic.pixels[0], ramp_colour(63, 0));
        EXPECT_EQ(pic.pixels[flame_size * flame_size - 1], ramp_colour(63, 0));
    }
}

// A one-pixel ramp gives every corona pixel its colour; the pictures are cheap enough to
// render all 128 and watch the progress reports.
TEST(EclipsePicture, OnePixelRampAndProgressInOrder) {
    const std::string path = e2d::write_ppm(zt::scratch_dir(), "ecl_grad.ppm", 1, 1,
                                            [](int, int) { return 0x123456u; });
    Corona corona;
    ASSERT_TRUE(corona.load(zt::process_sink(), path.c_str()));
    static std::vector<float> reports;
    static std::thread::id caller;
    static bool other_thread;
    for (unsigned threads : {0u, 2u}) {
        SCOPED_TRACE(threads);
        reports.clear();
        caller = std::this_thread::get_id();
        other_thread = false;
        const auto report = [](float p) {
            reports.push_back(p);
            other_thread |= std::this_thread::get_id() != caller;
        };
        corona.render_all(threads, LoadProgress{report, 0.25f, 1.0f});
        ASSERT_EQ(reports.size(), size_t(flame_count));
        EXPECT_FALSE(other_thread);
        float expected = 0.25f;
        for (float p : reports) {
            expected += 0.005859375f;
            EXPECT_EQ(p, expected);
        }
        EXPECT_EQ(reports.back(), 1.0f);
        for (int n : {0, 64, 127}) {
            const Image& pic = corona.picture(n);
            for (int y = 0; y < flame_size; y += 7)
                for (int x = 0; x < flame_size; x += 3)
                    ASSERT_EQ(pic.pixels[y * flame_size + x], inside_disc(x, y) ? 0u : 0x123456u);
        }
    }
}

// A front end asked to quit during the start-up stops the corona between pictures: while its
// memory is cleared (it is then left unloaded) and while the pictures are rendered (no more
// are reported once the stop test holds).
TEST(EclipsePicture, StopsBetweenPicturesWhenAsked) {
    const std::string path = e2d::write_ppm(zt::scratch_dir(), "ecl_grad.ppm", 1, 1,
                                            [](int, int) { return 0x123456u; });
    static int asked, answer_no_for;  // the stop test holds from its (answer_no_for + 1)th question on
    static size_t reports;
    const auto stop = [] { return ++asked > answer_no_for; };
    const auto report = [](float) { ++reports; };

    Corona corona;
    asked = 0, answer_no_for = 10;
    ASSERT_TRUE(corona.load(zt::process_sink(), path.c_str(), LoadProgress{report, 0.25f, 1.0f, stop}));
    EXPECT_FALSE(corona.loaded());

    for (unsigned threads : {0u, 2u}) {
        SCOPED_TRACE(threads);
        ASSERT_TRUE(corona.load(zt::process_sink(), path.c_str()));
        asked = reports = 0, answer_no_for = 5;
        corona.render_all(threads, LoadProgress{report, 0.25f, 1.0f, stop});
        EXPECT_GE(reports, 4u);  // it went on while the test said no
        EXPECT_LE(reports, 6u);
    }
}

// Deferred (the browser's loading screen): init only loads, each slice renders a few rows on
// the calling thread, a picture is reported once complete with the values render_all reports,
// and then no slice is left; starting again starts over. Not deferred, init renders them all.
TEST(EclipsePart, DeferredPicturesComeInSlices) {
    const std::string path = e2d::write_ppm(zt::scratch_dir(), "ecl_grad.ppm", 1, 1,
                                            [](int, int) { return 0x654321u; });
    static std::vector<float> reports;
    const LoadProgress stretch{[](float p) { reports.push_back(p); }, 0.25f, 1.0f};
    EclipsePart part;
    part.defer_long_work();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        reports.clear();
        ASSERT_TRUE(part.init_from(zt::process_sink(), stretch, path.c_str()));
        EXPECT_TRUE(reports.empty());
        int slices = 0;
        size_t seen = 0;
        while (part.init_slice()) {
            ++slices;
            if (reports.size() == seen) continue;
            seen = reports.size();  // a picture is complete, the next one not begun
            if (seen < size_t(flame_count)) {
                EXPECT_EQ(part.corona().picture(int(seen)).pixels[0], 0u) << "ahead of its turn";
            }
        }
        EXPECT_EQ(slices, flame_count * 16);  // 25 rows a slice
        ASSERT_EQ(reports.size(), size_t(flame_count));
        float expected = 0.25f;
        for (float p : reports) EXPECT_EQ(p, expected += 0.005859375f);
        EXPECT_EQ(part.corona().picture(127).pixels[0], 0x654321u);
        EXPECT_FALSE(part.init_slice());
    }

    EclipsePart whole;
    reports.clear();
    ASSERT_TRUE(whole.init_from(zt::process_sink(), stretch, path.c_str()));
    EXPECT_EQ(reports.size(), size_t(flame_count));
    EXPECT_EQ(whole.corona().picture(127).pixels[0], 0x654321u);
    EXPECT_FALSE(whole.init_slice());
}

// In pieces of rows (the browser's loading screen), a picture comes out as it does whole.
TEST(EclipsePicture, RowsMakeTheWholePicture) {
    const std::string path = e2d::write_ppm(zt::scratch_dir(), "ecl_grad.ppm", 64, 1,
                                            [](int x, int) { return uint32_t(x) * 0x030201u; });
    Corona corona;
    ASSERT_TRUE(corona.load(zt::process_sink(), path.c_str()));
    corona.render(7);
    const uint32_t* pixels = corona.picture(7).pixels;
    const std::vector<uint32_t> whole(pixels, pixels + flame_size * flame_size);
    ASSERT_TRUE(corona.load(zt::process_sink(), path.c_str()));  // all black again
    for (const auto& [first, end] : {std::pair{0, 1}, {1, 150}, {150, flame_size}}) corona.render_rows(7, first, end);
    pixels = corona.picture(7).pixels;
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), pixels));
}

TEST(EclipsePicture, RampMustBeReadable) {
    const std::string dir = zt::scratch_dir();
    Corona corona;
    EXPECT_FALSE(corona.load(zt::process_sink(), (dir + "/missing.ppm").c_str()));
    zt::write_file(dir + "/empty.ppm", "P6\n0 1\n255\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(corona.load(zt::process_sink(), (dir + "/empty.ppm").c_str()));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

// The pictures the loop needs at 0, 10000, 19922 and 20000 ms, rendered once per binary.
class EclipseLoop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        part = std::make_unique<EclipsePart>();
        ASSERT_TRUE(part->corona().load(zt::process_sink(), write_ramp(zt::scratch_dir(), 64).c_str()));
        for (int n : {0, 1, 64, 65, 127}) part->corona().render(n);
    }
    static void TearDownTestSuite() { part.reset(); }
    static std::unique_ptr<EclipsePart> part;
    e2d::Frame target;
};
std::unique_ptr<EclipsePart> EclipseLoop::part;

TEST_F(EclipseLoop, CrossfadesNeighbouringPictures) {
    struct Case {
        uint32_t time;
        int first, second;
        float weight;
    };
    const float last_weight = float(std::fmod(19922 * 0.00005, 1.0)) * 128 - 127;  // about 0.5
    const Case cases[] = {{0, 0, 1, 0.0f},
                          {10000, 64, 65, 0.0f},
                          {19922, 127, 0, last_weight},
                          {20000, 0, 1, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        target.fill(0xFFFFFFFF);
        part->run(target.target, c.time, 5);
        std::vector<uint32_t> want(target.pixels.size(), 0);
        Image expected{frame_width, frame_height, want.data()};
        blit(expected, 120, 40, part->corona().picture(c.first));
        blend(expected, 120, 40, part->corona().picture(c.second), c.weight);
        zt::expect_frames_equal(expected, target.image, "eclipse_loop_" + std::to_string(c.time));
        zt::expect_golden(target.image, "eclipse_" + std::to_string(c.time));
    }
    EXPECT_GT(last_weight, 0.49f);
    EXPECT_LT(last_weight, 0.51f);
}

// Handed its defaults the part draws today's frames; each value moved makes its own picture.
TEST_F(EclipseLoop, ValuesFromTracks) {
    zt::expect_value_frames(*part, target.target,
                            {{10000, "", 0, "eclipse_10000"},
                             {10000, "loop", 7.0f, "eclipse_10000_loop"},
                             {10000, "x", -150.5f, "eclipse_10000_x"},
                             {10000, "y", 90.0f, "eclipse_10000_y"}},
                            [&] { target.fill(0); });
}

}  // namespace
