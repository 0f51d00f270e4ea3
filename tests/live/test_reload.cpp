// test_reload.cpp — reading an edited script into a new schedule and swapping it in, and
// keeping the schedule in force when the new one is bad; no message is printed on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/startup.h"  // append_script
#include "demo/demo.h"
#include "demo/demoscript.h"
#include "demo/overlays.h"
#include "tests/live/stand_ins.h"
#include "tests/support/test_support.h"
#include "tools/live/reload.h"
#include "tools/live/listing.h"

namespace {

using live_test::register_stand_ins;

// The schedule in force owns its pictures: an empty one releases them after each test.
class Reload : public ::testing::Test {
protected:
    void TearDown() override { play_schedule(Schedule{}, SlideCache{}); }
};

// A 2 x 1 picture whose first pixel is (r, 0, 0).
void write_picture(const std::string& path, unsigned char r) {
    zt::write_file(path, std::string("P6\n2 1\n255\n") + char(r) + std::string(2, '\0') + std::string(3, '\x10'));
}

// What start-up would leave after reading path: the schedule of a fresh start, in force.
Schedule fresh_start(const std::string& path) {
    play_schedule(Schedule{}, SlideCache{});
    EXPECT_TRUE(append_script(path.c_str()));
    end_demo_at(scheduled_end());
    EXPECT_TRUE(load_slides(print_diagnostic));
    return current_schedule();
}

const Slide& slide(size_t i) { return current_schedule().slides.at(i); }

std::vector<std::string> texts(const std::vector<Diagnostic>& diagnostics) {
    std::vector<std::string> out;
    for (const Diagnostic& d : diagnostics) out.push_back(console_line(d));
    return out;
}

struct Scripts {
    std::string dir, main, inc, pic1, pic2;
};

Scripts make_scripts() {
    register_stand_ins();
    Scripts s;
    s.dir = zt::scratch_dir();
    s.main = s.dir + "/demoscript";
    s.inc = s.dir + "/more";
    s.pic1 = s.dir + "/one.ppm";
    s.pic2 = s.dir + "/two.ppm";
    write_picture(s.pic1, 1);
    write_picture(s.pic2, 2);
    // The old script ends with a tframe base: the new one must not inherit it.
    zt::write_file(s.inc, "inst radial 30s 40s\nparam radial 31s -4\n");
    zt::write_file(s.main, "inst tunnel 0 10s\nparam tunnel 2s 3\nslide " + s.pic1 +
                               " 0 1s 500 0 0 10 10\nflash r1g0b0 5s 1000\ninclude " + s.inc + "\ntframe 20s\n");
    return s;
}

std::string edited_script(const Scripts& s) {
    return "inst slimy 0 5s local\ninst tunnel 4s 12s local\nparam tunnel 2s 7\nparam tunnel 2s 8\nslide " + s.pic2 +
           " 1s 2s 0 5 5 5 5\nslide " + s.pic1 + " 0 1s 500 0 0 10 10\nflash r0g1b0 3s 400\n" +
           "key tunnel.speed 1s 3\nkey tunnel.speed 2s 5\n";
}

TEST_F(Reload, AnEditedScriptGivesTheStateOfAFreshStart) {
    const Scripts s = make_scripts();
    const Schedule old = fresh_start(s.main);
    ASSERT_EQ(old.parts.size(), 3u);
    EXPECT_EQ(scheduled_end(old), 40000u);

    const std::string old_text = zt::read_file(s.main);
    zt::write_file(s.main, edited_script(s));
    write_picture(s.pic1, 9);  // an edited picture is read again
    const Schedule expected = fresh_start(s.main);
    ASSERT_NE(expected, old);

    // Back to the old state, with its tframe base left in the reader and its picture cached.
    zt::write_file(s.main, old_text);
    write_picture(s.pic1, 1);
    ASSERT_EQ(fresh_start(s.main), old);
    zt::write_file(s.main, edited_script(s));
    write_picture(s.pic1, 9);

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    std::vector<Diagnostic> said;
    EXPECT_TRUE(reload_script(s.main, collect_into(said)));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(current_schedule(), expected);
    EXPECT_EQ(get_demo_end(), 12000u);
    ASSERT_EQ(current_schedule().slides.size(), 2u);
    EXPECT_EQ(slide(0).image.pixels[0], 0x020000u);  // the new picture
    EXPECT_EQ(slide(1).image.pixels[0], 0x090000u);  // the edited one, re-read
    EXPECT_EQ(get_part_param(1, 2000), 8);
    EXPECT_EQ(part_values_at(1, 500), std::vector<float>{1.0f});  // the default before the first key
    EXPECT_EQ(part_values_at(1, 1500), std::vector<float>{4.0f});
}

TEST_F(Reload, ABadScriptKeepsTheScheduleInForce) {
    const Scripts s = make_scripts();
    struct Case {
        const char* what;
        std::string script;
        std::string message;
    };
    const std::string gone = s.dir + "/gone.ppm";
    const Case cases[] = {
        {"a rejected line after good ones", edited_script(s) + "inst tunnel 0\n",
         "ERROR: inst command does not take 2 arguments"},
        {"a missing include", edited_script(s) + "include " + s.dir + "/nowhere\n", "ERROR: bad demoscript"},
        // The picture reader's own line comes first, then the timeline's.
        {"a missing picture", edited_script(s) + "slide " + gone + " 0 1 0 0 0 0 0\n",
         "Failed loading image: " + gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Scripts fresh = make_scripts();
        const Schedule old = fresh_start(fresh.main);
        const uint32_t old_pixel = slide(0).image.pixels[0];
        zt::write_file(fresh.main, c.script);
        write_picture(fresh.pic1, 7);  // not read: the picture in force stays
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        std::vector<Diagnostic> said;
        EXPECT_FALSE(reload_script(fresh.main, collect_into(said)));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(current_schedule(), old);
        EXPECT_EQ(get_demo_end(), 40000u);
        const std::vector<std::string> lines = texts(said);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.message), lines.end()) << lines[0];
        EXPECT_EQ(lines.back(), kept_schedule_note);
        ASSERT_EQ(current_schedule().slides.size(), 1u);
        EXPECT_EQ(slide(0).image.pixels[0], old_pixel);
        EXPECT_EQ(old_pixel, 0x010000u);
    }
}

TEST_F(Reload, SchedulesListTheirInstancesAndPictures) {
    const Scripts s = make_scripts();
    fresh_start(s.main);
    const std::vector<InstanceSpan> spans = instance_spans(current_schedule());
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].part, "tunnel");
    EXPECT_EQ(spans[0].part_index, 1u);
    EXPECT_EQ(spans[1].part, "radial");
    EXPECT_EQ(spans[1].start, 30000u);
    EXPECT_EQ(spans[1].end, 40000u);
    EXPECT_EQ(slide_files(current_schedule()), std::vector<std::string>{s.pic1});
}

}  // namespace
