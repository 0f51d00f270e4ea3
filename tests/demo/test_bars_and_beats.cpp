// test_bars_and_beats.cpp — the script reader's tempo: bpm, times in bars and beats, repeated
// flashes with a strength and their steps, the cap on flashes, and the warnings about what is
// never seen (after the demo's end, a third overlapping instance).
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "demo/tempo.h"
#include "tests/demo/timeline_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Shows something until the last ms there is, so that nothing else comes after the end.
const std::string shown = "inst glow 0 4294967295\n";

class TempoScript : public tf::TimelineTest {
protected:
    void SetUp() override {
        TimelineTest::SetUp();
        dir = zt::scratch_dir();
        file = dir + "/demoscript";
    }
    // Reads text as a script; out holds its console lines, one per line.
    ScriptReading read(const std::string& text) {
        zt::write_file(file, text);
        out.clear();
        return read_demo_script(file, registered_names(), [this](const Diagnostic& d) { out += console_line(d) + "\n"; },
                                registered_value_tables());
    }
    std::string at(int line) const { return file + ":" + std::to_string(line) + ": "; }
    // Expected console text: "<place>" becomes the place of line n, "<line>" the place and the
    // line's text (the line that follows a message that does not name its place).
    std::string expand(std::string text, int n, const std::string& line) const {
        if (const size_t p = text.find("<place>"); p != std::string::npos) text.replace(p, 7, at(n));
        if (const size_t l = text.find("<line>"); l != std::string::npos) text.replace(l, 6, at(n) + line);
        return text;
    }
    // Expected console lines ("" for none): "<n>" becomes the place of line n.
    std::string numbered(std::string text) const {
        if (text.empty()) return "";
        for (int n = 1; n <= 9; ++n)
            for (size_t p; (p = text.find("<" + std::to_string(n) + ">")) != std::string::npos;) text.replace(p, 3, at(n));
        return text + "\n";
    }
    std::string dir, file, out;
};

// Bar:beat and beat times under the tempo in force, relative to the tframe base where the
// command's times are; 1:1 is the base itself. The musical forms are ones today's reader took
// for ms with a warning; the rest keep their old reading.
TEST_F(TempoScript, MusicalTimes) {
    const struct {
        const char* tempo;  // the bpm line ("" for none)
        const char* token;
        bool relative;  // in a param line after "tframe 1000", else as the tframe itself
        uint32_t ms;
        const char* error;  // after "ERROR: <file>:3: <token>: "; empty: read
    } cases[] = {
        {"bpm 125", "1:1", true, 1000, ""},
        {"bpm 125", "17:3", true, 1000 + 66 * 480, ""},
        {"bpm 125", "17:3.5", true, 1000 + 66 * 480 + 240, ""},
        {"bpm 125", "1:4.99", true, 1000 + 1915, ""},  // 3.99 beats: 1915.2 ms
        {"bpm 125", "2b", true, 1960, ""},
        {"bpm 125", "0.5b", true, 1240, ""},
        {"bpm 125", "17:1", false, 30720, ""},  // tframe itself: from 0
        {"bpm 125 3", "2:1", true, 1000 + 1440, ""},
        {"bpm 128", "1:2", true, 1000 + 469, ""},  // 468.75 rounds to the nearest ms
        {"bpm 92.5 7", "3:7", false, 12973, ""},  // 20 beats of 648.6486... ms
        {"", "17:3", true, 0, "a time in bars and beats needs a tempo: put a bpm line before it"},
        {"", "2b", true, 0, "a time in bars and beats needs a tempo: put a bpm line before it"},
        {"bpm 125", "1:5", true, 0, "past the last beat of a bar of 4 beats"},
        {"bpm 125 3", "1:4", true, 0, "past the last beat of a bar of 3 beats"},
        {"bpm 1", "99999999:1", true, 0, "lies beyond 4294967295 ms"},
        {"bpm 125", "0:1", true, 0, "not a time in bars and beats: both count from 1 (1:1 is the start, 17:3.5 is halfway through beat 3 of bar 17)"},
        {"bpm 125", "1:0.5", true, 0, "not a time in bars and beats: both count from 1 (1:1 is the start, 17:3.5 is halfway through beat 3 of bar 17)"},
        {"bpm 125", "1:30", true, 0, "past the last beat of a bar of 4 beats"},  // minutes:seconds slip
        {"bpm 125", "1:2:3", true, 0, "not a time in bars and beats: both count from 1 (1:1 is the start, 17:3.5 is halfway through beat 3 of bar 17)"},
        {"bpm 125", "-2b", true, 0, "not a number of beats (such as 2b or 0.5b)"},
    };
    for (const auto& c : cases) {
        const std::string line = c.relative ? "param tunnel " + std::string(c.token) + " 1" : "tframe " + std::string(c.token);
        const ScriptReading r = read(shown + std::string(c.tempo) + "\ntframe 1000\n" + line + "\n");
        if (*c.error) {
            EXPECT_FALSE(r.ok) << c.token;
            EXPECT_EQ(out, "ERROR: " + at(4) + c.token + ": " + c.error + "\n") << c.token;
            EXPECT_TRUE(part_schedule(r.schedule, 0).param_time.empty()) << "a rejected line schedules nothing";
            continue;
        }
        ASSERT_TRUE(r.ok) << c.token << "\n" << out;
        EXPECT_EQ(out, "") << c.token;
        EXPECT_EQ(c.relative ? part_schedule(r.schedule, 0).param_time.at(0) : r.time_frame, c.ms) << c.token;
    }
}

