// test_strip.cpp — the live preview's timeline strip (its picture, layout and click mapping),
// the window-to-frame mapping of clicks, the bar:beat in the status line, and the T key and
// a click in a session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"  // append_script
#include "demo/demo.h"
#include "tests/live/stand_ins.h"
#include "tests/support/test_support.h"
#include "tools/live/hud.h"
#include "tools/live/session.h"
#include "tools/live/strip.h"
#include "tools/overlay/font.h"

namespace {

// Two parts over 20 s at 120 BPM (a bar is 2 s), a slide, a white and a black flash, a loop
// and the playhead.
struct Scene {
    Schedule schedule;
    std::vector<InstanceSpan> spans = {{"tunnel", 1, 0, 10000}, {"tunnel", 1, 14000, 16000}, {"radial", 2, 8000, 20000}};
    Transport transport = transport_set_loop(transport_seek(transport_start(0, 20000), 0, 10000), 0, 12000);
    Scene() {
        schedule.slides.push_back(Slide{"s.ppm", Image{}, 2000, 4000, 1000, 0, 0, 0, 0, ScriptLine{}});
        schedule.flashes.push_back(Flash{5000, 400, Color(255, 255, 255)});
        schedule.flashes.push_back(Flash{6000, 400, Color(0, 0, 0)});
        schedule.tempo.push_back(TempoMark{0, 120, 4});
    }
};

TEST(Strip, Picture) {
    const Scene scene;
    std::vector<uint32_t> pixels(200 * 40, 0xFF204060u);
    Image frame{200, 40, pixels.data()};
    const StripLayout l = strip_layout(scene.spans, 20000, frame.width, frame.height);
    draw_strip(frame, l, scene.schedule, scene.spans, 9000, scene.transport);
    zt::expect_golden(frame, "live_strip");
}

TEST(Strip, LayoutHasALanePerPartAtTheBottom) {
    const Scene scene;
    const StripLayout l = strip_layout({{"radial", 2, 0, 1}, {"slimy", 0, 0, 1}, {"radial", 2, 5, 9}}, 0, 640, 480);
    EXPECT_EQ(l.lane_parts, (std::vector<size_t>{0, 2}));  // registration order, whatever the script's
    EXPECT_EQ(l.top + l.height, 480);
    EXPECT_EQ(l.marks_top, l.lanes_top + 2 * strip_lane_height);
    EXPECT_EQ(l.end, 1u);  // an empty demo still has an axis
    EXPECT_EQ(strip_layout({}, 20000, 640, 480).height, l.height - 2 * strip_lane_height);
}

// A click seeks to the time under it; clicks beside the axis reach 0 and the end, clicks above
// or below the strip are not the strip's.
TEST(Strip, ClickToSeek) {
    const StripLayout l = strip_layout(Scene().spans, 20000, 640, 480);
    ASSERT_EQ(l.x1 - l.x0, 623);
    const int mid = l.top + l.height / 2;
    const struct {
        int x, y;
        std::optional<uint32_t> t;
    } cases[] = {
        {l.x0, mid, 0u},
        {l.x1, mid, 20000u},
        {0, mid, 0u},
        {639, mid, 20000u},
        {l.x0 + 1, l.top, 33u},  // 20000 / 623 = 32.1 ms a column: its first whole ms
        {l.x0 + 300, l.top + l.height - 1, 9631u},
        {l.x0 + 300, l.top - 1, std::nullopt},
        {l.x0 + 300, l.top + l.height, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(strip_time_at(l, c.x, c.y), c.t) << c.x << "," << c.y;
    // Every column seeks to a time drawn in that very column.
    for (int x = l.x0; x <= l.x1; ++x) EXPECT_EQ(strip_x(l, *strip_time_at(l, x, mid)), x) << x;
}

// Clicks on a scaled window land on the frame pixel shown there; the black borders are not the frame's.
TEST(Strip, WindowPointsMapOntoTheFrame) {
    const ScaleLayout doubled = plan_scale({640, 480}, {1280, 960}, ScalePolicy::integer);
    const ScaleLayout wide = plan_scale({640, 480}, {1920, 1080}, ScalePolicy::sharp);
    ASSERT_EQ(wide.x, 240);
    const struct {
        const ScaleLayout* layout;
        int x, y;
        std::optional<std::pair<int, int>> at;
    } cases[] = {
        {&doubled, 0, 0, std::pair{0, 0}},
        {&doubled, 1279, 959, std::pair{639, 479}},
        {&doubled, 641, 3, std::pair{320, 1}},
        {&doubled, 1280, 10, std::nullopt},
        {&wide, 239, 500, std::nullopt},
        {&wide, 240, 0, std::pair{0, 0}},
        {&wide, 1679, 1079, std::pair{639, 479}},
        {&wide, 1680, 500, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<FramePoint> p = frame_point(*c.layout, c.x, c.y);
        ASSERT_EQ(p.has_value(), c.at.has_value()) << c.x << "," << c.y;
        if (p) {
            EXPECT_EQ(std::pair(p->x, p->y), *c.at) << c.x << "," << c.y;
        }
    }
}

TEST(Strip, StatusLineShowsBarAndBeat) {
    const std::vector<TempoMark> tempo = {{0, 125, 4}, {30720, 90, 3}};
    const struct {
        uint32_t t;
        const char* label;
    } cases[] = {
        {0, "1:1.00"},
        {479, "1:1.99"},  // never the next beat early
        {480, "1:2.00"},
        {30000, "16:3.50"},
        {30720, "1:1.00"},  // a new tempo counts from its own start
        {30720 + 2000, "2:1.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(bar_beat_label(tempo, c.t), c.label) << c.t;
    EXPECT_EQ(bar_beat_label({{10000, 120, 4}}, 9999), "");  // before any tempo
    EXPECT_EQ(bar_beat_label({}, 5000), "");
    const Transport tr = transport_start(0, 60000);
    EXPECT_EQ(status_line(12345, {{"tunnel", 3}}, 7.25, tr, "7:2.75"), "12.345s 7:2.75  tunnel:3  7.2 ms");
}

// The key help fits the frame: cut at its double blanks, every word kept.
TEST(Strip, KeyHelpWrapsToTheFrame) {
    const std::vector<std::string> lines = wrap_text(live_help, 634);
    ASSERT_EQ(lines.size(), 2u);
    std::string joined;
    for (const std::string& line : lines) {
        EXPECT_LE(text_width(line), 634) << line;
        joined += (joined.empty() ? "" : "  ") + line;
    }
    EXPECT_EQ(joined, live_help);
    EXPECT_NE(joined.find("T timeline"), std::string::npos);
}

std::vector<uint32_t> screen(frame_pixels);
uint32_t* lock_screen() { return screen.data(); }

// T shows the strip, and only then is a click on it a seek.
TEST(Strip, SessionKeyAndClick) {
    live_test::register_stand_ins();
    set_screen(Screen{lock_screen, nullptr, nullptr});
    const std::string script = zt::scratch_dir() + "/demoscript";
    zt::write_file(script, "bpm 120\ninst tunnel 0 10s\ninst radial 8s 20s\n");
    play_schedule(Schedule{}, SlideCache{});
    ASSERT_TRUE(append_script(script.c_str()));
    end_demo_at(scheduled_end());
    Session session;
    uint32_t now = 1000;
    session_start(session, script, Music{}, now, stamp_script(script));
    const StripLayout l = strip_layout(session.spans, 20000, frame_width, frame_height);
    const int x = strip_x(l, 15000), y = l.top + 1;

    EXPECT_FALSE(session_click(session, x, y, now));  // hidden: the click is not the strip's
    session_command(session, Command::toggle_strip, now);
    ASSERT_TRUE(session_frame(session, now));
    EXPECT_EQ(screen[size_t(y) * frame_width + size_t(strip_x(l, 0))], 0xFFFF3030u);  // the playhead at 0
    EXPECT_FALSE(session_click(session, x, l.top - 1, now));
    EXPECT_TRUE(session_click(session, x, y, now));
    EXPECT_EQ(strip_x(l, session_time(session, now)), x);
    ASSERT_TRUE(session_frame(session, now += 25));
    EXPECT_EQ(screen[size_t(y) * frame_width + size_t(x)], 0xFFFF3030u);
    session_command(session, Command::toggle_strip, now);
    EXPECT_FALSE(session_click(session, x, y, now));
}

}  // namespace
