// test_options.cpp — the command lines of the player and the live preview: one set of rules,
// each program's own switches and usage, and the times the front ends take.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/frontend/options.h"
#include "demo/demoscript.h"
#include "tests/support/test_support.h"

namespace {

// The demo ms of a time option under marks; nothing when it does not resolve.
std::optional<uint32_t> resolved(const OptionTime& time, const std::vector<TempoMark>& marks) {
    std::string why;
    return resolve_option_time(time, marks, why);
}

struct Parsed {
    ArgsOutcome outcome;
    Options options;
    std::string out, err;
};

Parsed parse(const std::vector<const char*>& args, const CommandLine& program = player_command_line) {
    std::vector<char*> argv{const_cast<char*>("program")};
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    Parsed p{};
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    p.outcome = parse_options(program, int(argv.size()), argv.data(), p.options);
    p.err = ::testing::internal::GetCapturedStderr();
    p.out = ::testing::internal::GetCapturedStdout();
    return p;
}

TEST(CommandLine, Switches) {
    const std::string hint = player_command_line.usage_hint;
    const struct {
        std::vector<const char*> args;
        ArgsOutcome outcome;
        bool fullscreen, music;
        std::string err;
    } cases[] = {
        {{}, ArgsOutcome::run, true, true, ""},
        {{"-w", "-f"}, ArgsOutcome::run, true, true, ""},
        {{"-f", "-w"}, ArgsOutcome::run, false, true, ""},
        {{"-m"}, ArgsOutcome::run, true, false, ""},
        {{"-m", "-w", "-m"}, ArgsOutcome::run, false, true, ""},
        // Only two-character switches count: every other argument is ignored without a word,
        // joined switches and unknown long ones included (so "-wm" is not "-w -m").
        {{"word", "-w", "x.ppm"}, ArgsOutcome::run, false, true, ""},
        {{"-wm"}, ArgsOutcome::run, true, true, ""},
        {{"-w", "-fw"}, ArgsOutcome::run, false, true, ""},
        {{"--x", "-m"}, ArgsOutcome::run, true, false, ""},
        {{"-"}, ArgsOutcome::run, true, true, ""},
        {{"-wexox", "--scales", "sharp"}, ArgsOutcome::run, true, true, ""},
        {{"--at", "5s", "--keys=escape"}, ArgsOutcome::run, true, true, ""},  // the live preview's switches
        {{"-w", "-x", "-m"}, ArgsOutcome::refused, true, true, "unrecognized argument: -x\n" + hint},
        {{"--x", "-W"}, ArgsOutcome::refused, true, true, "unrecognized argument: -W\n" + hint},
        // The first decisive argument wins; nothing before it is applied.
        {{"-x", "--help"}, ArgsOutcome::refused, true, true, "unrecognized argument: -x\n" + hint},
        // (Here there is no data/secret.ppm: reading it would add the reader's message.)
        {{"-wexo", "-x"}, ArgsOutcome::refused, true, true, "unrecognized argument: -x\n" + hint},
        {{"-w", "--help", "-x"}, ArgsOutcome::help_shown, true, true, ""},
        {{"-fw", "-help"}, ArgsOutcome::help_shown, true, true, ""},
    };
    for (const auto& c : cases) {
        std::string label = "(none)";
        for (const char* a : c.args) label += std::string(" ") + a;
        const Parsed p = parse(c.args);
        EXPECT_EQ(p.outcome, c.outcome) << label;
        EXPECT_EQ(p.err, c.err) << label;
        EXPECT_EQ(p.out.empty(), c.outcome != ArgsOutcome::help_shown) << label << ": " << p.out;
        EXPECT_EQ(p.options.fullscreen, c.fullscreen) << label;
        EXPECT_EQ(p.options.music, c.music) << label;
    }
    // The hidden switch is only noted here: the program reads the picture once every argument
    // has passed.
    EXPECT_TRUE(parse({"-w", "-wexo"}).options.secret_bar);
    EXPECT_FALSE(parse({"-w"}).options.secret_bar);
}

TEST(CommandLine, ScalePolicy) {
    const std::string hint = player_command_line.usage_hint;
    const struct {
        std::vector<const char*> args;
        ArgsOutcome outcome;
        ScalePolicy scale;
        bool fullscreen;
        std::string err;
    } cases[] = {
        {{}, ArgsOutcome::run, ScalePolicy::sharp, true, ""},
        {{"--scale", "integer", "-w"}, ArgsOutcome::run, ScalePolicy::integer, false, ""},
        {{"--scale=native"}, ArgsOutcome::run, ScalePolicy::native, true, ""},
        {{"--scale", "native", "--scale", "sharp"}, ArgsOutcome::run, ScalePolicy::sharp, true, ""},
        // The policy is the argument after the switch, even one that looks like a switch.
        {{"--scale", "-w"}, ArgsOutcome::refused, ScalePolicy::sharp, true,
         "--scale -w: the policy is sharp, integer or native\n" + hint},
        {{"-w", "--scale"}, ArgsOutcome::refused, ScalePolicy::sharp, true,
         "--scale needs a policy: sharp, integer or native\n" + hint},
        {{"--scale=", "-w"}, ArgsOutcome::refused, ScalePolicy::sharp, true,
         "--scale : the policy is sharp, integer or native\n" + hint},
        {{"--scale", "smooth"}, ArgsOutcome::refused, ScalePolicy::sharp, true,
         "--scale smooth: the policy is sharp, integer or native\n" + hint},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const char* a : c.args) label += std::string(a) + " ";
        const Parsed p = parse(c.args);
        EXPECT_EQ(p.outcome, c.outcome) << label;
        EXPECT_EQ(p.err, c.err) << label;
        EXPECT_EQ(p.options.scale, c.scale) << label;
        EXPECT_EQ(p.options.fullscreen, c.fullscreen) << label;
    }
}

