// test_slimy.cpp — the slimy part: start-up message, the delay pattern of the smear, zero as
// transparent, title and footer, and golden frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "effects/p_slimy.h"
#include "gl/gl.h"
#include "image/image.h"
#include "tests/effects3d/scene_data.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kWindowX = 160, kSceneRow = 60;

bool shows_this_frame(int row) { return row == 68 || row == 69 || row == 288 || row == 289; }

// The cube pass is the last thing drawn, so the renderer's buffer holds this frame's cube.
uint32_t cube_pixel(int row, int col) { return fglGetFrameBuffer()[row * 640 + kWindowX + col]; }

TEST(Slimy, AnnouncesTheRingBeforeAllocating) {
    const std::string dir = zt::scratch_dir();
    e3d::write_scene_data(dir);
    fglCreateContext();
    SlimyPart slimy;
    ::testing::internal::CaptureStdout();
    const bool ok = e3d::init_part(dir, slimy);
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "allocating: 48 mb for slime buffers\n");
    EXPECT_TRUE(ok);
}

TEST(Slimy, DelayGrowsOneFrameEveryTwoRows) {
    struct Case {
        int row, frames_ago;
    };
    const Case cases[] = {{0, 34},   {66, 1},  {67, 1},  {68, 0},  {69, 0},  {70, 109},
                          {71, 109}, {287, 1}, {288, 0}, {289, 0}, {359, 75}};
    for (int current : {0, 5, 109})
        for (const Case& c : cases) {
            // The slot written `frames_ago` frames before the one now receiving the picture.
            const int expected = (current - c.frames_ago + slime_ring) % slime_ring;
            EXPECT_EQ(slime_slot(current, c.row), expected)
                << "row " << c.row << ", current " << current;
        }
}

// With a black floor the floor pass leaves zeros, so whatever the window shows comes from the
// ring: on the first frame only this frame's picture (rows 68-69 and 288-289) can appear.
TEST(Slimy, FirstFrameShowsTheCubeOnlyInTwoRowPairs) {
    const std::string dir = zt::scratch_dir();
    e3d::write_scene_data(dir, true);
    e3d::Scene scene;
    ASSERT_TRUE(e3d::init_parts(dir, scene));
    e3d::Frame frame;
    scene.slimy.run(frame.target, 7500, 0);  // the cube is tilted down to row 288 then
    int shown = 0;
    for (int r = 0; r < 360; ++r)
        for (int q = 0; q < 320; ++q) {
            const uint32_t want = shows_this_frame(r) ? cube_pixel(r, q) : 0u;
            shown += want != 0;
            ASSERT_EQ(frame.at(kWindowX + q, kSceneRow + r), want)
                << "window row " << r << ", column " << q;
        }
    EXPECT_GT(shown, 0) << "the cube reaches row 288 at 7500 ms";
}

// After 110 frames of the same picture every slot holds it, so every row shows the cube.
TEST(Slimy, FullRingShowsEveryRow) {
    const std::string dir = zt::scratch_dir();
    e3d::write_scene_data(dir, true);
    e3d::Scene scene;
    ASSERT_TRUE(e3d::init_parts(dir, scene));
    e3d::Frame frame;
    for (int i = 0; i < slime_ring; ++i) scene.slimy.run(frame.target, 3000, 0);
    for (int r = 0; r < 360; ++r)
        for (int q = 0; q < 320; ++q)
            ASSERT_EQ(frame.at(kWindowX + q, kSceneRow + r), cube_pixel(r, q))
                << "window row " << r;
}

// A zero cube pixel is transparent: rows below the cube show the (never black) floor tiles,
// and the title and footer cover the top and bottom bands.
TEST(Slimy, ZeroIsTransparentAndBannersCoverTheBands) {
    const std::string dir = zt::scratch_dir();
    e3d::write_scene_data(dir);
    e3d::Scene scene;
    ASSERT_TRUE(e3d::init_parts(dir, scene));
    e3d::Frame frame;
    scene.slimy.run(frame.target, 0, 0);
    for (int r = 300; r < 360; ++r)
        for (int q = 0; q < 320; ++q)
            ASSERT_NE(frame.at(kWindowX + q, kSceneRow + r), 0u)
                << "window row " << r << ", column " << q;

    int32_t w = 0, h = 0;
    uint32_t* title = load_ppm((dir + "/data/title.ppm").c_str(), &w, &h, print_diagnostic);
    uint32_t* foot = load_ppm((dir + "/data/foot.ppm").c_str(), &w, &h, print_diagnostic);
    ASSERT_TRUE(title && foot);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(frame.at(x, y), title[y * 640 + x]) << x << ", " << y;
            ASSERT_EQ(frame.at(x, 420 + y), foot[y * 640 + x]) << x << ", " << 420 + y;
        }
    free_ppm(title);
    free_ppm(foot);
}

// Forgetting empties the ring: the next frames are those of a freshly initialised part.
TEST(Slimy, ForgetStartsTheSmearAfresh) {
    const std::string dir = zt::scratch_dir();
    e3d::write_scene_data(dir, true);
    e3d::Scene scene;
    ASSERT_TRUE(e3d::init_parts(dir, scene));
    e3d::Frame fresh, after;
    for (uint32_t t = 0; t < 500; t += 100) scene.slimy.run(fresh.target, t, 0);
    for (uint32_t t = 2000; t < 2700; t += 100) scene.slimy.run(after.target, t, 0);
    scene.slimy.forget();
    for (uint32_t t = 0; t < 500; t += 100) scene.slimy.run(after.target, t, 0);
    EXPECT_EQ(after.pixels, fresh.pixels);
}

// Golden frames from a fresh ring: the first frame, and one smeared over 40 frames (visible in
// the rows just above 290).
TEST(Golden3D, SlimyFrames) {
    const std::string dir = zt::scratch_dir();
    e3d::write_scene_data(dir);
    e3d::Scene scene;
    ASSERT_TRUE(e3d::init_parts(dir, scene));
    e3d::Frame frame;
    scene.slimy.run(frame.target, 0, 0);
    zt::expect_golden(frame.image, "slimy_0");
    for (uint32_t t = 100; t < 4000; t += 100) scene.slimy.run(frame.target, t, 0);
    zt::expect_golden(frame.image, "slimy_3900_smeared");
}

}  // namespace
