// test_amiga_glow.cpp — the amiga and glow parts: ball motion, tumble angle, overlay keying and
// bands, refused pictures, running without a colour buffer, frames independent of the part
// before and of the start-up order, and golden frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "effects/p_amiga.h"
#include "effects/p_glow.h"
#include "gl/gl.h"
#include "tests/effects3d/scene_data.h"
#include "tests/support/part_values.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint32_t kSentinel = 0x5A5A5A5Au;  // what the frame held before the part ran

TEST(AmigaBall, PoseThroughABounce) {
    struct Case {
        uint32_t time;
        float x, y, z, k, s;
    };
    // Bottom of the bounce (no squash yet: the wobble starts at 0), squashed, stretched, top,
    // and just before the next bottom.
    const Case cases[] = {
        {0, 2.0f, 0.7f, 0.0f, 1.0f, 1.0f},
        {100, 1.99840f, 1.01787f, 0.07991f, 0.96053f, 0.77162f},
        {250, 1.99001f, 1.46708f, 0.19867f, 0.77015f, 1.19254f},
        {785, 1.90221f, 2.3f, 0.58753f, 0.0f, 1.0f},
        {1550, 1.62776f, 0.76653f, 0.94578f, -0.30951f, 0.93740f},
    };
    for (const Case& c : cases) {
        const BallPose pose = ball_pose(c.time);
        EXPECT_NEAR(pose.x, c.x, 1e-4) << c.time << " ms";
        EXPECT_NEAR(pose.y, c.y, 1e-4) << c.time << " ms";
        EXPECT_NEAR(pose.z, c.z, 1e-4) << c.time << " ms";
        EXPECT_NEAR(pose.k, c.k, 1e-4) << c.time << " ms";
        EXPECT_NEAR(pose.s, c.s, 1e-4) << c.time << " ms";
    }
}

TEST(GlowObject, TurnsFiftyDegreesPerSecond) {
    EXPECT_EQ(glow_angle(0), 0.0f);
    EXPECT_EQ(glow_angle(1800), 90.0f);  // 90 about x, then 90 about y
}

const char* const kParts[] = {"amiga", "glow"};

// Pure-red overlay pixels show what is beneath: the scene in rows 60-419, the untouched frame
// above and below it. Every other overlay pixel, black included, replaces it.
TEST(Overlay3D, KeyAndBands) {
    const std::string dir = zt::scratch_dir();
    e3d::write_scene_data(dir);
    e3d::Scene scene;
    ASSERT_TRUE(e3d::init_parts(dir, scene));
    for (const char* part : kParts) {
        e3d::Frame frame(kSentinel);
        scene.part(part).run(frame.target, 1234, 0);
        const uint32_t* scene = fglGetFrameBuffer();
        ASSERT_NE(scene, nullptr);
        int mismatches = 0;
        for (int y = 0; y < 480 && mismatches < 5; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint32_t o = e3d::overlay_pixel(x, y);
                uint32_t want = o;
                if (o == 0x00FF0000u)
                    want = (y >= 60 && y < 420) ? scene[(y - 60) * 640 + x] : kSentinel;
                if (frame.at(x, y) != want && ++mismatches <= 5)
                    ADD_FAILURE() << part << " pixel (" << x << ", " << y << ")";
            }
    }
}

// With the renderer's buffers released there is no colour buffer: nothing of the scene is
// copied, the overlay still is, and nothing is read from a missing buffer.
TEST(Overlay3D, NoColourBufferCopiesNoScene) {
    const std::string dir = zt::scratch_dir();
    e3d::write_scene_data(dir);
    e3d::Scene scene;
    ASSERT_TRUE(e3d::init_parts(dir, scene));
    fglDestroyContext();
    for (const char* part : kParts) {
        e3d::Frame frame(kSentinel);
        scene.part(part).run(frame.target, 500, 0);
        EXPECT_EQ(frame.at(320, 240), kSentinel) << part;
        EXPECT_EQ(frame.at(5, 240), 0u) << part;
        EXPECT_EQ(frame.at(100, 10), e3d::overlay_pixel(100, 10)) << part;
    }
}

// A picture that does not fit is refused at initialisation with one line naming it and the
// size needed, so no frame ever reads past it.
TEST(Init3D, RefusesPicturesThatDoNotFit) {
    struct Case {
        const char* file;
        int w, h;
        const char* line;
    };
    const Case cases[] = {
        {"amiga.ppm", 100, 64,
         "amiga: data/amiga.ppm is 100x64 pixels; needs power-of-two width and height\n"},
        // Powers of two, but past the renderer's limit: it would drop them and draw untextured.
        {"amiga.ppm", 16384, 1,
         "amiga: data/amiga.ppm is 16384x1 pixels; needs at most 8192x8192, the renderer's largest texture\n"},
        {"marble.ppm", 1, 16384,
         "slimy: data/marble.ppm is 1x16384 pixels; needs at most 8192x8192, the renderer's largest texture\n"},
        {"phong.ppm", 640, 240, "amiga: data/phong.ppm is 640x240 pixels; needs 640x480\n"},
        {"norm.ppm", 64, 48,
         "glow: data/norm.ppm is 64x48 pixels; needs power-of-two width and height\n"},
        {"refgold.ppm", 96, 128,
         "glow: data/refgold.ppm is 96x128 pixels; needs power-of-two width and height\n"},
        {"norm_over.ppm", 320, 480, "glow: data/norm_over.ppm is 320x480 pixels; needs 640x480\n"},
        {"overlap.ppm", 48, 64,
         "slimy: data/overlap.ppm is 48x64 pixels; needs power-of-two width and height\n"},
        {"marble.ppm", 64, 100,
         "slimy: data/marble.ppm is 64x100 pixels; needs power-of-two width and height\n"},
        {"title.ppm", 320, 60,
         "slimy: data/title.ppm is 320x60 pixels; needs width 640 and at most 120 rows\n"},
        {"title.ppm", 640, 121,
         "slimy: data/title.ppm is 640x121 pixels; needs width 640 and at most 120 rows\n"},
        {"foot.ppm", 640, 61,
         "slimy: data/foot.ppm is 640x61 pixels; needs width 640 and at most 60 rows (60-row "
         "title, 360-row scene)\n"},
    };
    for (const Case& c : cases) {
        const std::string dir = zt::scratch_dir();
        e3d::write_scene_data(dir);
        e3d::write_picture(dir, c.file, c.w, c.h);
        e3d::Scene scene;
        ::testing::internal::CaptureStderr();
        const bool ok = e3d::init_parts(dir, scene);
        std::fflush(stderr);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line) << c.file;
        EXPECT_FALSE(ok) << c.file;
    }
}

