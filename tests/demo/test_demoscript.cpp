// test_demoscript.cpp — the script reader: lexing, every command, messages, times, colours, includes.
#include <sys/stat.h>  // mkfifo

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/demo/timeline_fixture.h"
#include "tests/support/test_support.h"

namespace {

struct Result {
    bool ok;
    std::string out;  // what a console shows on standard output
    ScriptReading reading;
};

// Reads file as start-up does: its schedule is appended to the one in force and its messages
// are printed.
Result read(const std::string& file) {
    ::testing::internal::CaptureStdout();
    ScriptReading reading = read_demo_script(file, registered_names(), print_diagnostic);
    const std::string out = ::testing::internal::GetCapturedStdout();
    append_to_schedule(reading.schedule);
    return Result{reading.ok, out, std::move(reading)};
}

class ScriptTest : public tf::TimelineTest {
protected:
    void SetUp() override {
        TimelineTest::SetUp();
        dir = zt::scratch_dir();
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Writes name with the given text and reads it as a script.
    Result run(const std::string& text, const std::string& name = "demoscript") {
        zt::write_file(path(name), text);
        return read(path(name));
    }
    static const PartSchedule& part(int i) { return current_schedule().parts[size_t(i)]; }
    // "WARNING: <path>: ..." for a whole reading that schedules no instance.
    std::string nothing_shown(const std::string& name = "demoscript") const {
        return "WARNING: " + path(name) +
               ": no instance is scheduled (no inst line naming a part), so the demo ends at once\n";
    }
    // What a token of line n of "demoscript" that reads with warning prints ("" for none): the
    // warning with its place, or, for a token that is no time or colour at all, the warning
    // followed by the place and the line.
    std::string warned(int n, const std::string& line, const std::string& token, const std::string& warning) const {
        if (warning.empty()) return "";
        const std::string place = path("demoscript") + ":" + std::to_string(n) + ": ";
        if (warning.rfind("not a time", 0) == 0 || warning.rfind("not a colour", 0) == 0)
            return "WARNING: " + token + ": " + warning + "\n" + place + line + "\n";
        return "WARNING: " + place + token + ": " + warning + "\n";
    }
    std::string dir;
};

// Added to cases that are about other lines, so that the script shows something until the
// last ms there is (nothing else comes after the demo's end).
const std::string shown = "inst glow 0 4294967295\n";

TEST_F(ScriptTest, CommandsScheduleWithTimeBase) {
    const Result r = run(
        "inst tunnel 0 10s\n"
        "inst tunnel 2500 12.5s local\n"
        "param radial 1500ms 3\n"
        "tframe 60s\n"
        "inst radial 0 5s\n"
        "flash r1g1b1 2s 500\n"
        "tframe 10s\n"
        "tframe 5s\n"
        "param glow 0 -12abc\n");
    ASSERT_TRUE(r.ok) << r.out;
    const std::string p = path("demoscript");
    EXPECT_EQ(r.out, "WARNING: " + p + ":3: 1500ms: not a number of seconds, read as 1500000 ms\n" +
                         "WARNING: " + p + ":9: -12abc: not a whole number, read as -12\n" +
                         // the slip is caught twice: the key lies beyond the last instance
                         "WARNING: " + p + ":3: 1500ms: the parameter key at 1500000 ms comes when the demo is over "
                         "(it ends at 65000 ms)\n");
    EXPECT_EQ(part(0).inst_start, (std::vector<uint32_t>{0, 2500}));
    EXPECT_EQ(part(0).inst_end, (std::vector<uint32_t>{10000, 12500}));
    EXPECT_EQ(part(0).inst_local, (std::vector<bool>{false, true}));
    EXPECT_EQ(part(1).param_time, (std::vector<uint32_t>{1500000}));  // "ms" ends in s: seconds
    EXPECT_EQ(part(1).param_value, (std::vector<int32_t>{3}));
    EXPECT_EQ(part(1).inst_start, (std::vector<uint32_t>{60000}));
    EXPECT_EQ(part(1).inst_end, (std::vector<uint32_t>{65000}));
    EXPECT_EQ(part(2).param_time, (std::vector<uint32_t>{5000}));  // tframe replaces, not adds
    EXPECT_EQ(part(2).param_value, (std::vector<int32_t>{-12}));
    EXPECT_EQ(r.reading.time_frame, 5000u);
    // The flash is centred on 62000 and lasts 500 ms (duration not relative).
    EXPECT_EQ(flash_weight(62000, 500, 62000), 255);
    std::fill(tf::screen.begin(), tf::screen.end(), 0u);
    draw_flashes(tf::screen.data(), 62000);
    EXPECT_EQ(pixel(0, 0), 0xFFFEFEFEu);
    std::fill(tf::screen.begin(), tf::screen.end(), 0u);
    draw_flashes(tf::screen.data(), 62250);
    EXPECT_EQ(pixel(0, 0), 0u);
}

TEST_F(ScriptTest, SlideCommandSchedulesASlide) {
    const Result r = run("tframe 1000\nslide " + path("nope.ppm") + " 1s 2s 300 1 2 3 4\n");
    ASSERT_TRUE(r.ok) << r.out;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(load_slides(print_diagnostic));
    const std::string out = ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "Failed loading image: " + path("nope.ppm") + "\n" + path("demoscript") + ":2: slide " +
                       path("nope.ppm") + " 1s 2s 300 1 2 3 4\n");
}

TEST_F(ScriptTest, LineMessages) {
    const struct {
        const char* line;
        bool ok;
        const char* out;
    } cases[] = {
        {"inst tunnel 0", false, "ERROR: inst command does not take 2 arguments\n"},
        {"param tunnel 0", false, "ERROR: param command does not take 2 arguments\n"},
        {"param tunnel 0 1 2", false, "ERROR: param command does not take 4 arguments\n"},
        {"flash r1g1b1 0", false, "ERROR: flash command does not take 2 arguments\n"},
        {"slide a 0 0 0 0 0 0", false, "ERROR: slide command does not take 7 arguments\n"},
        {"tframe", false, "ERROR: tframe command does not take 0 arguments\n"},
        {"tframe 1 2", false, "ERROR: tframe command does not take 2 arguments\n"},
        {"include", false, "ERROR: include c command does not take 0 arguments\n"},
        {"include my intro.dsc", false,
         "ERROR: include c command does not take 2 arguments\n"
         "a file name cannot contain blanks or tabs: rename the file\n"},
        {"Inst tunnel 0 10", true, "WARNING: ignoring unknown command Inst\n"},
        {"inst tunnel 0 10 extra", true, "WARNING: extra: ignoring unexpected token\n"},
        {"inst tunnel 0 10 # note", true,
         "WARNING: #: ignoring unexpected token\nWARNING: note: ignoring unexpected token\n"
         "a # after a command does not begin a comment: put comments on lines of their own\n"},
        {"param tunnel 0 1 # note", false,
         "ERROR: param command does not take 5 arguments\n"
         "a # after a command does not begin a comment: put comments on lines of their own\n"},
        {"inst tunnel 0 10 local more", true, "WARNING: more: ignoring unexpected token\n"},
        {"flash #ffa040 0", false, "ERROR: flash command does not take 2 arguments\n"},  // a colour, no comment
        {"inst nosuch 0 10", true, "WARNING: nosuch: unknown part\n"},
        {"param nosuch 0 1", true, "WARNING: nosuch: unknown part\n"},
        {"   # a comment", true, ""},
        {"", true, ""},
    };
    // Those messages do not say where: the file, line number and line follow them.
    for (const auto& c : cases) {
        const Result r = run(std::string(c.line) + "\n" + shown);
        const std::string place = *c.out ? path("demoscript") + ":1: " + c.line + "\n" : "";
        EXPECT_EQ(r.ok, c.ok) << c.line;
        EXPECT_EQ(r.out, c.out + place) << c.line;
    }
    // None of the accepted lines gave the first part anything beyond its own instances.
    for (uint32_t start : part(0).inst_start) EXPECT_EQ(start, 0u);
    EXPECT_TRUE(part(0).param_time.empty());
}

TEST_F(ScriptTest, ExtraTokensStillScheduleANonLocalInstance) {
    ASSERT_TRUE(run("inst tunnel 0 10 extra\ninst tunnel 20 30 local\n").ok);
    EXPECT_EQ(part(0).inst_local, (std::vector<bool>{false, true}));
}

TEST_F(ScriptTest, ARejectedLineStopsReading) {
    const Result r = run("inst tunnel 0 10\ninst tunnel 0\ninst tunnel 20 30\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(part(0).inst_start, (std::vector<uint32_t>{0}));
}

TEST_F(ScriptTest, LexicalForms) {
    // CR LF line ends, tabs and byte 255 as separators, an indented comment, no final line end.
    const std::string text =
        "inst\ttunnel 0 10\r\n"
        "  # inst tunnel 1 2\r\n"
        "inst\xFFradial\xFF 5 6 local\r\n"
        "\r\n"
        "inst glow 7 8";
    const Result r = run(text);
    ASSERT_TRUE(r.ok) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(part(0).inst_start, (std::vector<uint32_t>{0}));
    EXPECT_EQ(part(1).inst_start, (std::vector<uint32_t>{5}));
    EXPECT_EQ(part(1).inst_local, (std::vector<bool>{true}));
    EXPECT_EQ(part(2).inst_end, (std::vector<uint32_t>{8}));
}

// Damaged or hostile script files: each is refused with its name and the reason, read as the
// script itself and as an included file, and nothing after it is scheduled.
TEST_F(ScriptTest, UnreadableFilesAreNamedWithTheReason) {
    const std::string long_line(max_script_line_bytes + 1, 'a');
    std::string big;
    while (big.size() <= size_t(max_script_bytes)) big += "# " + std::string(998, 'x') + "\n";
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> make;  // makes the file, returns its path
        std::string why;  // "<path>: <why>" when it cannot be opened
        std::string error;  // or the error inside it, "%f" standing for its path
    } cases[] = {
        {"missing", [](const std::string& p) { return p; }, "No such file or directory", ""},
        {"folder", [](const std::string& p) { return std::filesystem::create_directory(p), p; },
         "is a folder, not a regular file", ""},
        {"FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0600), p; }, "is a FIFO, not a regular file", ""},
        {"device", [](const std::string&) { return std::string("/dev/zero"); }, "is a device, not a regular file", ""},
        {"link to a device",
         [](const std::string& p) { return std::filesystem::create_symlink("/dev/zero", p), p; },
         "is a device, not a regular file", ""},
        {"too big", [&](const std::string& p) { return zt::write_file(p, big), p; },
         "file larger than " + std::to_string(max_script_bytes) + " bytes", ""},
        {"line too long", [&](const std::string& p) { return zt::write_file(p, "inst tunnel 0 1\n" + long_line), p; },
         "", "ERROR: %f:2: line longer than " + std::to_string(max_script_line_bytes) + " bytes\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.make(path("bad" + std::to_string(&c - cases)));
        const Result direct = read(file);
        EXPECT_FALSE(direct.ok);
        const Result included = run("include " + file + "\ninst tunnel 0 10\n", "main");
        EXPECT_FALSE(included.ok);
        if (c.error.empty()) {
            EXPECT_EQ(direct.out, file + ": " + c.why + "\n");
            EXPECT_EQ(included.out, path("main") + ":1: include " + file + ": " + c.why + "\n");
        } else {
            std::string expected = c.error;
            expected.replace(expected.find("%f"), 2, file);
            EXPECT_EQ(direct.out, expected);
            EXPECT_EQ(included.out, expected);
        }
    }
    // Only the first line of the long line's file, read twice, scheduled anything.
    EXPECT_EQ(part(0).inst_start, (std::vector<uint32_t>{0, 0}));
}

TEST_F(ScriptTest, LimitsAreInclusive) {
    // A line of exactly the limit (a comment) and a file of exactly the limit are read.
    std::string file = "#" + std::string(max_script_line_bytes - 1, 'c') + "\n" + shown;
    while (file.size() + 1000 <= size_t(max_script_bytes)) file += "#" + std::string(998, 'x') + "\n";
    file += std::string(size_t(max_script_bytes) - file.size() - 1, '#') + "\n";
    ASSERT_EQ(file.size(), size_t(max_script_bytes));
    const Result r = run(file);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.out, "");
}

// Including the same big file again and again stops at the total, naming the line.
TEST_F(ScriptTest, RepeatedIncludesStopAtTheTotalLimit) {
    std::string big;
    while (big.size() < size_t(max_script_bytes) - 1000) big += "#" + std::string(998, 'x') + "\n";
    zt::write_file(path("big"), big);
    std::string script;
    for (int i = 0; i < 8; ++i) script += "include " + path("big") + "\n";
    const Result r = run(script);
    EXPECT_FALSE(r.ok);
    const std::string head = "ERROR: " + path("big") + ":";
    EXPECT_EQ(r.out.rfind(head, 0), 0u) << r.out;
    EXPECT_NE(r.out.find(": the script and its included files hold more than " +
                         std::to_string(max_script_total_bytes) + " bytes\n"),
              std::string::npos)
        << r.out;
}

TEST_F(ScriptTest, NumbersThatDoNotParseOrFitWarnWithTheirPlace) {
    // Parameter values and slide positions: the value stays what the conversion gives.
    const struct {
        const char* token;
        int32_t value;
        const char* warning;  // empty: none
    } cases[] = {
        {"12", 12, ""},
        {"-2147483648", INT32_MIN, ""},
        {"-12abc", -12, "not a whole number, read as -12"},
        {"abc", 0, "not a whole number, read as 0"},
        {"1.5", 1, "not a whole number, read as 1"},
        {"99999999999", 1215752191, "does not fit in 32 bits, read as 1215752191"},
        {"2147483648", INT32_MIN, "does not fit in 32 bits, read as -2147483648"},
    };
    for (const auto& c : cases) {
        const Result r = run("\nparam radial 0 " + std::string(c.token) + "\n" + shown);
        ASSERT_TRUE(r.ok) << c.token;
        EXPECT_EQ(part(1).param_value.back(), c.value) << c.token;
        const std::string expected =
            *c.warning ? "WARNING: " + path("demoscript") + ":2: " + c.token + ": " + c.warning + "\n" : "";
        EXPECT_EQ(r.out, expected) << c.token;
    }
    const Result slide = run("slide x.ppm 0 1 2 3 4x 5 6\n" + shown);
    EXPECT_EQ(slide.out, "WARNING: " + path("demoscript") + ":1: 4x: not a whole number, read as 4\n");
    // An instance that ends before it starts is still scheduled as written.
    const Result inst = run("tframe 100\ninst radial 50 20\n");
    EXPECT_TRUE(inst.ok);
    EXPECT_EQ(inst.out, "WARNING: " + path("demoscript") + ":2: 20: the instance ends at 120 ms, before its start at 150 ms\n");
    EXPECT_EQ(part(1).inst_start.back(), 150u);
    EXPECT_EQ(part(1).inst_end.back(), 120u);
}

// Each token is read where a script reads times: as a tframe base (absolute), or as a param
// key's time after "tframe 1000" (relative).
TEST_F(ScriptTest, TimeForms) {
    const struct {
        const char* token;
        bool relative;
        uint32_t ms;
        const char* warning;  // after "<token>: "; empty: none
    } cases[] = {
        {"10s", false, 10000, ""},
        {"12.5s", false, 12500, ""},
        {"2.0005s", false, 2000, ""},  // parsed in single precision: 2000.49996...
        {"4294967295", false, 4294967295u, ""},
        {"10s", true, 11000, ""},
        {"1500ms", false, 1500000, "not a number of seconds, read as 1500000 ms"},
        {"2.5", false, 2, "not a whole number of ms, read as 2 ms"},
        {"20000x", false, 20000, "not a whole number of ms, read as 20000 ms"},
        {"abc", false, 0, "not a whole number of ms, read as 0 ms"},
        {"-5", false, 4294967291u, "a negative time, read as 4294967291 ms"},  // kept to 32 bits
        {"-1s", false, 4294966297u, "a negative time, read as 4294966297 ms"},  // -999.5 toward zero
        {"99999999999", false, 1215752191u, "does not fit in 32 bits, read as 1215752191 ms"},
        {"1e9s", false, 3567587328u, "does not fit in 32 bits, read as 3567587328 ms"},
        {"s", false, 0, "not a time, read as 0"},     // no number before the "s"
        {"xs", true, 1000, "not a time, read as 0"},  // read as 0, then the base
        {"1e30s", false, 0, "not a time, read as 0"},  // too large to convert
        // Forms the conversion accepts but nobody means: read as before, with a warning.
        {"0x10s", false, 16000, "not a decimal number of seconds, read as 16000 ms"},
        {"0x1p4s", false, 16000, "not a decimal number of seconds, read as 16000 ms"},
        {"1.5e1s", false, 15000, ""},
        {".5s", false, 500, ""},
        {"+2s", false, 2000, ""},
        // Single precision keeps about 7 digits: when the time read is more than half a ms
        // from the time written, the exact ms are suggested (a tie at half a ms is not a loss).
        {"86400.001s", false, 86400000,
         "seconds are read to single precision (about 7 digits), read as 86400000 ms; "
         "write 86400001 (ms) for the exact time"},
        {"4294967.295s", false, 204,  // 4294967.5 s: beyond 32 bits, the low bits kept
         "seconds are read to single precision (about 7 digits), read as 204 ms; "
         "write 4294967295 (ms) for the exact time"},
        {"4294967.296s", false, 204, "does not fit in 32 bits, read as 204 ms"},  // no exact time fits either
        {"16777.217s", false, 16777217, ""},
        {"1e-3s", false, 1, ""},
    };
    for (const auto& c : cases) {
        const std::string line = (c.relative ? "param tunnel " : "tframe ") + std::string(c.token) + (c.relative ? " 1" : "");
        const Result r = run(shown + "tframe 1000\n" + line + "\n");
        ASSERT_TRUE(r.ok) << c.token;
        const uint32_t ms = c.relative ? part_schedule(r.reading.schedule, 0).param_time.back() : r.reading.time_frame;
        EXPECT_EQ(ms, c.ms) << c.token;
        EXPECT_EQ(r.out, warned(3, line, c.token, c.warning));
    }
}

// A relative time that fits 32 bits itself but not with the tframe base keeps its low 32 bits,
// as times always did, after a warning naming the token: every command and time form alike.
TEST_F(ScriptTest, TimesThatWrapWithTheBaseWarn) {
    const auto wraps = [](const std::string& token, uint32_t ms) {
        return token + ": with the tframe base of 4294967000 ms added, the time passes 4294967295 ms and wraps "
                       "around, read as " + std::to_string(ms) + " ms";
    };
    const struct {
        const char* line;  // after "tframe 4294967000" and "bpm 125"
        std::vector<std::string> warnings;  // after "WARNING: <file>:4: "
    } cases[] = {
        {"inst tunnel 0 2000",
         {wraps("2000", 1704), "2000: the instance ends at 1704 ms, before its start at 4294967000 ms"}},
        {"inst tunnel 1000 2000", {wraps("1000", 704), wraps("2000", 1704)}},
        {"param tunnel 1000 3", {wraps("1000", 704)}},
        {"flash r1g1b1 1000 400", {wraps("1000", 704)}},
        {"slide x.ppm 1s 2s 1000 0 0 0 0", {wraps("1s", 704), wraps("2s", 1704)}},
        {"key radial.size 1000 -12",
         {wraps("1000", 704),
          "radial.size: the key at 704 ms never changes what radial draws: radial has no instance (no inst line "
          "names it)"}},
        {"flashes r1g1b1 1000 1 2 400", {wraps("1000", 704)}},
        {"param tunnel 2:1 3", {wraps("2:1", 1624)}},
        {"param tunnel 1b 3", {wraps("1b", 184)}},
        // The last ms there is, lengths (not relative) and a time out of range by itself.
        {"param tunnel 295 3", {}},
        {"flash r1g1b1 0 1000", {"0: the flash is never shown: it would end after 4294967295 ms"}},
        {"param tunnel 99999999999 3", {"99999999999: does not fit in 32 bits, read as 1215752191 ms"}},
    };
    for (const auto& c : cases) {
        zt::write_file(path("demoscript"), shown + "tframe 4294967000\nbpm 125\n" + c.line + "\n");
        std::string all;
        const ScriptReading r = read_demo_script(path("demoscript"), registered_names(),
                                                 [&all](const Diagnostic& d) { all += console_line(d) + "\n"; },
                                                 registered_value_tables());
        EXPECT_TRUE(r.ok) << c.line;
        std::string expected;
        for (const std::string& w : c.warnings) expected += "WARNING: " + path("demoscript") + ":4: " + w + "\n";
        EXPECT_EQ(all, expected) << c.line;
    }
    // A negative time with a base is "just before the base": its own warning, no second one.
    const Result before = run(shown + "tframe 1000\nparam tunnel -5 1\n");
    EXPECT_EQ(before.out, "WARNING: " + path("demoscript") + ":3: -5: a negative time, read as 4294967291 ms\n");
    EXPECT_EQ(part_schedule(before.reading.schedule, 0).param_time.back(), 995u);
}

// A token's control bytes are shown as C escapes wherever a message quotes it, the line that
// names a message's place included.
TEST_F(ScriptTest, MessagesShowControlBytes) {
    const struct {
        std::string line;
        std::string out;  // "<place>" for "<file>:1: "
    } cases[] = {
        {"param tunnel 125\v 1", "WARNING: <place>125\\v: not a whole number of ms, read as 125 ms\n"},
        {"flash r1g1b1\x1b 1s 100", "WARNING: <place>r1g1b1\\x1b: text after the colour is ignored\n"},
        {"inst tunnel 0 10 \x7f\x01",
         "WARNING: \\x7f\\x01: ignoring unexpected token\n<place>inst tunnel 0 10 \\x7f\\x01\n"},
        {"in\bst\f tunnel", "WARNING: ignoring unknown command in\\bst\\f\n<place>in\\bst\\f tunnel\n"},
        {"bpm \a", "ERROR: <place>\\a: not a tempo: beats per minute, above 0 and at most 1000\n"},
        {"param tunnel 10\x1f\xc3\xa9 1", "WARNING: <place>10\\x1f\xc3\xa9: not a whole number of ms, read as 10 ms\n"},
    };
    for (const auto& c : cases) {
        const Result r = run(c.line + "\n" + shown);
        std::string expected = c.out;
        for (size_t p; (p = expected.find("<place>")) != std::string::npos;)
            expected.replace(p, 7, path("demoscript") + ":1: ");
        EXPECT_EQ(r.out, expected) << c.line;
    }
}

// What editors save: a UTF-8 byte-order mark is skipped; UTF-16 (either byte order, with or
// without a mark) and NUL bytes refuse the file with one error, read as the script itself and
// as an included file; nothing of a refused file is scheduled.
TEST_F(ScriptTest, TextFormsOfOtherEditors) {
    const auto utf16 = [](const std::string& mark, const std::string& text, bool big_endian) {
        std::string s = mark;
        for (const char c : text) s += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
        return s;
    };
    const std::string line = "inst tunnel 0 10\r\n";
    const std::string utf16_error = "ERROR: %f: saved as UTF-16; save it as UTF-8 or plain ASCII\n";
    const std::string nul_error = "ERROR: %f:3: holds a NUL byte; save it as UTF-8 or plain ASCII text\n";
    const std::string nul_error_first = "ERROR: %f:1: holds a NUL byte; save it as UTF-8 or plain ASCII text\n";
    const struct {
        const char* name;
        std::string bytes;
        std::string error;  // "%f" standing for the file's path; empty: read
    } cases[] = {
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + line, ""},
        {"UTF-8 with a mark, later marks are text", "\xEF\xBB\xBF" + line + "#\xEF\xBB\xBF\n", ""},
        {"UTF-16 LE with a mark", utf16("\xFF\xFE", line, false), utf16_error},
        {"UTF-16 BE with a mark", utf16("\xFE\xFF", line, true), utf16_error},
        {"UTF-16 LE without a mark", utf16("", line, false), utf16_error},
        {"UTF-16 BE without a mark", utf16("", line, true), utf16_error},
        {"a NUL byte on the third line", line + "# a\r\n" + std::string("inst\0tunnel 1 2\n", 17), nul_error},
        {"a NUL byte after lone CRs", "#\r#\r" + std::string("\0", 1), nul_error},
        // One NUL beside one character is no evidence of UTF-16.
        {"a and a NUL", std::string("a\0", 2), nul_error_first},
        {"a NUL and a", std::string("\0a", 2), nul_error_first},
        {"a NUL, a and a line", std::string("\0a\n#\n", 4), nul_error_first},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        play_schedule(Schedule{}, SlideCache{});
        const std::string file = path("form" + std::to_string(&c - cases));
        const Result direct = run(c.bytes, "form" + std::to_string(&c - cases));
        const Result included = run("include " + file + "\n" + shown, "main");
        std::string error = c.error;
        if (!error.empty()) error.replace(error.find("%f"), 2, file);
        EXPECT_EQ(direct.ok, error.empty());
        EXPECT_EQ(included.ok, error.empty());
        EXPECT_EQ(direct.out, error);
        // Only the UTF-16 message does not name a line: the include line follows it.
        const bool unplaced = c.error == utf16_error;
        EXPECT_EQ(included.out, error + (unplaced ? path("main") + ":1: include " + file + "\n" : ""));
        const std::vector<uint32_t> starts = error.empty() ? std::vector<uint32_t>{0, 0} : std::vector<uint32_t>{};
        EXPECT_EQ(part(0).inst_start, starts);
    }
}

// CR LF is one line end for line numbers, and so is a lone CR.
TEST_F(ScriptTest, LineNumbersCountEachLineEndOnce) {
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        const Result r = run("inst tunnel 0 10" + end + end + "param radial 0 1x" + end + "param radial 0 2x");
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.out, "WARNING: " + path("demoscript") + ":3: 1x: not a whole number, read as 1\n" + "WARNING: " +
                             path("demoscript") + ":4: 2x: not a whole number, read as 2\n");
    }
}

