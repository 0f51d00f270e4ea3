// test_demoscript.cpp — the script reader: lexing, every command, messages, times, colours, includes.
#include <string>

#include "tests/demo/timeline_fixture.h"
#include "tests/support/test_support.h"

namespace {

struct Result {
    bool ok;
    std::string out;
};

class ScriptTest : public tf::TimelineTest {
protected:
    void SetUp() override {
        TimelineTest::SetUp();
        dir = zt::scratch_dir();
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Writes name with the given text and reads it as a script, capturing standard output.
    Result run(const std::string& text, const std::string& name = "demoscript") {
        zt::write_file(path(name), text);
        ::testing::internal::CaptureStdout();
        const bool ok = process_demo_script(path(name).c_str());
        return Result{ok, ::testing::internal::GetCapturedStdout()};
    }
    static const PStruct& part(int i) { return registered_parts()[size_t(i)]; }
    std::string dir;
};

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
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(part(0).inst_start, (std::vector<uint32_t>{0, 2500}));
    EXPECT_EQ(part(0).inst_end, (std::vector<uint32_t>{10000, 12500}));
    EXPECT_EQ(part(0).inst_local, (std::vector<bool>{false, true}));
    EXPECT_EQ(part(1).param_time, (std::vector<uint32_t>{1500000}));  // "ms" ends in s: seconds
    EXPECT_EQ(part(1).param_value, (std::vector<int32_t>{3}));
    EXPECT_EQ(part(1).inst_start, (std::vector<uint32_t>{60000}));
    EXPECT_EQ(part(1).inst_end, (std::vector<uint32_t>{65000}));
    EXPECT_EQ(part(2).param_time, (std::vector<uint32_t>{5000}));  // tframe replaces, not adds
    EXPECT_EQ(part(2).param_value, (std::vector<int32_t>{-12}));
    EXPECT_EQ(get_time_frame(), 5000u);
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
    EXPECT_FALSE(load_slides());
    const std::string out = ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "Failed loading image: " + path("nope.ppm") + "\n");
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
        {"Inst tunnel 0 10", true, "WARNING: ignoring unknown command Inst\n"},
        {"inst tunnel 0 10 extra", true, "WARNING: extra: ignoring unexpected token\n"},
        {"inst tunnel 0 10 # note", true,
         "WARNING: #: ignoring unexpected token\nWARNING: note: ignoring unexpected token\n"},
        {"inst tunnel 0 10 local more", true, "WARNING: more: ignoring unexpected token\n"},
        {"inst nosuch 0 10", true, "WARNING: nosuch: unknown part\n"},
        {"param nosuch 0 1", true, "WARNING: nosuch: unknown part\n"},
        {"   # a comment", true, ""},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        const Result r = run(std::string(c.line) + "\n");
        EXPECT_EQ(r.ok, c.ok) << c.line;
        EXPECT_EQ(r.out, c.out) << c.line;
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

TEST_F(ScriptTest, MissingFileFailsSilently) {
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(process_demo_script(path("absent").c_str()));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    const Result r = run("include " + path("absent") + "\ninst tunnel 0 10\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(part(0).inst_start.empty());
}

TEST_F(ScriptTest, AFolderFailsSilentlyLikeAMissingFile) {
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(process_demo_script(dir.c_str()));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    const Result r = run("include " + dir + "\ninst tunnel 0 10\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(part(0).inst_start.empty());
}

TEST_F(ScriptTest, TimeForms) {
    ASSERT_TRUE(run("tframe 1000\n").ok);
    const struct {
        const char* token;
        bool relative;
        uint32_t ms;
        bool warns;
    } cases[] = {
        {"10s", false, 10000, false},
        {"12.5s", false, 12500, false},
        {"2.0005s", false, 2000, false},  // parsed in single precision: 2000.49996...
        {"1500ms", false, 1500000, false},
        {"2.5", false, 2, false},
        {"abc", false, 0, false},           // integer form without digits
        {"-5", false, 4294967291u, false},  // kept to 32 bits
        {"-1s", false, 4294966297u, false},  // -999.5 truncated toward zero, 32 bits
        {"10s", true, 11000, false},
        {"s", false, 0, true},     // no number before the "s"
        {"xs", true, 1000, true},  // read as 0, then the base
        {"1e30s", false, 0, true},  // too large to convert
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(read_time(c.token, c.relative), c.ms) << c.token;
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (c.warns)
            EXPECT_EQ(out, std::string("WARNING: ") + c.token + ": not a time, read as 0\n");
        else
            EXPECT_EQ(out, "") << c.token;
    }
}

TEST_F(ScriptTest, ColourForms) {
    const struct {
        const char* token;
        uint32_t value;
        bool warns;
    } cases[] = {
        {"r1g0b0", 0x000000FFu, false},  // "r" fills byte 0, the blue byte of a pixel
        {"r0g0b1", 0x00FF0000u, false},
        {"r0.5g0.5b0.5", 0x007F7F7Fu, false},
        {"r2g0b0", 0x000000FEu, false},   // 510: the low 8 bits
        {"r-1g0b0", 0x00000001u, false},  // -255: the low 8 bits
        {"white", 0, true},
        {"r1g1", 0, true},
        {"r1e20g0b0", 0, true},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(read_color(c.token).value, c.value) << c.token;
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (c.warns)
            EXPECT_EQ(out, std::string("WARNING: ") + c.token + ": not a colour, read as black\n");
        else
            EXPECT_EQ(out, "") << c.token;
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
    EXPECT_EQ(r.out, "ERROR: " + path("self") + ": include cycle\n");
    zt::write_file(path("b"), "include " + path("a") + "\n");
    r = run("include " + path("b") + "\n", "a");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.out, "ERROR: " + path("a") + ": include cycle\n");
    // The reader is usable again afterwards.
    EXPECT_TRUE(run("inst tunnel 5 6\n").ok);
}

TEST_F(ScriptTest, RunawayIncludeDepthIsAnError) {
    // A chain of distinct files: 64 deep is accepted, a 65th level is not.
    auto chain = [&](int depth) {
        for (int i = 0; i < depth - 1; ++i)
            zt::write_file(path("f" + std::to_string(i)), "include " + path("f" + std::to_string(i + 1)) + "\n");
        zt::write_file(path("f" + std::to_string(depth - 1)), "inst tunnel 0 1\n");
        ::testing::internal::CaptureStdout();
        const bool ok = process_demo_script(path("f0").c_str());
        return Result{ok, ::testing::internal::GetCapturedStdout()};
    };
    EXPECT_TRUE(chain(64).ok);
    const Result deep = chain(65);
    EXPECT_FALSE(deep.ok);
    EXPECT_EQ(deep.out, "ERROR: " + path("f64") + ": includes nested more than 64 deep\n");
}

}  // namespace