// Tokens of the old forms read as before, tempo or not.
TEST_F(TempoScript, OtherTokensKeepTheirReading) {
    const struct {
        const char* token;
        uint32_t ms;
        const char* warning;
    } cases[] = {
        {"x:1", 0, "not a whole number of ms, read as 0 ms"},  // no digit first: not meant as a bar
        {"2.5", 2, "not a whole number of ms, read as 2 ms"},
        {"b", 0, "not a whole number of ms, read as 0 ms"},
        {"2bb", 2, "not a whole number of ms, read as 2 ms"},
        {"1.5s", 1500, ""},
        {"480", 480, ""},
    };
    for (const auto& c : cases) {
        const ScriptReading r = read(shown + "bpm 125\nparam tunnel " + std::string(c.token) + " 1\n");
        ASSERT_TRUE(r.ok) << c.token;
        EXPECT_EQ(part_schedule(r.schedule, 0).param_time.at(0), c.ms) << c.token;
        EXPECT_EQ(out, *c.warning ? "WARNING: " + at(3) + c.token + ": " + c.warning + "\n" : "") << c.token;
    }
}

TEST_F(TempoScript, BpmLines) {
    const struct {
        const char* line;
        const char* out;  // after "ERROR: "; empty: accepted
    } cases[] = {
        {"bpm 125", ""},
        {"bpm 92.5 7", ""},
        {"bpm 1000 64", ""},
        {"bpm 0", "<place>0: not a tempo: beats per minute, above 0 and at most 1000"},
        {"bpm -120", "<place>-120: not a tempo: beats per minute, above 0 and at most 1000"},
        {"bpm 1000.5", "<place>1000.5: not a tempo: beats per minute, above 0 and at most 1000"},
        {"bpm 0x10", "<place>0x10: not a tempo: beats per minute, above 0 and at most 1000"},
        {"bpm 125 0", "<place>0: not a number of beats per bar: a whole number from 1 to 64"},
        {"bpm 125 4.5", "<place>4.5: not a number of beats per bar: a whole number from 1 to 64"},
        {"bpm 125 65", "<place>65: not a number of beats per bar: a whole number from 1 to 64"},
        {"bpm", "bpm command does not take 0 arguments\n<line>"},
        {"bpm 125 4 #x", "bpm command does not take 3 arguments\n"
                         "a # after a command does not begin a comment: put comments on lines of their own\n<line>"},
    };
    for (const auto& c : cases) {
        const ScriptReading r = read(shown + "tframe 3s\n" + c.line + "\n");
        const std::string expected = *c.out ? expand("ERROR: " + std::string(c.out) + "\n", 3, c.line) : "";
        EXPECT_EQ(r.ok, !*c.out) << c.line;
        EXPECT_EQ(out, expected) << c.line;
        EXPECT_EQ(r.schedule.tempo.size(), *c.out ? 0u : 1u) << c.line;
    }
    // The tempo counts from the tframe base of its line, and a later bpm line takes over.
    const ScriptReading r = read(shown + "bpm 120\ntframe 10s\nbpm 150 3\nparam tunnel 2:1 1\n");
    ASSERT_TRUE(r.ok) << out;
    EXPECT_EQ(r.schedule.tempo, (std::vector<TempoMark>{{0, 120, 4}, {10000, 150, 3}}));
    EXPECT_EQ(part_schedule(r.schedule, 0).param_time.at(0), 10000u + 1200);
}

