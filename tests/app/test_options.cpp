// test_options.cpp — the command lines of the player and the live preview: one set of rules,
// each program's own switches and usage, and the times the front ends take.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/frontend/options.h"

namespace {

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
    const std::string times = "in ms (1500) or seconds (1.5s)\n";
    const struct {
        std::vector<const char*> args;
        ArgsOutcome outcome;
        std::string err;
        bool fullscreen = false, music = true;
        ScalePolicy scale = ScalePolicy::sharp;
        std::string script = "demoscript";
        std::optional<uint32_t> at = std::nullopt;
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
        EXPECT_EQ(p.options.at, c.at) << label;
        EXPECT_EQ(p.options.keys.size(), c.keys) << label;
    }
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
    for (const char* word : {"-w ", "-f ", "-m ", "--scale sharp|integer|native", "--at <time>", "1.5s", "--help",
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
    for (const auto& c : cases) EXPECT_EQ(parse_time(c.text), c.ms) << '"' << c.text << '"';
}

TEST(Help, EveryProgramTakesBothSpellings) {
    for (const char* arg : {"--help", "-help"}) EXPECT_TRUE(is_help_switch(arg)) << arg;
    for (const char* arg : {"-h", "help", "--help=1", "--HELP", ""}) EXPECT_FALSE(is_help_switch(arg)) << arg;
    char* argv[] = {const_cast<char*>("zolm-render"), const_cast<char*>("video"), const_cast<char*>("-help")};
    EXPECT_TRUE(asks_for_help(3, argv));
    EXPECT_FALSE(asks_for_help(2, argv));
}

}  // namespace