// Lines that are read and kept as written, but never show what they seem to ask for: each
// warns with its place, and the schedule holds them unchanged.
TEST_F(ScriptTest, WhatNeverShowsIsNamed) {
    const struct {
        const char* line;
        const char* warning;  // after "WARNING: <file>:1: "; empty: none
    } cases[] = {
        {"flash r1g1b1 200 1000",
         "200: the flash is never shown: its centre at 200 ms is less than half its length (1000 ms) after time 0"},
        {"flash r1g1b1 500 1000", ""},  // starts at time 0
        {"flash r1g1b1 5000 1", "1: a flash shorter than 2 ms is never shown"},
        {"flash r1g1b1 5000 2", ""},
        {"flash r1g1b1 4294967000 1000", "4294967000: the flash is never shown: it would end after 4294967295 ms"},
        {"flash r1g1b1 4294966795 1000", ""},  // its last ms is the last one there is
        {"slide x.ppm 2s 1s 0 0 0 0 0", "1s: the slide ends at 1000 ms, before its start at 2000 ms"},
        {"slide x.ppm 1s 1s 500 0 0 0 0", ""},  // only holds: a slide may do that
    };
    for (const auto& c : cases) {
        play_schedule(Schedule{}, SlideCache{});
        const Result r = run(std::string(c.line) + "\n" + shown);
        EXPECT_TRUE(r.ok) << c.line;
        EXPECT_EQ(r.out, *c.warning ? "WARNING: " + path("demoscript") + ":1: " + c.warning + "\n" : "") << c.line;
        EXPECT_EQ(current_schedule().flashes.size() + current_schedule().slides.size(), 1u) << c.line;
    }
    // A flash that never shows keeps its place in the schedule as written.
    ASSERT_TRUE(run("flash r1g1b1 200 1000\n" + shown).ok);
    EXPECT_EQ(current_schedule().flashes.back().time, 200u);
    EXPECT_EQ(current_schedule().flashes.back().dur, 1000u);
}