TEST(Init3D, MissingPictureFails) {
    const std::string dir = zt::scratch_dir();
    e3d::write_scene_data(dir);
    std::remove((dir + "/data/refgold.ppm").c_str());
    e3d::Scene scene;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(e3d::init_parts(dir, scene));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("data/refgold.ppm"), std::string::npos);
}

// Every 3D part sets the renderer modes it relies on at the start of its frame: in the one
// shared context, its frame is the same whichever part drew before it, and whichever order the
// parts were initialised in.
TEST(Modes3D, FrameDependsOnNoOtherPart) {
    const std::string dir = zt::scratch_dir();
    e3d::write_scene_data(dir);
    const char* const parts[] = {"slimy", "amiga", "glow"};
    std::vector<uint32_t> in_table_order[3];
    for (const bool reversed : {false, true}) {
        e3d::Scene scene;
        ASSERT_TRUE(e3d::init_parts(dir, scene, reversed));
        for (int drawn = 0; drawn < 3; ++drawn) {
            std::vector<uint32_t> first;
            for (const char* before : parts) {
                e3d::Frame scratch, frame;
                scene.part(before).run(scratch.target, 777, 0);
                scene.slimy.forget();  // the slime's picture also depends on its own past frames
                scene.part(parts[drawn]).run(frame.target, 1550, 0);
                if (first.empty()) first = frame.pixels;
                EXPECT_EQ(frame.pixels, first) << parts[drawn] << " after " << before
                                               << (reversed ? ", initialised in reverse" : "");
            }
            if (!reversed) in_table_order[drawn] = first;
            EXPECT_EQ(first, in_table_order[drawn]) << parts[drawn] << ": the start-up order changed the frame";
        }
    }
}

// Golden frames: any later change of a pixel (a speed-up, a renderer change) shows here.
TEST(Golden3D, AmigaAndGlowFrames) {
    struct Case {
        const char* part;
        uint32_t time;
    };
    const Case cases[] = {{"amiga", 0}, {"amiga", 785}, {"amiga", 1550}, {"glow", 0}, {"glow", 1800}, {"glow", 5000}};
    const std::string dir = zt::scratch_dir();
    e3d::write_scene_data(dir);
    e3d::Scene scene;
    ASSERT_TRUE(e3d::init_parts(dir, scene));
    for (const Case& c : cases) {
        e3d::Frame frame;
        scene.part(c.part).run(frame.target, c.time, 0);
        zt::expect_golden(frame.image, std::string(c.part) + "_" + std::to_string(c.time));
    }
}

// Handed their defaults the parts draw today's frames (the amiga's double constants too);
// each value moved makes its own picture.
TEST(Golden3D, ValuesFromTracks) {
    const std::string dir = zt::scratch_dir();
    e3d::write_scene_data(dir);
    e3d::Scene scene;
    ASSERT_TRUE(e3d::init_parts(dir, scene));
    e3d::Frame frame;
    const auto clear = [&] { std::fill(frame.pixels.begin(), frame.pixels.end(), 0u); };
    zt::expect_value_frames(scene.amiga, frame.target,
                            {{785, "", 0, "amiga_785"},
                             {785, "height", 0.8f, "amiga_785_height"},
                             {785, "lift", 1.2f, "amiga_785_lift"},
                             {1550, "squash", 1.0f, "amiga_1550_squash"},
                             {785, "spin", 0.2f, "amiga_785_spin"},
                             {785, "orbit", 1.5f, "amiga_785_orbit"}},
                            clear);
    zt::expect_value_frames(scene.glow, frame.target,
                            {{1800, "", 0, "glow_1800"},
                             {1800, "tumble", 0.02f, "glow_1800_tumble"},
                             {1800, "height", 2.5f, "glow_1800_height"},
                             {1800, "orbit", 2.0f, "glow_1800_orbit"},
                             {1800, "lamp", 1.0f, "glow_1800_lamp"},
                             {1800, "red", 0.1f, "glow_1800_red"},
                             {1800, "green", 0.9f, "glow_1800_green"},
                             {1800, "blue", 0.9f, "glow_1800_blue"}},
                            clear);
    zt::expect_value_frames(scene.slimy, frame.target,
                            {{3900, "", 0, "slimy_3900_smeared"},
                             {3900, "spin", 2.0f, "slimy_3900_spin"},
                             {3900, "tilt", 0.0f, "slimy_3900_tilt"},
                             {3900, "turn", 10.0f, "slimy_3900_turn"},
                             {3900, "distance", 5.0f, "slimy_3900_distance"},
                             {3900, "ambient", 1.0f, "slimy_3900_ambient"}},
                            [&] {
                                clear();
                                scene.slimy.forget();
                            },
                            39);  // the smear shows the cube of the frames before
}

}  // namespace