// --help prints the usage on standard output; -h (a two-character switch that stays unknown)
// gets the same after its refusal, on standard error.
TEST(CommandLine, UsageNamesEverySwitchAndKey) {
    const Parsed help = parse({"--help"});
    EXPECT_EQ(help.err, "");
    for (const char* word : {"usage: zolm", "-f ", "-w ", "-m ", "--scale sharp|integer|native", "--help", "Escape",
                             "Space", "F11", "Alt+Enter"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    EXPECT_EQ(help.out.find("wexo"), std::string::npos) << "the hidden switch stays hidden";

    const Parsed h = parse({"-h"});
    EXPECT_EQ(h.outcome, ArgsOutcome::refused);
    EXPECT_EQ(h.out, "");
    EXPECT_EQ(h.err, "unrecognized argument: -h\n" + help.out);
}

// The live preview reads the player's switches as the player does, each refusal followed by
// its own usage line; beyond them it takes a script, a start time and the tests' keys.
TEST(CommandLine, LivePreviewSharesTheRules) {
    const std::string hint = live_command_line.usage_hint;
    const std::string times = std::string(time_forms) + "\n";
    const struct {
        std::vector<const char*> args;
        ArgsOutcome outcome;
        std::string err;
        bool fullscreen = false, music = true;
        ScalePolicy scale = ScalePolicy::sharp;
        std::string script = "demoscript";
        std::optional<uint32_t> at = std::nullopt;  // at 125 BPM from 0
        size_t keys = 0;
    } cases[] = {
        {{}, ArgsOutcome::run, ""},  // a window by default, unlike the player
        {{"-w", "-f"}, ArgsOutcome::run, "", true},
        {{"-f", "-w"}, ArgsOutcome::run, "", false},
        {{"cut", "-m"}, ArgsOutcome::run, "", false, false, ScalePolicy::sharp, "cut"},
        {{"-m", "-m", "--scale", "integer"}, ArgsOutcome::run, "", false, true, ScalePolicy::integer},
        {{"--scale=native", "cut"}, ArgsOutcome::run, "", false, true, ScalePolicy::native, "cut"},
        {{"--at", "1500"}, ArgsOutcome::run, "", false, true, ScalePolicy::sharp, "demoscript", 1500},
        {{"cut", "--at=1.5s"}, ArgsOutcome::run, "", false, true, ScalePolicy::sharp, "cut", 1500},
        {{"--at", "90s", "--at", "0"}, ArgsOutcome::run, "", false, true, ScalePolicy::sharp, "demoscript", 0},
        // Bars and beats pass on their form; the script's tempo resolves them.
        {{"--at", "17:3"}, ArgsOutcome::run, "", false, true, ScalePolicy::sharp, "demoscript", 31680},
        {{"--at=12b", "cut"}, ArgsOutcome::run, "", false, true, ScalePolicy::sharp, "cut", 5760},
        {{"--at", "0:1"}, ArgsOutcome::refused, "--at 0:1: the time is " + times + hint},
        {{"--at", "-2b"}, ArgsOutcome::refused, "--at -2b: the time is " + times + hint},
        {{"--keys=space,s,escape"}, ArgsOutcome::run, "", false, true, ScalePolicy::sharp, "demoscript", {}, 3},
        {{"--scale"}, ArgsOutcome::refused, "--scale needs a policy: sharp, integer or native\n" + hint},
        {{"--scale", "smooth"}, ArgsOutcome::refused, "--scale smooth: the policy is sharp, integer or native\n" + hint},
        {{"cut", "--at"}, ArgsOutcome::refused, "--at needs a time, " + times + hint},
        // Like --scale, --at takes the next argument even when it looks like a switch.
        {{"--at", "-m"}, ArgsOutcome::refused, "--at -m: the time is " + times + hint},
        {{"--at=1.5"}, ArgsOutcome::refused, "--at 1.5: the time is " + times + hint},
        {{"-x"}, ArgsOutcome::refused, "unrecognized argument: -x\n" + hint},
        // Unlike the player, the preview refuses every unknown switch: a mistyped one would
        // otherwise be taken for nothing, or its value for the script.
        {{"-wm"}, ArgsOutcome::refused, "unrecognized argument: -wm\n" + hint},
        {{"--x", "cut"}, ArgsOutcome::refused, "unrecognized argument: --x\n" + hint},
        {{"-wexo"}, ArgsOutcome::refused, "unrecognized argument: -wexo\n" + hint},
        {{"-h"}, ArgsOutcome::refused, std::string("unrecognized argument: -h\n") + live_command_line.usage},
        // A second word was once taken over the first without a word.
        {{"cut", "-w", "demoscript"}, ArgsOutcome::refused, "two scripts: cut and demoscript (one is played)\n" + hint},
        {{"-x", "--help"}, ArgsOutcome::refused, "unrecognized argument: -x\n" + hint},
        {{"cut", "--help", "-x"}, ArgsOutcome::help_shown, ""},
        {{"-help"}, ArgsOutcome::help_shown, ""},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const char* a : c.args) label += std::string(a) + " ";
        const Parsed p = parse(c.args, live_command_line);
        EXPECT_EQ(p.outcome, c.outcome) << label;
        EXPECT_EQ(p.err, c.err) << label;
        EXPECT_EQ(p.out, c.outcome == ArgsOutcome::help_shown ? live_command_line.usage : "") << label;
        if (c.outcome != ArgsOutcome::run) continue;
        EXPECT_EQ(p.options.fullscreen, c.fullscreen) << label;
        EXPECT_EQ(p.options.music, c.music) << label;
        EXPECT_EQ(p.options.scale, c.scale) << label;
        EXPECT_EQ(p.options.script, c.script) << label;
        EXPECT_EQ(p.options.at ? resolved(*p.options.at, {TempoMark{0, 125, 4}}) : std::nullopt, c.at) << label;
        EXPECT_EQ(p.options.keys.size(), c.keys) << label;
    }
}

// "--sync" takes its address only after "=", so a following word is still the script.
TEST(CommandLine, LivePreviewSyncSwitches) {
    const std::string hint = live_command_line.usage_hint;
    const std::string address = ": the editor's address is [host][:port], such as localhost:1338 or :1339\n";
    const std::string rows = ": the rows per beat are a whole number from 1 to 256\n";
    const struct {
        std::vector<const char*> args;
        std::string err;
        bool sync = false;
        std::string host = "localhost";
        uint16_t port = 1338;
        uint32_t rows_per_beat = 8;
        std::string script = "demoscript";
    } cases[] = {
        {{}, ""},
        {{"--sync", "cut"}, "", true, "localhost", 1338, 8, "cut"},
        {{"--sync=editor.lan"}, "", true, "editor.lan"},
        {{"--sync=:1339", "--rows-per-beat", "4"}, "", true, "localhost", 1339, 4},
        {{"--sync=10.0.0.2:65535", "--rows-per-beat=256"}, "", true, "10.0.0.2", 65535, 256},
        {{"--sync=host:"}, "--sync host:" + address + hint},
        {{"--sync=:0"}, "--sync :0" + address + hint},
        {{"--sync=:65536"}, "--sync :65536" + address + hint},
        {{"--sync=:13x8"}, "--sync :13x8" + address + hint},
        {{"--rows-per-beat"}, "--rows-per-beat needs a number: a whole number of rows from 1 to 256\n" + hint},
        {{"--rows-per-beat", "0"}, "--rows-per-beat 0" + rows + hint},
        {{"--rows-per-beat=257"}, "--rows-per-beat 257" + rows + hint},
        {{"--rows-per-beat", "-4"}, "--rows-per-beat -4" + rows + hint},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const char* a : c.args) label += std::string(a) + " ";
        const Parsed p = parse(c.args, live_command_line);
        EXPECT_EQ(p.outcome, c.err.empty() ? ArgsOutcome::run : ArgsOutcome::refused) << label;
        EXPECT_EQ(p.err, c.err) << label;
        if (!c.err.empty()) continue;
        EXPECT_EQ(p.options.sync, c.sync) << label;
        EXPECT_EQ(p.options.sync_host, c.host) << label;
        EXPECT_EQ(p.options.sync_port, c.port) << label;
        EXPECT_EQ(p.options.rows_per_beat, c.rows_per_beat) << label;
        EXPECT_EQ(p.options.script, c.script) << label;
    }
    // The player has no editor: it passes over the switch as over any long one.
    EXPECT_FALSE(parse({"--sync"}).options.sync);
}