// The included file's tempo stays in force, as its tframe base does.
TEST_F(TempoScript, TheTempoCarriesAcrossIncludedFiles) {
    zt::write_file(dir + "/tempo.dsc", "bpm 125\n");
    const ScriptReading r = read(shown + "include " + dir + "/tempo.dsc\nparam tunnel 2:1 1\n");
    ASSERT_TRUE(r.ok) << out;
    EXPECT_EQ(part_schedule(r.schedule, 0).param_time.at(0), 1920u);
}

TEST_F(TempoScript, RepeatedFlashes) {
    const struct {
        const char* line;  // after "bpm <tempo>\ntframe 10s\n"
        const char* tempo;
        std::vector<uint32_t> centres;
        uint32_t dur;
        uint8_t strength;
    } cases[] = {
        {"flashes r1g1b1 1:1 1b 4 100", "125", {10000, 10480, 10960, 11440}, 100, 255},
        {"flashes r1g1b1 1:1 1:2 2 0.5b", "125", {10000, 10480}, 240, 255},
        {"flashes r1g1b1 1s 250 3 100 0.5", "125", {11000, 11250, 11500}, 100, 128},
        {"flashes r1g1b1 0 0.5b 4 100 128", "128", {10000, 10234, 10469, 10703}, 100, 128},  // no drift
        {"flashes r1g1b1 0 0 1 100 1.0", "125", {10000}, 100, 255},  // one flash needs no step
        {"flashes r1g1b1 0 1 2 100 0", "125", {10000, 10001}, 100, 0},
        {"flashes r1g1b1 0 1 2 100 255", "125", {10000, 10001}, 100, 255},
        // A step of 1.5 ms, in seconds as in beats: each centre rounded from the exact step.
        {"flashes r1g1b1 0 0.0015s 4 100", "125", {10000, 10002, 10003, 10005}, 100, 255},
        {"flashes r1g1b1 0 0.025b 4 100", "1000", {10000, 10002, 10003, 10005}, 100, 255},
        {"flashes r1g1b1 0 86400.001s 2 100", "125", {10000, 86410001}, 100, 255},  // beyond single precision
    };
    for (const auto& c : cases) {
        const ScriptReading r = read(shown + "bpm " + c.tempo + "\ntframe 10s\n" + c.line + "\n");
        ASSERT_TRUE(r.ok) << c.line << "\n" << out;
        EXPECT_EQ(out, "") << c.line;
        ASSERT_EQ(r.schedule.flashes.size(), c.centres.size()) << c.line;
        for (size_t i = 0; i < c.centres.size(); ++i) {
            const Flash& f = r.schedule.flashes[i];
            EXPECT_EQ(f.time, c.centres[i]) << c.line << " #" << i;
            EXPECT_EQ(f.dur, c.dur) << c.line;
            EXPECT_EQ(f.strength, c.strength) << c.line;
            EXPECT_EQ(f.colour.value, 0x00FFFFFFu) << c.line;
        }
    }
}

