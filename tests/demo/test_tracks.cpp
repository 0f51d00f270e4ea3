// test_tracks.cpp — tracks of part values: interpolation, the key command, and the values the
// timeline hands a part.
#include <cmath>
#include <string>
#include <vector>

#include "demo/tracks.h"
#include "tests/demo/timeline_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Keys at 1000 (10) and 2000 (20) with the first key's mode, and one past them at 3000 (-4).
Track two_keys(Interpolation mode) {
    Track t;
    add_track_key(t, TrackKey{3000, -4.0f, Interpolation::linear});
    add_track_key(t, TrackKey{1000, 10.0f, mode});
    add_track_key(t, TrackKey{2000, 20.0f, Interpolation::step});
    return t;
}

TEST(Tracks, InterpolationAtBetweenAndPastKeys) {
    struct Case {
        Interpolation mode;
        uint32_t time;
        float expected;
    };
    const Case cases[] = {
        // before the first key: the default
        {Interpolation::linear, 0, 7.0f},
        {Interpolation::linear, 999, 7.0f},
        // at a key: its value, whatever the mode
        {Interpolation::linear, 1000, 10.0f},
        {Interpolation::smooth, 1000, 10.0f},
        {Interpolation::ramp, 1000, 10.0f},
        {Interpolation::step, 2000, 20.0f},
        // between keys: u = 0.25 and 0.75
        {Interpolation::step, 1250, 10.0f},
        {Interpolation::step, 1999, 10.0f},
        {Interpolation::linear, 1250, 12.5f},
        {Interpolation::linear, 1750, 17.5f},
        {Interpolation::smooth, 1250, 11.5625f},  // 0.25^2 * (3 - 0.5) = 0.15625
        {Interpolation::smooth, 1500, 15.0f},
        {Interpolation::smooth, 1750, 18.4375f},  // 0.75^2 * (3 - 1.5) = 0.84375
        {Interpolation::ramp, 1250, 10.625f},     // 0.25^2 = 0.0625
        {Interpolation::ramp, 1750, 15.625f},     // 0.75^2 = 0.5625
        // the second key is a step: it holds until the third
        {Interpolation::linear, 2999, 20.0f},
        // past the last key: its value
        {Interpolation::linear, 3000, -4.0f},
        {Interpolation::linear, 4000000000u, -4.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(track_value(two_keys(c.mode), 7.0f, c.time), c.expected)
            << interpolation_name(c.mode) << " at " << c.time;
}

TEST(Tracks, EmptyTrackAndKeysOfEqualTime) {
    EXPECT_EQ(track_value(Track{}, 1.5f, 100), 1.5f);
    Track t;
    add_track_key(t, TrackKey{500, 1.0f, Interpolation::linear});
    add_track_key(t, TrackKey{500, 2.0f, Interpolation::linear});  // set later: wins from 500 on
    add_track_key(t, TrackKey{1500, 4.0f, Interpolation::linear});
    EXPECT_EQ(track_value(t, 0.0f, 499), 0.0f);
    EXPECT_EQ(track_value(t, 0.0f, 500), 2.0f);
    EXPECT_EQ(track_value(t, 0.0f, 1000), 3.0f);
}

// Appending keys and ordering them once, or merging a track into another, gives what adding
// the keys one by one gives: of equal times, the one added last comes last.
TEST(Tracks, OrderingAndMergingKeepTheOrderOfEqualTimes) {
    const auto key = [](uint32_t time, float value) { return TrackKey{time, value, Interpolation::linear}; };
    const std::vector<Track> lists = {
        {key(3000, 1), key(2000, 2), key(2000, 3), key(1000, 4), key(2000, 5)},
        {key(1000, 1), key(2000, 2), key(2000, 3), key(3000, 4)},
        {key(7, 1), key(7, 2), key(7, 3)},
        {},
    };
    for (const Track& first : lists) {
        for (const Track& second : lists) {
            Track one_by_one, appended = first;
            for (const Track* keys : {&first, &second})
                for (const TrackKey& k : *keys) add_track_key(one_by_one, k);
            order_track(appended);
            Track ordered_second = second;
            order_track(ordered_second);
            merge_track(appended, ordered_second);
            EXPECT_EQ(appended, one_by_one) << first.size() << " then " << second.size();
        }
    }
}

class KeyCommand : public tf::TimelineTest {
protected:
    void SetUp() override {
        TimelineTest::SetUp();
        dir = zt::scratch_dir();
    }
    // Reads text as a script with the test parts' names and value tables; said holds its
    // messages.
    ScriptReading read(const std::string& text) {
        const std::string file = dir + "/demoscript";
        zt::write_file(file, text);
        said.clear();
        return read_demo_script(file, registered_names(), collect_into(said), registered_value_tables());
    }
    // The console lines of the last reading's messages, one per line.
    std::string messages() const {
        std::string all;
        for (const Diagnostic& d : said) all += console_line(d) + "\n";
        return all;
    }
    std::vector<Diagnostic> said;
    std::string dir;
};

TEST_F(KeyCommand, AcceptedForms) {
    struct Case {
        const char* line;
        uint32_t value_index;
        TrackKey key;
    };
    const Case cases[] = {
        {"key radial.size 1000 2.5", 0, {1000, 2.5f, Interpolation::linear}},
        {"key radial.size 1.5s -1 step", 0, {1500, -1.0f, Interpolation::step}},
        {"key radial.hue 0 1e-1 smooth", 1, {0, 0.1f, Interpolation::smooth}},
        {"key radial.hue 20 +3 ramp", 1, {20, 3.0f, Interpolation::ramp}},
        {"key radial.hue 20 .5 linear", 1, {20, 0.5f, Interpolation::linear}},
        {"key radial.hue 20 -1e9", 1, {20, -1e9f, Interpolation::linear}},
        // relative to tframe like every other time
        {"tframe 4000\nkey radial.size 500 1", 0, {4500, 1.0f, Interpolation::linear}},
        {"bpm 120\nkey radial.size 2:1 1", 0, {2000, 1.0f, Interpolation::linear}},
    };
    for (const Case& c : cases) {
        // A later key on the same track, so that a mode has a way to shape.
        const std::string track = c.value_index == 0 ? "radial.size" : "radial.hue";
        const ScriptReading r = read(std::string(c.line) + "\nkey " + track + " 9s 0\ninst radial 0 20s\n");
        EXPECT_TRUE(r.ok) << c.line;
        EXPECT_EQ(messages(), "") << c.line;
        const PartSchedule& ps = part_schedule(r.schedule, 1);
        ASSERT_EQ(ps.tracks.size(), 1u) << c.line;
        EXPECT_EQ(ps.tracks.begin()->first, c.value_index) << c.line;
        ASSERT_EQ(ps.tracks.begin()->second.size(), 2u) << c.line;
        EXPECT_EQ(ps.tracks.begin()->second.front(), c.key) << c.line;
    }
}

TEST_F(KeyCommand, RefusalsAndWarnings) {
    struct Case {
        const char* line;
        bool ok;
        const char* message;  // the first console line; the place is "<file>:1: "
    };
    const Case cases[] = {
        {"key radial.width 0 1", false,
         "ERROR: @radial.width: unknown value: the values of radial are size, hue"},
        {"key tunnel.speed 0 1", false, "ERROR: @tunnel.speed: unknown value: tunnel has no values"},
        {"key radial 0 1", false, "ERROR: @radial: not a track: write <part>.<value>, such as tunnel.speed"},
        {"key .size 0 1", false, "ERROR: @.size: not a track: write <part>.<value>, such as tunnel.speed"},
        {"key radial. 0 1", false, "ERROR: @radial.: not a track: write <part>.<value>, such as tunnel.speed"},
        {"key radial.size 0 1x", false, "ERROR: @1x: not a value: a decimal number from -1e9 to 1e9, such as 0.5, -2 or 1e3"},
        {"key radial.size 0 nan", false, "ERROR: @nan: not a value: a decimal number from -1e9 to 1e9, such as 0.5, -2 or 1e3"},
        {"key radial.size 0 inf", false, "ERROR: @inf: not a value: a decimal number from -1e9 to 1e9, such as 0.5, -2 or 1e3"},
        {"key radial.size 0 0x10", false, "ERROR: @0x10: not a value: a decimal number from -1e9 to 1e9, such as 0.5, -2 or 1e3"},
        {"key radial.size 0 1e39", false, "ERROR: @1e39: not a value: a decimal number from -1e9 to 1e9, such as 0.5, -2 or 1e3"},
        {"key radial.size 0 -1000000001", false,
         "ERROR: @-1000000001: not a value: a decimal number from -1e9 to 1e9, such as 0.5, -2 or 1e3"},
        {"key radial.size 0 1 bounce", false,
         "ERROR: @bounce: not an interpolation: step, linear, smooth or ramp"},
        {"key radial.size 0 1 step #x", false, "ERROR: key command does not take 5 arguments"},
        {"key radial.size 0", false, "ERROR: key command does not take 2 arguments"},
        // an unknown part is skipped with a warning, as inst and param do
        {"key bogus.size 0 1", true, "WARNING: bogus: unknown part"},
    };
    for (const Case& c : cases) {
        const ScriptReading r = read(std::string(c.line) + "\ninst radial 0 1000\n");
        const std::string file = dir + "/demoscript";
        std::string expected = c.message;
        const size_t at = expected.find('@');
        if (at != std::string::npos) expected.replace(at, 1, file + ":1: ");
        EXPECT_EQ(r.ok, c.ok) << c.line;
        const std::string all = messages();
        EXPECT_EQ(all.substr(0, all.find('\n')), expected) << c.line;
        EXPECT_TRUE(part_schedule(r.schedule, 1).tracks.empty()) << c.line;
    }
}

// Keys read to the same tracks in whatever time order they are written, across included files
// and up to a rejected line too; of keys written for one time the last one written wins.
TEST_F(KeyCommand, KeysInAnyOrderReadToTheSameTracks) {
    zt::write_file(dir + "/late.dsc", "key radial.size 3000 4\nkey radial.size 2000 2\n");
    zt::write_file(dir + "/early.dsc", "key radial.size 2000 3\nkey radial.hue 5 1\nkey radial.size 1000 1\n");
    const struct {
        const char* name;
        std::string text;
        bool ok;
    } cases[] = {
        {"rising",
         "key radial.size 1000 1\nkey radial.size 2000 2\nkey radial.hue 5 1\nkey radial.size 2000 3\n"
         "key radial.size 3000 4\n",
         true},
        {"falling",
         "key radial.size 3000 4\nkey radial.size 2000 2\nkey radial.size 2000 3\nkey radial.hue 5 1\n"
         "key radial.size 1000 1\n",
         true},
        {"falling through includes", "include " + dir + "/late.dsc\ninclude " + dir + "/early.dsc\n", true},
        {"shuffled, then a rejected line",
         "key radial.size 2000 2\nkey radial.size 3000 4\nkey radial.size 1000 1\nkey radial.size 2000 3\n"
         "key radial.hue 5 1\nkey radial.size 0 1x\nkey radial.size 0 9\n",
         false},
    };
    const auto key = [](uint32_t time, float value) { return TrackKey{time, value, Interpolation::linear}; };
    const Track size = {key(1000, 1), key(2000, 2), key(2000, 3), key(3000, 4)};
    for (const auto& c : cases) {
        const ScriptReading r = read("inst radial 0 10s\n" + c.text);
        EXPECT_EQ(r.ok, c.ok) << c.name << "\n" << messages();
        const PartSchedule& ps = part_schedule(r.schedule, 1);
        EXPECT_EQ(ps.tracks.at(0), size) << c.name;
        EXPECT_EQ(track_value(ps.tracks.at(0), 0.0f, 2000), 3.0f) << c.name;  // the last written for 2000
        EXPECT_EQ(ps.tracks.at(1), Track{key(5, 1)}) << c.name;
    }
}

// Keys that change nothing are named once the whole script is read, one warning per track, at
// the place of the key concerned (the first written of them). A mode belongs on the key that
// starts a way; a key acts from the key before it (unless that one steps) to the key after it,
// or for ever after the last, and only where an instance reads the track, in its own time
// when local.
TEST_F(KeyCommand, KeysThatChangeNothingAreNamed) {
    const std::string last_mode = "a mode on the last key of radial.size does nothing (it shapes the way from its key "
                                  "to the next one)";
    const std::string never = " never change what radial draws: radial reads its values only ";
    const struct {
        const char* text;
        std::string out;  // "<n>": the place of line n
    } cases[] = {
        // Modes.
        {"inst radial 0 10s\nkey radial.size 0 4\nkey radial.size 4000 0 smooth",
         "WARNING: <3>smooth: " + last_mode + ": write it on the key at 0 ms, which starts the way to this one"},
        {"inst radial 0 10s\nkey radial.size 0 4 step", "WARNING: <2>step: " + last_mode},
        {"inst radial 0 10s\nkey radial.size 0 4 linear", "WARNING: <2>linear: " + last_mode},  // written: meant
        {"inst radial 0 10s\nkey radial.size 4000 0 ramp\nkey radial.size 0 4",  // last in time, not in script
         "WARNING: <2>ramp: " + last_mode + ": write it on the key at 0 ms, which starts the way to this one"},
        {"inst radial 0 10s\nkey radial.size 0 1\nkey radial.size 4000 2\nkey radial.size 4000 0 smooth",
         "WARNING: <4>smooth: " + last_mode + ": write it on the key at 0 ms, which starts the way to this one"},
        {"inst radial 0 10s\nkey radial.size 0 1\nkey radial.size 4000 0 smooth\nkey radial.size 4000 2", ""},
        {"inst radial 0 10s\nkey radial.size 0 4 smooth\nkey radial.size 4000 0", ""},
        {"key radial.size 0 4 smooth", "WARNING: <0>no instance is scheduled (no inst line naming a part), so the "
                                       "demo ends at once\nWARNING: <1>smooth: " + last_mode},
        // Keys no instance reads.
        {"inst tunnel 0 10s\nkey radial.hue 1000 0.2",
         "WARNING: <2>radial.hue: the key at 1000 ms never changes what radial draws: radial has no instance (no "
         "inst line names it)"},
        {"inst tunnel 0 10s\ninst radial 5s 5s\nkey radial.size 0 1",
         "WARNING: <3>radial.size: the key at 0 ms never changes what radial draws: no instance of radial ever runs "
         "(each ends where it starts or before)"},
        // Before the instance only the last key counts: the instance starts with its number.
        {"inst radial 5s 9s\nkey radial.size 1000 2\nkey radial.size 0 1\nkey radial.size 2000 3",
         "WARNING: <2>radial.size: 2 keys, the first written here (at 1000 ms)," + never + "from 5000 to 9000 ms"},
        // A local instance reads its keys in its own time, from 0.
        {"bpm 125\ninst radial 5:1 9:1 local\nkey radial.size 5:1 0\nkey radial.size 9:1 1",
         "WARNING: <3>radial.size: 2 keys, the first written here (at 7680 ms)," + never +
             "from 0 to 7680 ms (the local instance from 7680 to 15360 ms counts its own time from 0)"},
        {"bpm 125\ninst radial 5:1 9:1 local\ntframe 0\nkey radial.size 1:1 0\nkey radial.size 5:1 1", ""},
        // The way into a key is read unless the key before it steps.
        {"inst radial 5s 9s\nkey radial.size 0 1\nkey radial.size 9s 2", ""},
        {"inst radial 5s 9s\nkey radial.size 0 1 step\nkey radial.size 9s 2",
         "WARNING: <3>radial.size: the key at 9000 ms" + std::string(" never changes what radial draws: radial reads "
                                                                     "its values only from 5000 to 9000 ms")},
        {"inst radial 0 1s\ninst radial 2s 3s\ninst radial 4s 5s local\ninst radial 6s 7s\nkey radial.size 1500 1\n"
         "key radial.size 1600 2",
         "WARNING: <5>radial.size: the key at 1500 ms never changes what radial draws: radial reads its values only "
         "from 0 to 1000 ms, from 2000 to 3000 ms, from 0 to 1000 ms (the local instance from 4000 to 5000 ms counts "
         "its own time from 0), and in 1 more instance"},
        // One warning per track, in script order, after the warnings about the demo's end.
        // A key after the end has its own warning only.
        {"inst radial 0 1s\ninst radial 3s 4s\nkey radial.size 5s 1\nkey radial.hue 1500 1\n"
         "key radial.hue 1600 2 step\nkey radial.size 1200 2\nkey radial.size 1100 7",
         "WARNING: <3>5s: the key at 5000 ms comes when the demo is over (it ends at 4000 ms)\n"
         "WARNING: <4>radial.hue: the key at 1500 ms never changes what radial draws: radial reads its values only "
         "from 0 to 1000 ms, from 3000 to 4000 ms\n"
         "WARNING: <5>step: a mode on the last key of radial.hue does nothing (it shapes the way from its key to the "
         "next one): write it on the key at 1500 ms, which starts the way to this one\n"
         "WARNING: <7>radial.size: the key at 1100 ms never changes what radial draws: radial reads its values only "
         "from 0 to 1000 ms, from 3000 to 4000 ms"},
    };
    for (const auto& c : cases) {
        const ScriptReading r = read(std::string(c.text) + "\n");
        EXPECT_TRUE(r.ok) << c.text;
        std::string expected = c.out.empty() ? "" : c.out + "\n";
        for (int n = 0; n <= 9; ++n)
            for (size_t p; (p = expected.find("<" + std::to_string(n) + ">")) != std::string::npos;)
                expected.replace(p, 3, dir + "/demoscript:" + (n == 0 ? "" : std::to_string(n) + ":") + " ");
        EXPECT_EQ(messages(), expected) << c.text;
    }
}

// However many keys change nothing, one line says so for their track.
TEST_F(KeyCommand, ManyIdleKeysGiveOneLinePerTrack) {
    std::string text = "inst radial 100000 100001\n";
    for (int k = 0; k < 20000; ++k)
        text += "key radial.size " + std::to_string(k) + " 1\nkey radial.hue " + std::to_string(k) + " 1\n";
    // This key holds into the instance, so none of the size keys before it acts; the last hue key does.
    const ScriptReading r = read(text + "key radial.size 99999 2\n");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.warnings, 2u) << messages();
    const std::string first = " keys, the first written here (at 0 ms), never change what radial draws";
    EXPECT_NE(messages().find(":2: radial.size: 20000" + first), std::string::npos) << messages();
    EXPECT_NE(messages().find(":3: radial.hue: 19999" + first), std::string::npos) << messages();
}

// The timeline evaluates the part's tracks at the time its frame function gets: demo time, or
// time since the start for a local instance; values without a track stay at their defaults.
TEST_F(KeyCommand, TimelineHandsThePartItsValues) {
    ScriptReading r = read(
        "inst radial 0 4000\n"
        "inst radial 10000 14000 local\n"
        "key radial.size 1000 5\n"
        "key radial.size 3000 9\n");
    ASSERT_TRUE(r.ok) << messages();
    play_schedule(r.schedule, SlideCache{});
    struct Case {
        uint32_t t;
        float size;
    };
    for (const Case c : {Case{500, 3.0f}, Case{2000, 7.0f}, Case{3500, 9.0f}, Case{12000, 7.0f}}) {
        tf::calls.clear();
        tf::draw(c.t);
        ASSERT_EQ(tf::calls.size(), 1u);
        EXPECT_EQ(tf::calls[0].values, (std::vector<float>{c.size, 0.25f})) << c.t;
        EXPECT_EQ(part_values_at(1, tf::calls[0].time), tf::calls[0].values) << c.t;
    }
}

// A part run outside the timeline, with no values handed over, reads its defaults.
TEST_F(KeyCommand, PartRunAloneReadsItsDefaults) {
    tf::calls.clear();
    std::vector<uint32_t> pixels(frame_pixels);
    FrameTarget target(pixels.data());
    registered_parts()[1]->run(target, 0, 0);
    ASSERT_EQ(tf::calls.size(), 1u);
    EXPECT_EQ(tf::calls[0].values, (std::vector<float>{3.0f, 0.25f}));
}

}  // namespace