// The whole reading, included files too, decides whether anything is shown.
TEST_F(ScriptTest, AScriptThatSchedulesNoInstanceWarns) {
    zt::write_file(path("parts.dsc"), "inst tunnel 0 1s\n");
    zt::write_file(path("empty.dsc"), "# nothing\n");
    const struct {
        std::string script;
        bool warns;
    } cases[] = {
        {"param radial 0 1\nflash r1g1b1 1s 100\n", true},
        {"", true},
        {"inst nosuch 0 1s\n", true},  // its own warning, then this one
        {"include " + path("parts.dsc") + "\n", false},
        {"include " + path("empty.dsc") + "\n" + shown, false},
    };
    for (const auto& c : cases) {
        const Result r = run(c.script);
        EXPECT_TRUE(r.ok) << c.script;
        const size_t at = r.out.find(nothing_shown());
        EXPECT_EQ(at != std::string::npos, c.warns) << c.script << r.out;
        if (c.warns) {
            EXPECT_EQ(at + nothing_shown().size(), r.out.size()) << "last: " << r.out;
        }
    }
    // A rejected script has its error, not this warning.
    EXPECT_EQ(run("tframe\n").out,
              "ERROR: tframe command does not take 0 arguments\n" + path("demoscript") + ":1: tframe\n");
}