TEST_F(TempoScript, RepeatedFlashesRefusedAndWarned) {
    const std::string count_words = "not a count of flashes: a whole number from 1 to 4096";
    const std::string strength_words =
        "not a strength: 0 to 1 written with a point (0.5, 1.0), or a whole number from 0 to 255";
    const struct {
        const char* line;
        bool ok;
        std::string out;  // <place> is the line's file and line number
    } cases[] = {
        {"flashes r1g1b1 1s 1s 0 100", false, "ERROR: <place>0: " + count_words},
        {"flashes r1g1b1 1s 1s 4097 100", false, "ERROR: <place>4097: " + count_words},
        {"flashes r1g1b1 1s 1s 2.5 100", false, "ERROR: <place>2.5: " + count_words},
        {"flashes r1g1b1 1s 0 2 100", false, "ERROR: <place>0: flashes need a step of at least 1 ms"},
        {"flashes r1g1b1 1s 0.0005s 2 100", false, "ERROR: <place>0.0005s: flashes need a step of at least 1 ms"},
        {"flashes r1g1b1 4294967s 1000 2 100", false,
         "ERROR: <place>1000: the last flash would lie beyond 4294967295 ms"},
        {"flashes r1g1b1 1s 1s 2 100 1.5", false, "ERROR: <place>1.5: " + strength_words},
        {"flashes r1g1b1 1s 1s 2 100 256", false, "ERROR: <place>256: " + strength_words},
        {"flashes r1g1b1 1s 1s 2 100 -1", false, "ERROR: <place>-1: " + strength_words},
        {"flashes r1g1b1 1s 1s 2 100 half", false, "ERROR: <place>half: " + strength_words},
        {"flashes r1g1b1 1s 1b 2 100", false,
         "ERROR: <place>1b: a time in bars and beats needs a tempo: put a bpm line before it"},
        {"flashes r1g1b1 1s 1s 2", false, "ERROR: flashes command does not take 4 arguments\n<line>"},
        {"flashes r1g1b1 1s 1s 2 100 1 x", false, "ERROR: flashes command does not take 7 arguments\n<line>"},
        // Read, with the warnings of the forms they share with flash lines.
        {"flashes r1g1b1 1s 1s 2 100 1", true,
         "WARNING: <place>1: a strength of 1 (of 255) is barely visible; write 1.0 for full strength"},
        {"flashes white 1s 1s 2 100", true, "WARNING: white: not a colour, read as black\n<line>"},
        {"flashes r1g1b1 0 1s 2 1000", true,
         "WARNING: <place>0: the flash is never shown: its centre at 0 ms is less than half its length "
         "(1000 ms) after time 0"},
    };
    for (const auto& c : cases) {
        const ScriptReading r = read(shown + c.line + "\n");
        const std::string expected = expand(c.out + "\n", 2, c.line);
        EXPECT_EQ(r.ok, c.ok) << c.line;
        EXPECT_EQ(out, expected) << c.line;
        EXPECT_EQ(r.schedule.flashes.size(), c.ok ? 2u : 0u) << c.line;
    }
}

