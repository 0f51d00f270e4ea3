// test_timeline.cpp — the registry, parameter lookup, the parts' start-up and the frame composition.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "image/color.h"
#include "tests/demo/timeline_fixture.h"

namespace {

using tf::TimelineTest;

TEST_F(TimelineTest, ParameterIsTheLatestKeyAtOrBeforeTheTime) {
    // Keys out of time order, and two keys at 2000 where the later one must win.
    set_part_param("radial", 1000, 5);
    set_part_param("radial", 500, 7);
    set_part_param("radial", 2000, 1);
    set_part_param("radial", 2000, 2);
    set_part_param("glow", 0, -4);
    const struct {
        unsigned part;
        uint32_t time;
        int32_t value;
    } cases[] = {
        {1, 0, 0},     {1, 499, 0},  {1, 500, 7},  {1, 999, 7},        {1, 1000, 5},
        {1, 1999, 5},  {1, 2000, 2}, {1, UINT32_MAX, 2}, {0, 1000, 0},  // no keys
        {2, 0, -4},    {7, 0, 0},  // an index that was never registered
    };
    for (const auto& c : cases)
        EXPECT_EQ(get_part_param(c.part, c.time), c.value) << "part " << c.part << " t " << c.time;
}

TEST_F(TimelineTest, UnknownNamesScheduleNothing) {
    EXPECT_FALSE(add_part_inst("nosuch", 0, 1000, false));
    EXPECT_FALSE(set_part_param("nosuch", 0, 3));
    EXPECT_EQ(current_schedule(), Schedule{});
    EXPECT_TRUE(add_part_inst("tunnel", 0, 1000, true));
    EXPECT_EQ(current_schedule().parts[0].inst_end.at(0), 1000u);
}

TEST_F(TimelineTest, InitDemoInitialisesEveryPartInOrderAndFixesTheEnd) {
    add_part_inst("radial", 100, 9000, false);
    add_part_inst("tunnel", 0, 4000, false);
    ASSERT_TRUE(tf::init());
    EXPECT_EQ(tf::init_order, (std::vector<int>{0, 1, 2}));  // glow has no instance but runs too
    EXPECT_EQ(get_demo_end(), 9000u);
    EXPECT_EQ(scheduled_end(), 9000u);
}

TEST_F(TimelineTest, InitDemoMovesTheBarAndHandsTheLastPartTheRest) {
    ASSERT_TRUE(tf::init(LoadProgress{tf::show_bar}));
    EXPECT_EQ(tf::last_stretch.show, &tf::show_bar);
    EXPECT_EQ(tf::last_stretch.from, 0.05f + 0.05f);
    EXPECT_EQ(tf::last_stretch.to, 1.0f);
    // 0.05 after each part but the last, the last part's own report, then 1.0.
    EXPECT_EQ(tf::bar, (std::vector<float>{0.05f, 0.05f + 0.05f, (0.1f + 1.0f) / 2, 1.0f}));
    EXPECT_EQ(tf::slices_done, 0);

    tf::bar.clear();
    ASSERT_TRUE(tf::init());  // without a bar the parts report to nobody
    EXPECT_EQ(tf::last_stretch.show, nullptr);
    EXPECT_TRUE(tf::bar.empty());
}

// Step by step, sliced (a browser page): one part per step, then the slides, then the slices of
// the work the parts deferred; the bar reaches the end with them and is shown at 1.0 once more
// when everything is done.
TEST_F(TimelineTest, InitDemoInStepsWithSlices) {
    using Step = DemoInit::Step;
    add_part_inst("radial", 0, 7000, false);
    DemoInit init(zt::process_sink(), LoadProgress{tf::show_bar}, true);
    std::vector<Step> steps;
    for (Step step = Step::part; step != Step::done && step != Step::failed && steps.size() < 20;) {
        step = init.step();
        steps.push_back(step);
        if (step == Step::slides) {
            EXPECT_EQ(get_demo_end(), 7000u);
        }
    }
    EXPECT_EQ(steps, (std::vector<Step>{Step::part, Step::part, Step::part, Step::slides, Step::slice,
                                        Step::slice, Step::slice, Step::done}));
    EXPECT_EQ(tf::slices_done, tf::glow_slices);
    EXPECT_EQ(tf::bar, (std::vector<float>{0.05f, 0.05f + 0.05f, (0.1f + 1.0f) / 2, 1.0f}));
    EXPECT_EQ(init.step(), Step::done);  // and stays so
    EXPECT_EQ(tf::bar.size(), 4u);
}

TEST_F(TimelineTest, InitDemoStopsAtTheFirstFailingPart) {
    tf::fail_init[1] = true;
    EXPECT_FALSE(tf::init());
    EXPECT_EQ(tf::init_order, (std::vector<int>{0, 1}));

    DemoInit init(zt::process_sink(), LoadProgress{});
    EXPECT_EQ(init.step(), DemoInit::Step::part);
    EXPECT_EQ(init.step(), DemoInit::Step::failed);
    EXPECT_EQ(init.step(), DemoInit::Step::failed);  // start-up is over
    EXPECT_EQ(tf::init_order, (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(TimelineTest, WithoutInstancesTheFirstFrameEndsTheDemo) {
    ASSERT_TRUE(tf::init());
    EXPECT_EQ(get_demo_end(), 0u);
    EXPECT_FALSE(tf::draw(0).over);  // the frame at the end itself is drawn: black, no fade
    EXPECT_TRUE(all_pixels(0));
    std::fill(tf::screen.begin(), tf::screen.end(), 0xDEADBEEFu);
    EXPECT_TRUE(tf::draw(1).over);
    EXPECT_TRUE(all_pixels(0xDEADBEEFu));  // nothing drawn once the demo is over
}

TEST_F(TimelineTest, EndDemoAtMovesTheEndEitherWay) {
    add_part_inst("tunnel", 0, 5000, false);
    ASSERT_TRUE(tf::init());
    end_demo_at(8000);
    EXPECT_FALSE(tf::draw(7000).over);
    EXPECT_TRUE(tf::calls.empty());  // past the instance: black
    end_demo_at(3000);
    EXPECT_TRUE(tf::draw(3001).over);
}

TEST_F(TimelineTest, SinglePartDrawsIntoTheScreenWithItsTimeAndParameter) {
    add_part_inst("tunnel", 5000, 9000, true);
    add_part_inst("radial", 9000, 12000, false);
    set_part_param("tunnel", 0, 42);
    end_demo_at(100000);
    ASSERT_FALSE(tf::draw(5000).over);
    ASSERT_FALSE(tf::draw(9000).over);
    ASSERT_EQ(tf::calls.size(), 2u);
    EXPECT_EQ(tf::calls[0].part, 0);
    EXPECT_EQ(tf::calls[0].time, 0u);  // local: time since the instance's start
    EXPECT_EQ(tf::calls[0].param, 42);
    EXPECT_EQ(tf::calls[0].target, tf::screen.data());
    EXPECT_EQ(tf::calls[1].part, 1);
    EXPECT_EQ(tf::calls[1].time, 9000u);  // the end is exclusive, the start inclusive
    // One part, no overlay, no fade: its pixels are shown as drawn (fourth byte untouched).
    EXPECT_TRUE(all_pixels(tf::colour[1]));
}

TEST_F(TimelineTest, CrossfadeWeights) {
    const struct {
        uint32_t end_a, start_b, end_b, t;
        int weight;
    } cases[] = {
        {10000, 8000, 20000, 9000, 127},  // transition: 1000 / 2000
        {10000, 8000, 20000, 8000, 0},
        {10000, 8000, 10000, 9999, 254},  // B ends with A: still a transition
        {30000, 9000, 18000, 10500, 127},  // insert: fade in over the first third
        {30000, 9000, 18000, 13000, 255},  // full in the middle third
        {30000, 9000, 18000, 16500, 127},  // fade out over the last third
        {30000, 9000, 18000, 17999, 0},
        {30000, 9000, 9001, 9000, 0},  // inserts under 3 ms have third = 0: their 0 / 0
        {30000, 9000, 9002, 9000, 255},
        {30000, 9000, 9002, 9001, 0},  // fade-out gives weight 0, not an undefined conversion
    };
    for (const auto& c : cases)
        EXPECT_EQ(mix_weight(crossfade_factor(c.end_a, c.start_b, c.end_b, c.t)), c.weight)
            << c.start_b << "-" << c.end_b << " at " << c.t;
    EXPECT_EQ(mix_weight(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(mix_weight(-0.5f), 0);
    EXPECT_EQ(mix_weight(7.0f), 255);
}

TEST_F(TimelineTest, CrossfadeMixesTheLaterPartOverTheEarlierOne) {
    // The walking order finds tunnel first, but A is the instance that started first: radial.
    add_part_inst("tunnel", 8000, 20000, false);
    add_part_inst("radial", 0, 10000, false);
    end_demo_at(100000);
    ASSERT_FALSE(tf::draw(9000).over);
    ASSERT_EQ(tf::calls.size(), 2u);
    EXPECT_EQ(tf::calls[0].part, 1);  // A draws first, into the screen
    EXPECT_EQ(tf::calls[0].target, tf::screen.data());
    EXPECT_EQ(tf::calls[1].part, 0);  // B into the second buffer
    EXPECT_NE(tf::calls[1].target, tf::screen.data());
    EXPECT_TRUE(all_pixels(color_mix(tf::colour[1], tf::colour[0], 127)));
    EXPECT_EQ(pixel(0, 0) >> 24, 0xFFu);
}

TEST_F(TimelineTest, EqualStartsKeepTheWalkingOrderAndAThirdInstanceIsNotDrawn) {
    add_part_inst("glow", 0, 5000, false);
    add_part_inst("radial", 1000, 5000, false);
    add_part_inst("radial", 0, 5000, false);
    add_part_inst("tunnel", 0, 5000, false);
    end_demo_at(100000);
    ASSERT_FALSE(tf::draw(2000).over);
    ASSERT_EQ(tf::calls.size(), 2u);
    // Walking order: tunnel (0-5000), then radial's first instance (1000-5000); glow is third.
    EXPECT_EQ(tf::calls[0].part, 0);
    EXPECT_EQ(tf::calls[1].part, 1);
    EXPECT_EQ(tf::calls[1].time, 2000u);
}

TEST_F(TimelineTest, EqualStartsPickTheFirstSelectedAsA) {
    add_part_inst("radial", 0, 4000, false);
    add_part_inst("tunnel", 0, 4000, false);
    end_demo_at(100000);
    ASSERT_FALSE(tf::draw(1000).over);
    ASSERT_EQ(tf::calls.size(), 2u);
    EXPECT_EQ(tf::calls[0].part, 0);  // tunnel is registered first: it is A
    EXPECT_EQ(tf::calls[0].target, tf::screen.data());
    EXPECT_TRUE(all_pixels(color_mix(tf::colour[0], tf::colour[1], 63)));  // 1000 / 4000
}

TEST_F(TimelineTest, EndFadeWeights) {
    const struct {
        uint32_t end, t;
        int g;
    } cases[] = {
        {60000, 58000, 0}, {60000, 58001, 0}, {60000, 59000, 127}, {60000, 60000, 255},
        {1500, 0, 0},      {1500, 750, 127},  {1500, 1500, 255},   {0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(end_fade_weight(c.end, c.t), c.g) << c.end << " at " << c.t;
    EXPECT_FALSE(in_end_fade(60000, 58000));
    EXPECT_TRUE(in_end_fade(60000, 58001));
    EXPECT_FALSE(in_end_fade(0, 0));
}

TEST_F(TimelineTest, EndFadeDarkensTheFrameAndLowersTheVolume) {
    add_part_inst("tunnel", 0, 60000, false);
    ASSERT_TRUE(tf::init());
    EXPECT_EQ(tf::draw(58000).music_volume, 255);
    EXPECT_TRUE(all_pixels(tf::colour[0]));
    // Inside the fade from its first millisecond: weight 0 still mixes (darker by 1/256).
    EXPECT_EQ(tf::draw(58001).music_volume, 255);
    EXPECT_TRUE(all_pixels(color_mix(tf::colour[0], 0u, 0)));
    EXPECT_EQ(tf::draw(59000).music_volume, 128);
    EXPECT_TRUE(all_pixels(color_mix(tf::colour[0], 0u, 127)));
    const DemoFrame last = tf::draw(60000);
    EXPECT_FALSE(last.over);
    EXPECT_EQ(last.music_volume, 0);
    EXPECT_TRUE(all_pixels(0xFF000000u));  // black, fourth byte set by the mix
    EXPECT_TRUE(tf::draw(60001).over);
    // Each frame's volume comes from its own time: back before the fade, full volume again.
    EXPECT_EQ(tf::draw(30000).music_volume, 255);
}

// A schedule given to the timeline replaces the one in force whole: instances, keys and the
// end; the registered parts stay.
TEST_F(TimelineTest, PlayingAScheduleReplacesTheOneInForce) {
    add_part_inst("tunnel", 0, 60000, false);
    set_part_param("tunnel", 0, 9);
    ASSERT_TRUE(tf::init());
    ASSERT_LT(tf::draw(59000).music_volume, 255);

    Schedule next;
    add_instance(next, 1, 100, 3000, true);
    add_param_key(next, 1, 50, -2);
    add_instance(next, 7, 0, 99999, false);  // no such part: never runs, no say in the end
    play_schedule(next, SlideCache{});
    EXPECT_EQ(get_demo_end(), 3000u);
    EXPECT_EQ(get_part_param(0, 1000), 0);
    EXPECT_EQ(get_part_param(1, 1000), -2);
    EXPECT_EQ(current_schedule().parts.size(), registered_parts().size());
    EXPECT_EQ(tf::draw(200).music_volume, 255);
    ASSERT_EQ(tf::calls.size(), 2u);  // the frame at 59000, then radial alone on local time
    EXPECT_EQ(tf::calls[1].part, 1);
    EXPECT_EQ(tf::calls[1].time, 100u);
    EXPECT_EQ(tf::calls[1].param, -2);
}

TEST_F(TimelineTest, PacedFrameTimesTruncateToWholeMilliseconds) {
    EXPECT_EQ(paced_frame_time(0, 40), 0u);
    EXPECT_EQ(paced_frame_time(3, 40), 75u);
    EXPECT_EQ(paced_frame_time(2, 3), 666u);
    EXPECT_EQ(paced_frame_time(4000000, 1000), 4000000u);  // the product needs more than 32 bits
}

// The warm-up replays, in time order, the paced frames before t in which the part with a
// history (glow, 3 frames) was drawn, with whatever else was drawn in them; a part drawn
// fewer times forgets first. Nothing reaches the front end's frame.
TEST_F(TimelineTest, WarmUpReplaysTheFramesTheHistoryNeeds) {
    struct Inst {
        unsigned part;
        uint32_t start, end;
    };
    constexpr unsigned tunnel = 0, glow = 2;
    const struct {
        const char* label;
        std::vector<Inst> schedule;
        uint32_t t, fps;
        std::vector<std::pair<int, uint32_t>> calls;  // (part, time) in call order
        int forgets;
    } cases[] = {
        {"last three", {{glow, 0, 1000}, {glow, 2000, 3000}}, 2500, 10, {{2, 2200}, {2, 2300}, {2, 2400}}, 0},
        {"across instances, with the part drawn beside it",
         {{glow, 0, 1000}, {tunnel, 500, 2500}, {glow, 2000, 3000}},
         2100,
         10,
         {{2, 800}, {0, 800}, {2, 900}, {0, 900}, {0, 2000}, {2, 2000}},  // the earlier start first
         0},
        {"t on a frame: that frame is not replayed", {{glow, 0, 1000}}, 300, 10, {{2, 0}, {2, 100}, {2, 200}}, 0},
        {"fewer than three", {{glow, 0, 1000}}, 150, 10, {{2, 0}, {2, 100}}, 1},
        {"nothing before t", {{glow, 0, 1000}}, 0, 10, {}, 1},
        {"40 fps", {{glow, 0, 1000}}, 1000, 40, {{2, 925}, {2, 950}, {2, 975}}, 0},
        {"frame times truncate", {{glow, 0, 1000}}, 1000, 3, {{2, 0}, {2, 333}, {2, 666}}, 0},
        {"two instances in one frame count twice",
         {{glow, 0, 1000}, {glow, 500, 1500}},
         1100,
         10,
         {{2, 900}, {2, 900}, {2, 1000}},
         0},
        {"no part with a history scheduled", {{tunnel, 0, 1000}}, 500, 10, {}, 0},
    };
    for (const auto& c : cases) {
        Schedule schedule;
        for (const Inst& i : c.schedule) add_instance(schedule, i.part, i.start, i.end, false);
        play_schedule(schedule, SlideCache{});
        tf::calls.clear();
        tf::forgets = 0;
        warm_up(c.t, c.fps);
        std::vector<std::pair<int, uint32_t>> got;
        for (const tf::Call& call : tf::calls) got.emplace_back(call.part, call.time);
        EXPECT_EQ(got, c.calls) << c.label;
        EXPECT_EQ(tf::forgets, c.forgets) << c.label;
        EXPECT_TRUE(all_pixels(0xDEADBEEFu)) << c.label;
    }
}

}  // namespace
