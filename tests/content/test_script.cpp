// test_script.cpp — the shipped demo script: it reads cleanly, schedules every part, stays
// on the music's beat, never stacks three pictures, and names only pictures that exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "demo/demo.h"
#include "demo/demoscript.h"
#include "demo/overlays.h"
#include "tests/content/content_fixture.h"
#include "tools/mkdata/song.h"  // the tempo grid the script's times follow

namespace fs = std::filesystem;

namespace {

constexpr const char* kParts[] = {"slimy", "tunnel", "radial", "amiga", "glow", "eclipse"};

// Reads the shipped script from the source tree, its parts named as start-up registers them.
class ShippedScript : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        PartNames names;
        for (unsigned i = 0; i < std::size(kParts); ++i) names[kParts[i]] = i;
        // The script names its included files relative to the working folder.
        const fs::path before = fs::current_path();
        fs::current_path(std::string(ZOLM_SOURCE_DIR) + "/content");
        reading = read_demo_script("demoscript", names);
        fs::current_path(before);
    }
    static const PartSchedule& part(size_t i) { return part_schedule(reading.schedule, unsigned(i)); }
    static ScriptReading reading;
};
ScriptReading ShippedScript::reading;

TEST_F(ShippedScript, ReadsWithoutErrorOrWarning) {
    EXPECT_TRUE(reading.ok);
    for (const Diagnostic& d : reading.diagnostics) ADD_FAILURE() << console_line(d);
}

TEST_F(ShippedScript, SchedulesEveryPartAndEndsWithTheSong) {
    ASSERT_EQ(reading.schedule.parts.size(), std::size(kParts));
    for (size_t i = 0; i < std::size(kParts); ++i) EXPECT_FALSE(part(i).inst_start.empty()) << kParts[i];
    EXPECT_FALSE(part(1).param_time.empty()) << "the tunnel's replica count never changes";
    EXPECT_FALSE(reading.schedule.slides.empty());
    EXPECT_FALSE(reading.schedule.flashes.empty());
    // The demo ends with the song's last bar; the music file runs a little longer.
    EXPECT_EQ(scheduled_end(reading.schedule), uint32_t(mk::kSongBars * mk::kBarMs));
}

// Picture and music stay together only if every time the script names is on a beat.
TEST_F(ShippedScript, EveryTimeFallsOnABeat) {
    const auto on_beat = [](uint32_t t) { return t % mk::kBeatMs == 0; };
    for (size_t i = 0; i < std::size(kParts); ++i) {
        const PartSchedule& p = part(i);
        for (const uint32_t t : p.inst_start) EXPECT_TRUE(on_beat(t)) << kParts[i] << " starts at " << t;
        for (const uint32_t t : p.inst_end) EXPECT_TRUE(on_beat(t)) << kParts[i] << " ends at " << t;
        for (const uint32_t t : p.param_time) EXPECT_TRUE(on_beat(t)) << kParts[i] << " key at " << t;
    }
    for (const Slide& s : reading.schedule.slides) {
        EXPECT_TRUE(on_beat(s.start) && on_beat(s.end) && on_beat(s.hold)) << s.file << " at " << s.start;
    }
    for (const Flash& f : reading.schedule.flashes) EXPECT_TRUE(on_beat(f.time)) << "flash at " << f.time;
}

// The composition draws at most two instances; a third overlapping one would silently vanish.
TEST_F(ShippedScript, NeverMoreThanTwoPicturesAtOnce) {
    std::set<uint32_t> edges;
    for (const PartSchedule& p : reading.schedule.parts) edges.insert(p.inst_start.begin(), p.inst_start.end());
    for (const uint32_t t : edges) {
        int active = 0;
        for (const PartSchedule& p : reading.schedule.parts)
            for (size_t j = 0; j < p.inst_start.size(); ++j) active += p.inst_start[j] <= t && t < p.inst_end[j];
        EXPECT_LE(active, 2) << "at " << t;
    }
    // No gap either: some picture runs at every moment of the demo.
    for (uint32_t t = 0; t < scheduled_end(reading.schedule); t += mk::kBeatMs) {
        int active = 0;
        for (const PartSchedule& p : reading.schedule.parts)
            for (size_t j = 0; j < p.inst_start.size(); ++j) active += p.inst_start[j] <= t && t < p.inst_end[j];
        EXPECT_GE(active, 1) << "black at " << t;
    }
}

TEST_F(ShippedScript, SlidesNameGeneratedPictures) {
    for (const Slide& s : reading.schedule.slides)
        EXPECT_TRUE(fs::exists(content_test::generated_dir() + "/" + s.file)) << s.file;
}

}  // namespace