// A length in bars under the tempo in force: what a length of whole bars written in bars and
// beats (counting from 1:1) would be, said directly.
TEST_F(TempoScript, LengthsInBars) {
    const struct {
        const char* tempo;
        const char* line;
        std::vector<uint32_t> centres;
        uint32_t dur;
    } cases[] = {
        {"bpm 125", "flash r1g1b1 2:1 1bar", {1920}, 1920},
        {"bpm 125", "flash r1g1b1 2:1 2bars", {1920}, 3840},
        {"bpm 125", "flash r1g1b1 2:1 0.5bar", {1920}, 960},
        {"bpm 125", "flash r1g1b1 2:1 2:1", {1920}, 1920},  // the same bar in bars and beats
        {"bpm 90 3", "flash r1g1b1 2:1 1bar", {2000}, 2000},
        {"bpm 90 3", "flash r1g1b1 2:1 2bars", {2000}, 4000},
        {"bpm 125", "flashes r1g1b1 2:1 1bar 3 1b", {1920, 3840, 5760}, 480},
        {"bpm 90 3", "flashes r1g1b1 2:1 1bars 3 1b", {2000, 4000, 6000}, 667},
    };
    for (const auto& c : cases) {
        const ScriptReading r = read(shown + c.tempo + "\n" + c.line + "\n");
        ASSERT_TRUE(r.ok) << c.line << "\n" << out;
        EXPECT_EQ(out, "") << c.line;
        ASSERT_EQ(r.schedule.flashes.size(), c.centres.size()) << c.line;
        for (size_t i = 0; i < c.centres.size(); ++i) {
            EXPECT_EQ(r.schedule.flashes[i].time, c.centres[i]) << c.line;
            EXPECT_EQ(r.schedule.flashes[i].dur, c.dur) << c.line;
        }
    }
    const ScriptReading slide = read(shown + "bpm 90 3\nslide x.ppm 1:1 2:1 1bar 0 0 0 0\n");
    ASSERT_TRUE(slide.ok) << out;
    EXPECT_EQ(slide.schedule.slides.at(0).hold, 2000u);
}

// Bars are a length only; a length in bars and beats that reads as (nearly) nothing points to
// them.
TEST_F(TempoScript, LengthsInBarsRefusedAndHinted) {
    const std::string hint =
        " (a length in bars and beats counts from 1:1, so 2:1 is one bar: write 1bar or 2bars instead)";
    const std::string not_a_time = "a length in bars where a time goes: write the time in bars and beats (such as 5:1)";
    const struct {
        const char* line;  // after "bpm 125"
        bool ok;
        std::string out;  // <place>: the line's file and line number
    } cases[] = {
        {"inst tunnel 1:1 4bars", false, "ERROR: <place>4bars: " + not_a_time},
        {"tframe 1bar", false, "ERROR: <place>1bar: " + not_a_time},
        {"flash r1g1b1 2:1 -1bar", false, "ERROR: <place>-1bar: not a length in bars (such as 1bar, 2bars or 0.5bar)"},
        {"flash r1g1b1 2:1 1.2.3bars", false,
         "ERROR: <place>1.2.3bars: not a length in bars (such as 1bar, 2bars or 0.5bar)"},
        {"flash r1g1b1 2:1 9999999bars", false, "ERROR: <place>9999999bars: lies beyond 4294967295 ms"},
        {"flash r1g1b1 2:1 1:0", false,
         "ERROR: <place>1:0: not a length in bars and beats: both count from 1, so 2:1 is one bar; write 1bar or "
         "2bars instead"},
        {"flashes r1g1b1 2:1 1:1 4 100", false, "ERROR: <place>1:1: flashes need a step of at least 1 ms" + hint},
        {"flash r1g1b1 2:1 1:1", true, "WARNING: <place>1:1: a flash shorter than 2 ms is never shown" + hint},
        {"flashes r1g1b1 2:1 1b 4 1:1", true, "WARNING: <place>1:1: a flash shorter than 2 ms is never shown" + hint},
        {"slide x.ppm 1:1 2:1 1:1 0 0 0 0", true, "WARNING: <place>1:1: the slide holds for no time" + hint},
        {"slide x.ppm 1:1 2:1 0 0 0 0 0", true, ""},  // no hold, written as such
        // Other forms keep their reading: "bar" alone, and no number first.
        {"flash r1g1b1 2:1 bar", true, "WARNING: <place>bar: not a whole number of ms, read as 0 ms\n"
                                       "WARNING: <place>bar: a flash shorter than 2 ms is never shown"},
        {"flash r1g1b1 2:1 xbars", true, "WARNING: xbars: not a time, read as 0\n"
                                         "WARNING: <place>xbars: a flash shorter than 2 ms is never shown\n"
                                         "<place>flash r1g1b1 2:1 xbars"},
    };
    for (const auto& c : cases) {
        const ScriptReading r = read(shown + "bpm 125\n" + c.line + "\n");
        EXPECT_EQ(r.ok, c.ok) << c.line;
        std::string expected = c.out.empty() ? "" : c.out + "\n";
        for (size_t p; (p = expected.find("<place>")) != std::string::npos;) expected.replace(p, 7, at(3));
        EXPECT_EQ(out, expected) << c.line;
    }
    // A bar needs a tempo, as bar and beat times do.
    EXPECT_FALSE(read(shown + "flash r1g1b1 1000 1bar\n").ok);
    EXPECT_EQ(out, "ERROR: " + at(2) + "1bar: a length in bars needs a tempo: put a bpm line before it\n");
}

