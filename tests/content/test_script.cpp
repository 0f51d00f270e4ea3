// test_script.cpp — the shipped demo script: it reads cleanly, schedules every part, stays
// on the music's beat, never stacks three pictures, and names only pictures that exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "demo/demo.h"
#include "demo/demoscript.h"
#include "demo/overlays.h"
#include "effects/parts.h"  // part_table_values
#include "tests/content/content_fixture.h"
#include "tests/support/test_support.h"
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
        reading = read_demo_script("demoscript", names, collect_into(said));
        fs::current_path(before);
    }
    static const PartSchedule& part(size_t i) { return part_schedule(reading.schedule, unsigned(i)); }
    static ScriptReading reading;
    static std::vector<Diagnostic> said;
};
ScriptReading ShippedScript::reading;
std::vector<Diagnostic> ShippedScript::said;

// The key command is new: a script that reads cleanly has no key line, and reading it with the
// parts' value tables gives the very same schedule, without a track.
TEST_F(ShippedScript, ReadsTheSameWithValueTables) {
    PartNames names;
    for (unsigned i = 0; i < std::size(kParts); ++i) names[kParts[i]] = i;
    const fs::path before = fs::current_path();
    fs::current_path(std::string(ZOLM_SOURCE_DIR) + "/content");
    std::vector<Diagnostic> said_with_values;
    const ScriptReading with_values =
        read_demo_script("demoscript", names, collect_into(said_with_values), part_table_values());
    fs::current_path(before);
    EXPECT_TRUE(with_values.ok);
    EXPECT_EQ(said_with_values.size(), said.size());
    EXPECT_EQ(with_values.schedule, reading.schedule);
    for (const PartSchedule& p : with_values.schedule.parts) EXPECT_TRUE(p.tracks.empty());
}

TEST_F(ShippedScript, ReadsWithoutErrorOrWarning) {
    EXPECT_TRUE(reading.ok);
    for (const Diagnostic& d : said) ADD_FAILURE() << console_line(d);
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

// README's example of values on tracks reads as written, without a message, into the tracks
// it shows.
TEST(ReadmeTracks, ExampleReadsIntoItsTracks) {
    std::ifstream readme(std::string(ZOLM_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme) << "README.md not found";
    std::string line, example;
    bool in_section = false;
    while (std::getline(readme, line)) {
        if (line.rfind("#", 0) == 0) in_section = line == "### Values on tracks";
        const bool code = line.rfind("    ", 0) == 0;
        if (in_section && code) example += line.substr(4) + "\n";
        if (in_section && !code && !example.empty()) break;  // the first code block only
    }
    const std::string file = zt::scratch_dir() + "/readme_tracks";
    zt::write_file(file, example);
    const ScriptReading reading = read_demo_script(file, part_table_names(), [](const Diagnostic& d) { ADD_FAILURE() << console_line(d); }, part_table_values());
    EXPECT_TRUE(reading.ok);
    const PartSchedule& tunnel = part_schedule(reading.schedule, part_table_names().at("tunnel"));
    ASSERT_EQ(tunnel.tracks.size(), 2u);
    // speed: 4 at bar 1, straight down to 0 at bar 3 (halfway: 2), smoothly on to -12 at bar
    // 5 (halfway: -6), held from there.
    const Track& speed = tunnel.tracks.begin()->second;
    EXPECT_EQ(track_value(speed, 4.0f, 1920), 2.0f);
    EXPECT_EQ(track_value(speed, 4.0f, 3 * 1920), -6.0f);
    EXPECT_EQ(track_value(speed, 4.0f, 4 * 1920), -12.0f);
    EXPECT_EQ(part_schedule(reading.schedule, part_table_names().at("amiga")).tracks.size(), 1u);
}

// README's walk-through script (the code block that opens with its first comment) reads with the
// real part tables without a message, and uses what it teaches: a tempo, bar times and tracks.
TEST(ReadmeWalkThrough, ScriptReadsAsWritten) {
    std::ifstream readme(std::string(ZOLM_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme) << "README.md not found";
    std::string line, example;
    bool in_section = false, in_block = false;
    while (std::getline(readme, line)) {
        if (line.rfind("## ", 0) == 0) in_section = line == "## Writing a demo, step by step";
        const bool code = line.rfind("    ", 0) == 0;
        if (in_section && code && example.empty() && line.rfind("    # ", 0) == 0) in_block = true;
        if (in_block && !code) break;
        if (in_block) example += line.substr(4) + "\n";
    }
    ASSERT_FALSE(example.empty()) << "no script block in the walk-through";
    const std::string file = zt::scratch_dir() + "/demoscript";
    zt::write_file(file, example);
    const ScriptReading reading = read_demo_script(file, part_table_names(), [](const Diagnostic& d) { ADD_FAILURE() << console_line(d); }, part_table_values());
    EXPECT_TRUE(reading.ok);
    EXPECT_FALSE(reading.schedule.tempo.empty());
    size_t tracks = 0;
    for (const PartSchedule& p : reading.schedule.parts) tracks += p.tracks.size();
    EXPECT_EQ(tracks, 2u);
    EXPECT_EQ(scheduled_end(reading.schedule), 12u * 1920u);  // bar 13 starts 12 bars in
}

}  // namespace