// The example in README.md is read exactly as written there, without a single message.
TEST(ReadmeExample, ReadsWithoutAMessage) {
    std::ifstream readme(std::string(ZOLM_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme) << "README.md not found";
    std::string line, example;
    bool in_section = false;
    while (std::getline(readme, line)) {
        if (line.rfind("## ", 0) == 0) in_section = line == "## Writing a demo script";
        const bool code = line.rfind("    ", 0) == 0;
        if (in_section && code) example += line.substr(4) + "\n";
        if (in_section && !code && !example.empty()) break;  // the first code block only
    }
    ASSERT_NE(example.find("inst "), std::string::npos) << "no example found in the script section";
    const std::string file = zt::scratch_dir() + "/readme_example";
    zt::write_file(file, example);
    const PartNames names{{"slimy", 0}, {"tunnel", 1}, {"radial", 2}, {"amiga", 3}, {"glow", 4}, {"eclipse", 5}};
    const ScriptReading reading = read_demo_script(file, names, [](const Diagnostic& d) { ADD_FAILURE() << console_line(d); });
    EXPECT_TRUE(reading.ok);
}

TEST_F(ScriptTest, ColourForms) {
    const struct {
        const char* token;
        uint32_t value;
        const char* warning;  // after "<token>: "; empty: none
    } cases[] = {
        {"r1g0b0", 0x000000FFu, ""},  // "r" fills byte 0, the blue byte of a pixel
        {"r0g0b1", 0x00FF0000u, ""},
        {"r0.5g0.5b0.5", 0x007F7F7Fu, ""},
        {"r2g0b0", 0x000000FEu, "a colour value outside 0 to 1 wraps around"},   // 510: the low 8 bits
        {"r-1g0b0", 0x00000001u, "a colour value outside 0 to 1 wraps around"},  // -255: the low 8 bits
        {"r999g-1b1", 0x00FF0119u, "a colour value outside 0 to 1 wraps around"},
        {"r1g1b1x", 0x00FFFFFFu, "text after the colour is ignored"},
        {"white", 0, "not a colour, read as black"},
        {"r1g1", 0, "not a colour, read as black"},
        {"r1e20g0b0", 0, "not a colour, read as black"},
        // As written: red in byte 2, the red byte of a pixel.
        {"#ffa040", 0x00FFA040u, ""},
        {"#FFa04B", 0x00FFA04Bu, ""},
        {"#000001", 0x00000001u, ""},
        {"#ffa04", 0, "not a colour, read as black"},
        {"#ffa0400", 0, "not a colour, read as black"},
        {"#ffa04g", 0, "not a colour, read as black"},
        {"#+fa040", 0, "not a colour, read as black"},
        {"#", 0, "not a colour, read as black"},
    };
    for (const auto& c : cases) {
        const std::string line = "flash " + std::string(c.token) + " 1000 100";
        const Result r = run(line + "\n" + shown);
        ASSERT_TRUE(r.ok) << c.token;
        EXPECT_EQ(r.reading.schedule.flashes.back().colour.value, c.value) << c.token;
        EXPECT_EQ(r.out, warned(1, line, c.token, c.warning));
    }
    // On screen, the amber written: a full flash over black leaves 255/256 of each byte.
    for (const char* line : {"flash #ffa040 1000 400", "flashes #ffa040 1000 1 1 400"}) {
        play_schedule(Schedule{}, SlideCache{});
        ASSERT_TRUE(run(std::string(line) + "\n" + shown).ok) << line;
        std::fill(tf::screen.begin(), tf::screen.end(), 0u);
        draw_flashes(tf::screen.data(), 1000);
        EXPECT_EQ(pixel(3, 3) & 0xFFFFFFu, 0xFE9F3Fu) << line;  // red in byte 2, green, blue
    }
}

TEST_F(ScriptTest, IncludesShareTheTimeBaseAndMayRepeat) {
    zt::write_file(path("part.txt"), "inst tunnel 0 1s\ntframe 20s\n");
    const Result r = run("tframe 10s\ninclude " + path("part.txt") + "\ninclude " + path("part.txt") +
                         "\ninst radial 0 1\n");
    ASSERT_TRUE(r.ok) << r.out;
    EXPECT_EQ(part(0).inst_start, (std::vector<uint32_t>{10000, 20000}));
    EXPECT_EQ(part(1).inst_start, (std::vector<uint32_t>{20000}));  // not restored after include
}

TEST_F(ScriptTest, IncludeCyclesAreErrors) {
    // Directly, and through another file.
    Result r = run("inst tunnel 0 1\ninclude " + path("self") + "\n", "self");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.out, "ERROR: " + path("self") + ": include cycle\n" + path("self") + ":2: include " + path("self") + "\n");
    zt::write_file(path("b"), "include " + path("a") + "\n");
    r = run("include " + path("b") + "\n", "a");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.out, "ERROR: " + path("a") + ": include cycle\n" + path("b") + ":1: include " + path("a") + "\n");
    // The reader is usable again afterwards.
    EXPECT_TRUE(run("inst tunnel 5 6\n").ok);
}