// The whole run of a long step in seconds lands where the same step in beats puts it.
TEST_F(TempoScript, AStepInSecondsIsNotRoundedFirst) {
    const ScriptReading seconds = read("flashes r1g1b1 1000 0.0015s 4096 5\n");
    ASSERT_TRUE(seconds.ok) << out;
    const ScriptReading beats = read("bpm 1000\nflashes r1g1b1 1000 0.025b 4096 5\n");
    ASSERT_TRUE(beats.ok) << out;
    ASSERT_EQ(seconds.schedule.flashes.size(), 4096u);
    EXPECT_EQ(seconds.schedule.flashes.back().time, 7143u);  // 1000 + 4095 x 1.5, rounded
    ASSERT_EQ(beats.schedule.flashes.size(), 4096u);
    for (size_t i = 0; i < 4096; ++i) ASSERT_EQ(seconds.schedule.flashes[i].time, beats.schedule.flashes[i].time) << i;
}

// However many lines ask for them, flash lines and repeated flashes together, one reading
// holds at most max_script_flashes; the line that would pass it is refused.
TEST_F(TempoScript, FlashesAreBoundedPerReading) {
    const std::string cap = std::to_string(max_script_flashes);
    std::string runs, lines;  // each exactly the cap
    for (size_t i = 0; i < max_script_flashes / 4096; ++i) runs += "flashes r1g1b1 1s 1s 4096 100\n";
    for (size_t i = 0; i < max_script_flashes; ++i) lines += "flash r1g1b1 1s 100\n";
    const struct {
        const char* name;
        const std::string& before;
        const char* line;
        const char* token;
    } cases[] = {
        {"a flash after repeated flashes", runs, "flash r1g1b1 2s 100", "2s"},
        {"a flash after flash lines", lines, "flash r1g1b1 2s 100", "2s"},
        {"repeated flashes after flash lines", lines, "flashes r1g1b1 1s 1s 1 100", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(read(shown + c.before).ok) << out;
        const ScriptReading r = read(shown + c.before + c.line + "\n");
        EXPECT_FALSE(r.ok);
        const int n = int(std::count(c.before.begin(), c.before.end(), '\n')) + 2;
        EXPECT_EQ(out, "ERROR: " + at(n) + c.token + ": more than " + cap +
                           " flashes in one reading (flash lines and repeated flashes together)\n");
        EXPECT_EQ(r.schedule.flashes.size(), max_script_flashes);
    }
}

// A strength scales the flash's weight; at full strength the weight is the flash line's own.
TEST_F(TempoScript, StrengthScalesTheFlash) {
    const struct {
        int weight;
        uint8_t strength;
        int scaled;
    } cases[] = {{255, 255, 255}, {200, 255, 200}, {255, 128, 128}, {100, 128, 50}, {255, 0, 0}, {0, 77, 0}};
    for (const auto& c : cases) EXPECT_EQ(scaled_flash_weight(c.weight, c.strength), c.scaled);

    // One frame at the peaks: a flash line's white replaces black, a half-strength one greys it.
    const ScriptReading r = read("inst glow 0 10s\nflash r1g1b1 1000 400\nflashes r1g1b1 2000 1 1 400 0.5\n");
    ASSERT_TRUE(r.ok) << out;
    play_schedule(r.schedule, SlideCache{});
    std::fill(tf::screen.begin(), tf::screen.end(), 0u);
    draw_flashes(tf::screen.data(), 1000);
    EXPECT_EQ(pixel(5, 5), 0xFFFEFEFEu);
    std::fill(tf::screen.begin(), tf::screen.end(), 0u);
    draw_flashes(tf::screen.data(), 2000);
    EXPECT_EQ(pixel(5, 5), 0xFF7F7F7Fu);  // weight 128 of white over black
}

// What comes when the demo is over is kept but never seen: one warning per line, in script
// order, after the lines' own messages. A tframe carried out of an included file is the
// classic slip.
TEST_F(TempoScript, WhatComesAfterTheEndIsNamed) {
    const std::string over = " when the demo is over (it ends at 10000 ms)";
    zt::write_file(dir + "/part.dsc", "tframe 20s\n");
    const struct {
        std::string text;  // <n> in out: the place of line n
        std::string out;
    } cases[] = {
        {"inst tunnel 0 10s\nflash r1g1b1 12s 400", "WARNING: <2>12s: the flash begins at 11800 ms," + over},
        {"inst tunnel 0 10s\ninclude " + dir + "/part.dsc\nflash r1g1b1 0 400",
         "WARNING: <3>0: the flash begins at 19800 ms," + over},
        {"inst tunnel 0 10s\nflash r1g1b1 10100 400", ""},  // begins at 9900: its rising half shows
        {"inst tunnel 0 10s\nflash r1g1b1 10200 400",  // weight 0 at the last frame
         "WARNING: <2>10200: the flash begins at 10000 ms," + over},
        {"inst tunnel 0 10s\nflashes r1g1b1 8s 1s 4 200",
         "WARNING: <2>8s: 1 of the 4 flashes begin" + over + ", the first of them at 10900 ms"},
        {"inst tunnel 0 10s\nslide x.ppm 10s 11s 0 0 0 0 0", "WARNING: <2>10s: the slide begins at 10000 ms," + over},
        {"inst tunnel 0 10s\nslide x.ppm 9s 11s 0 0 0 0 0", ""},
        {"inst tunnel 0 10s\nparam tunnel 10s 1", ""},  // the last frame, at 10000 ms, still reads it
        {"inst tunnel 0 10s\nparam tunnel 10001 1", "WARNING: <2>10001: the parameter key at 10001 ms comes" + over},
        {"inst radial 0 10s\nkey radial.size 0 0\nkey radial.size 10s 1", ""},
        {"inst radial 0 10s\nkey radial.size 10001 1", "WARNING: <2>10001: the key at 10001 ms comes" + over},
        // Written before the instance that ends the demo, and in an included file's base.
        {"key radial.hue 12s 1\ninst radial 0 10s", "WARNING: <1>12s: the key at 12000 ms comes" + over},
        {"inst radial 0 10s\ninclude " + dir + "/part.dsc\nkey radial.size 0 1",
         "WARNING: <3>0: the key at 20000 ms comes" + over},
        // Bar 6 of a four-bar demo, and the second beat after its end; in script order.
        {"bpm 125\nflash r1g1b1 5:2 100\ninst tunnel 0 5:1\nparam tunnel 6:1 1",
         "WARNING: <2>5:2: the flash begins at 8110 ms, when the demo is over (it ends at 7680 ms)\n"
         "WARNING: <4>6:1: the parameter key at 9600 ms comes when the demo is over (it ends at 7680 ms)"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(read(c.text + "\n").ok) << c.text;
        EXPECT_EQ(out, numbered(c.out)) << c.text;
    }
}

// The composition draws the first two active instances in part order, then script order; a
// third is cut. The warning names it at the first moment it is not drawn, and the frame at
// that moment indeed runs the two named.
TEST_F(TempoScript, AThirdInstanceIsNamed) {
    const std::string note = " are drawn there (at most two instances at once)";
    const struct {
        const char* lines;
        std::string out;
        uint32_t t;         // a moment to compose
        std::vector<int> run;  // the parts run then, in part order
    } cases[] = {
        {"inst tunnel 0 10s\ninst radial 2s 8s\ninst glow 4s 6s",
         "WARNING: <3>glow: the instance is not drawn from 4000 ms: tunnel and radial" + note, 4000, {0, 1}},
        // Started first, still cut: part order decides, not the time an instance began.
        {"inst glow 0 10s\ninst radial 2s 8s\ninst tunnel 4s 6s",
         "WARNING: <1>glow: the instance is not drawn from 4000 ms: tunnel and radial" + note, 4000, {0, 1}},
        // Two of one part come before a later part: radial gives way to the second tunnel.
        {"inst tunnel 0 10s\ninst radial 0 10s\ninst tunnel 5s 6s\ninst glow 1s 9s",
         "WARNING: <4>glow: the instance is not drawn from 1000 ms: tunnel and radial" + note +
             "\nWARNING: <2>radial: the instance is not drawn from 5000 ms: tunnel and tunnel" + note,
         5500, {0, 0}},
        // Back to back is no overlap, and neither is an instance that never runs.
        {"inst tunnel 0 4s\ninst radial 0 10s\ninst glow 4s 10s\ninst tunnel 6s 6s", "", 5000, {1, 2}},
    };
    for (const auto& c : cases) {
        const ScriptReading r = read(std::string(c.lines) + "\n");
        ASSERT_TRUE(r.ok) << c.lines;
        EXPECT_EQ(out, numbered(c.out)) << c.lines;
        play_schedule(r.schedule, SlideCache{});
        tf::calls.clear();
        tf::draw(c.t);
        std::vector<int> run;  // in part order (a crossfade runs the one that began first first)
        for (const tf::Call& call : tf::calls) run.push_back(call.part);
        std::sort(run.begin(), run.end());
        EXPECT_EQ(run, c.run) << c.lines;
    }
}

// Bar lines: each tempo's bars up to the next tempo's start; of two set at one time the later rules.
TEST(Tempo, BarStarts) {
    const std::vector<TempoMark> marks = {{5000, 60, 4}, {0, 120, 4}, {5000, 120, 3}};
    EXPECT_EQ(bar_starts(marks, 0, 12000, 100), (std::vector<uint32_t>{0, 2000, 4000, 5000, 6500, 8000, 9500, 11000}));
    EXPECT_EQ(bar_starts(marks, 3000, 7000, 100), (std::vector<uint32_t>{4000, 5000, 6500}));
    EXPECT_EQ(bar_starts(marks, 0, 12000, 2), (std::vector<uint32_t>{0, 2000}));
    EXPECT_EQ(bar_starts({{0, 128, 4}}, 0, 6000, 100), (std::vector<uint32_t>{0, 1875, 3750, 5625}));
    EXPECT_TRUE(bar_starts({}, 0, 6000, 100).empty());
}

// README's example in bars and beats (the second code block of its script section) reads as
// written there, without a message.
TEST(ReadmeBarsExample, ReadsWithoutAMessage) {
    std::ifstream readme(std::string(ZOLM_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme) << "README.md not found";
    std::string line, example;
    bool in_section = false, in_code = false;
    int blocks = 0;
    while (std::getline(readme, line)) {
        if (line.rfind("## ", 0) == 0) in_section = line == "## Writing a demo script";
        const bool code = in_section && line.rfind("    ", 0) == 0;
        if (code && !in_code) ++blocks;
        in_code = code;
        if (code && blocks == 2) example += line.substr(4) + "\n";
    }
    ASSERT_NE(example.find("bpm "), std::string::npos) << "no example in bars and beats in the script section";
    const std::string file = zt::scratch_dir() + "/readme_bars";
    zt::write_file(file, example);
    const PartNames names{{"slimy", 0}, {"tunnel", 1}, {"radial", 2}, {"amiga", 3}, {"glow", 4}, {"eclipse", 5}};
    const ScriptReading reading = read_demo_script(file, names, [](const Diagnostic& d) { ADD_FAILURE() << console_line(d); });
    EXPECT_TRUE(reading.ok);
    EXPECT_EQ(scheduled_end(reading.schedule), 30720u);
}

}  // namespace