// The one-line usage (the usage's first line, and the line after a refusal) names every switch
// a program takes but the hidden ones.
TEST(CommandLine, UsageLinesNameEverySwitch) {
    const struct {
        const CommandLine& program;
        std::vector<const char*> switches;
    } cases[] = {
        {player_command_line, {"-f", "-w", "-m", "--scale sharp|integer|native"}},
        {live_command_line, {"[script]", "-f", "-w", "-m", "--scale sharp|integer|native", "--at <time>"}},
    };
    for (const auto& c : cases) {
        const std::string usage = c.program.usage;
        const std::string first_line = usage.substr(0, usage.find('\n'));
        for (const char* s : c.switches) {
            EXPECT_NE(first_line.find(s), std::string::npos) << first_line << ": " << s;
            EXPECT_NE(std::string(c.program.usage_hint).find(s), std::string::npos) << c.program.usage_hint << ": " << s;
        }
    }
}

TEST(CommandLine, LiveUsageNamesEverySwitchAndKey) {
    const std::string usage = live_command_line.usage;
    EXPECT_EQ(usage.rfind("usage: zolm-live [script]", 0), 0u) << usage;
    for (const char* word : {"-w ", "-f ", "-m ", "--scale sharp|integer|native", "--at <time>", "1.5s", "17:3", "12b", "--help",
                             "Space", "Left/Right", "Shift", "Home", "PageUp/PageDown", "L ", "S ", "F1", "F11",
                             "Alt+Enter", "Escape"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    EXPECT_EQ(usage.find("--keys"), std::string::npos) << "the tests' switch stays hidden";
}

// Times as a script writes them: whole milliseconds, or seconds with a trailing s.
TEST(Times, MillisecondsOrSeconds) {
    const struct {
        const char* text;
        std::optional<uint32_t> ms;
    } cases[] = {
        {"0", 0u},
        {"1500", 1500u},
        {"0007", 7u},
        {"1.5s", 1500u},
        {"90s", 90000u},
        {"0.001s", 1u},
        {"12.34s", 12340u},
        {"4294967295", 4294967295u},
        {"4294967.295s", 4294967295u},
        {"4294967296", std::nullopt},
        {"4294967.296s", std::nullopt},
        {"99999999999", std::nullopt},
        {"1.5", std::nullopt},  // milliseconds are whole
        {"1.2345s", std::nullopt},  // finer than a millisecond
        {"1.s", std::nullopt},
        {".5s", std::nullopt},
        {"s", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1500ms", std::nullopt},
        {"12x", std::nullopt},
        {" 1", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_time(c.text), c.ms) << '"' << c.text << '"';
        // An option takes the same, and a tempo does not change them.
        const std::optional<OptionTime> option = read_option_time(c.text);
        EXPECT_EQ(option ? resolved(*option, {TempoMark{0, 125, 4}}) : std::nullopt, c.ms) << '"' << c.text << '"';
    }
}

// Bars and beats as an option writes them: their form is checked at once, their time under the
// script's tempo marks, counted where the status line counts them.
TEST(Times, BarsAndBeatsUnderTheScriptsTempo) {
    const std::vector<TempoMark> none, at125{{0, 125, 4}}, waltz{{0, 90, 3}}, later{{10000, 125, 4}},
        change{{0, 125, 4}, {7680, 90, 3}},         // 90 BPM in 3/4 from bar 5 at 125 BPM
        same_time{{0, 125, 4}, {0, 90, 3}},          // the last set rules
        near_end{{4294967000u, 125, 4}};
    const std::string no_tempo =
        "bars and beats need the script to set a tempo (a bpm line); without one the time is in ms (1500) or seconds (1.5s)";
    const struct {
        const char* text;
        const std::vector<TempoMark>& marks;
        std::optional<uint32_t> ms;
        std::string why;  // when it does not resolve
    } cases[] = {
        {"1:1", at125, 0u, ""},
        {"17:3", at125, 31680u, ""},  // 16 bars and 2 beats of 480 ms
        {"17:3.5", at125, 31920u, ""},
        {"1:4.99", at125, 1915u, ""},
        {"000017:03", at125, 31680u, ""},
        {"12b", at125, 5760u, ""},
        {"0.5b", at125, 240u, ""},
        {"0b", at125, 0u, ""},
        {"2:1", waltz, 2000u, ""},  // a bar of 3 beats of 666.67 ms
        {"1:2", waltz, 667u, ""},   // rounded to the nearest ms
        {"1:3.5", waltz, 1667u, ""},
        {"3b", waltz, 2000u, ""},
        {"1:1", later, 10000u, ""},  // bar 1 is where the tempo was set
        {"2:1", later, 11920u, ""},
        {"4:4", change, 7200u, ""},   // under the first tempo, before the change
        {"5:1", change, 15680u, ""},  // 7680 ms is bar 1 of the second: its bar 5 comes first
        {"1:2", change, 480u, ""},
        {"2:1", same_time, 2000u, ""},
        {"1:5", at125, std::nullopt, "past the last beat of a bar of 4 beats"},
        {"1:4", waltz, std::nullopt, "past the last beat of a bar of 3 beats"},
        {"999999999:1", at125, std::nullopt, "lies beyond 4294967295 ms"},
        {"99999999999b", at125, std::nullopt, "lies beyond 4294967295 ms"},
        {"2:1", near_end, std::nullopt, "lies beyond 4294967295 ms"},
        {"17:3", none, std::nullopt, no_tempo},
        {"12b", none, std::nullopt, no_tempo},
    };
    for (const auto& c : cases) {
        const std::optional<OptionTime> time = read_option_time(c.text);
        ASSERT_TRUE(time.has_value()) << c.text;
        EXPECT_EQ(time->text, c.text);
        std::string why;
        EXPECT_EQ(resolve_option_time(*time, c.marks, why), c.ms) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }
    // Not a time in any form: refused before any script is read.
    for (const char* text : {"0:1", "1:0", "1:0.5", "1:", ":1", "1:x", "1:2:3", "a:1", "1:+2", "1:1e1", "1: 2",
                             "1234567890:1", "-2b", "+2b", "b", ".b", "1e2b", "2bb", "2 b", "1.2.3b", "2B"})
        EXPECT_FALSE(read_option_time(text).has_value()) << text;
}

// An option's bar or beat is the time the script reader gives the same token read right after
// the script's bpm line: the two must never drift apart.
TEST(Times, BarsAndBeatsResolveAsTheScriptReaderReadsThem) {
    const std::string dir = zt::scratch_dir();
    for (const char* base : {"", "tframe 5000\n"}) {
        for (const char* bpm : {"bpm 125", "bpm 90 3", "bpm 133.7 7", "bpm 0.5 5"}) {
            for (const char* token : {"1:1", "17:3", "17:3.5", "3:2.25", "1:1.001", "12b", "0.5b", "2.75b", "1000b"}) {
                const std::string label = std::string(base) + bpm + " " + token;
                zt::write_file(dir + "/script", std::string(base) + bpm + "\nflash r0g0b0 " + token + " 1\n");
                const ScriptReading reading = read_demo_script(dir + "/script", {}, {});
                ASSERT_EQ(reading.schedule.flashes.size(), 1u) << label;
                const std::optional<OptionTime> time = read_option_time(token);
                ASSERT_TRUE(time.has_value()) << label;
                EXPECT_EQ(resolved(*time, reading.schedule.tempo), reading.schedule.flashes[0].time) << label;
            }
        }
    }
}

TEST(Help, EveryProgramTakesBothSpellings) {
    for (const char* arg : {"--help", "-help"}) EXPECT_TRUE(is_help_switch(arg)) << arg;
    for (const char* arg : {"-h", "help", "--help=1", "--HELP", ""}) EXPECT_FALSE(is_help_switch(arg)) << arg;
    char* argv[] = {const_cast<char*>("zolm-render"), const_cast<char*>("video"), const_cast<char*>("-help")};
    EXPECT_TRUE(asks_for_help(3, argv));
    EXPECT_FALSE(asks_for_help(2, argv));
}

}  // namespace