TEST_F(ScriptTest, RunawayIncludeDepthIsAnError) {
    // A chain of distinct files: 64 deep is accepted, a 65th level is not.
    auto chain = [&](int depth) {
        for (int i = 0; i < depth - 1; ++i)
            zt::write_file(path("f" + std::to_string(i)), "include " + path("f" + std::to_string(i + 1)) + "\n");
        zt::write_file(path("f" + std::to_string(depth - 1)), "inst tunnel 0 1\n");
        return read(path("f0"));
    };
    EXPECT_TRUE(chain(64).ok);
    const Result deep = chain(65);
    EXPECT_FALSE(deep.ok);
    EXPECT_EQ(deep.out, "ERROR: " + path("f64") + ": includes nested more than 64 deep\n" + path("f63") +
                            ":1: include " + path("f64") + "\n");
}

// Reading into a value prints nothing and leaves the timeline alone; each message comes back
// with its severity, stream and place, and the schedule holds what was read before the error.
TEST_F(ScriptTest, ReadingIntoAValueReturnsTheScheduleAndItsDiagnostics) {
    zt::write_file(path("inc"), "tframe 2s\nflash r1g0b0 500 100\n");
    zt::write_file(path("demoscript"), "inst tunnel 0 1s\nParam x\ninclude " + path("inc") +
                                           "\ninst radial 0 10x\nslide p.ppm 0 1 0 0 0 0 0\ninst glow 0\ninst glow 0 5\n");
    add_part_inst("glow", 7, 8, false);  // in force before and after
    const Schedule before = current_schedule();

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    std::vector<Diagnostic> said;
    const ScriptReading r = read_demo_script(path("demoscript"), registered_names(), collect_into(said));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(current_schedule(), before);

    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.time_frame, 2000u);
    const std::string main = path("demoscript");
    const struct {
        Severity severity;
        uint32_t line;
        std::string text;
    } expected[] = {
        {Severity::warning, 2, "WARNING: ignoring unknown command Param"},
        {Severity::note, 2, main + ":2: Param x"},
        {Severity::warning, 4, "WARNING: " + main + ":4: 10x: not a whole number of ms, read as 10 ms"},
        {Severity::error, 6, "ERROR: inst command does not take 2 arguments"},
        {Severity::note, 6, main + ":6: inst glow 0"},
    };
    ASSERT_EQ(said.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Diagnostic& d = said[i];
        EXPECT_EQ(d.severity, expected[i].severity) << i;
        EXPECT_EQ(d.stream, Stream::out) << i;
        EXPECT_EQ(d.file, main) << i;
        EXPECT_EQ(d.line, expected[i].line) << i;
        EXPECT_EQ(console_line(d), expected[i].text) << i;
        // Bare: the label and the place are the console's to add, so they cannot disagree.
        EXPECT_EQ(d.message.find("ERROR"), std::string::npos) << i;
        EXPECT_EQ(d.message.find("WARNING"), std::string::npos) << i;
        EXPECT_NE(d.message.rfind(main, 0), 0u) << i;
    }
    EXPECT_TRUE(has_error(said));
    EXPECT_EQ(r.errors, 1u);
    EXPECT_EQ(r.warnings, 2u);

    Schedule read;  // what the lines before the rejected one schedule, and nothing after it
    add_instance(read, 0, 0, 1000, false);
    add_instance(read, 1, 2000, 2010, false);
    read.flashes.push_back(Flash{2500, 100, Color(255, 0, 0)});
    read.slides.push_back(Slide{"p.ppm", Image{}, 2000, 2001, 0, 0, 0, 0, 0, ScriptLine{}});
    EXPECT_EQ(r.schedule, read);

    // A second reading starts from base 0 again: nothing carries over between values.
    zt::write_file(path("demoscript"), "inst tunnel 0 1s\n");
    said.clear();
    const ScriptReading again = read_demo_script(path("demoscript"), registered_names(), collect_into(said));
    EXPECT_TRUE(again.ok);
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(again.errors + again.warnings, 0u);
    EXPECT_EQ(again.time_frame, 0u);
}

}  // namespace
