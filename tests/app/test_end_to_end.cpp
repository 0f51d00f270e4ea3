// test_end_to_end.cpp — build/zolm and build/zolm-render run headless in small demo folders.
//
// Each successful start-up initialises all six parts (the eclipse part alone precomputes
// 128 pictures), so the runs that get that far are few and each checks several things.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "image/color.h"
#include "image/image.h"
#include "tests/app/fixture.h"
#include "tests/support/test_support.h"

namespace {

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(EndToEnd, StartUpFailuresExitWithStatus1) {
    // All of these fail before any part is initialised.
    const struct {
        const char* label;
        const char* args;
        const char* script;  // null: no demoscript
        const char* remove;  // a data file to delete, or null
        const char* out;
        const char* err_has;
    } cases[] = {
        {"switch", "-x", "", nullptr, "", "unrecognized argument: -x\n"},
        {"switch after ignored ones", "-w -wm --x -y", "", nullptr, "", "unrecognized argument: -y\n"},
        {"no script", "-w -m", nullptr, nullptr,
         "demoscript: No such file or directory\nERROR: bad demoscript\n", ""},
        {"bad line", "-w -m", "inst tunnel 0\n", nullptr,
         "ERROR: inst command does not take 2 arguments\ndemoscript:1: inst tunnel 0\nERROR: bad demoscript\n", ""},
        {"missing include", "-w -m", "include nowhere\n", nullptr,
         "demoscript:1: include nowhere: No such file or directory\nERROR: bad demoscript\n", ""},
        {"no loading picture", "-w -m", "", "data/loading.ppm", "", "load_ppm(data/loading.ppm)"},
        // Started from the wrong folder: the reader's message, then where the programs run from.
        {"no data folder", "-w -m", "", "data", "",
         "open failed: No such file or directory\nthe programs run from a folder holding demoscript and data/"},
    };
    for (const auto& c : cases) {
        const std::string dir = zt::scratch_dir() + "/" + std::to_string(&c - cases);
        fx::write_demo_folder(dir, c.script);
        if (c.remove) std::filesystem::remove_all(dir + "/" + c.remove);
        const fx::Run r = fx::run_in(dir, "zolm", c.args);
        EXPECT_EQ(r.status, 1) << c.label;
        EXPECT_EQ(r.out, c.out) << c.label;
        EXPECT_NE(r.err.find(c.err_has), std::string::npos) << c.label << ": " << r.err;
    }
}

// Without a display, SDL 1.2 falls back to drawing in the terminal with escape sequences. The
// player and the preview refuse that driver unless SDL_VIDEODRIVER names it (where SDL has no
// such driver, opening the screen fails outright): either way they end at once with status 1.
TEST(EndToEnd, NoDisplayRefusesTheTerminalDriver) {
    for (const char* program : {"zolm", "zolm-live"}) {
        const std::string dir = zt::scratch_dir() + "/" + program;
        fx::write_demo_folder(dir, "inst tunnel 0 3s\n");
        const fx::Run r = fx::run_in(dir, program, "-w -m", "", "env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY");
        EXPECT_EQ(r.status, 1) << program;
        EXPECT_LT(r.out.size(), 1000u) << program << ": the terminal was drawn on";
        EXPECT_NE(r.err.find("failed to init video\n"), std::string::npos) << program << ": " << r.err;
        const bool said = r.err.find("no display (neither DISPLAY nor WAYLAND_DISPLAY is set): SDL offered only a "
                                     "text-mode driver") != std::string::npos ||
                          r.err.find("SDL could not open a 640 x 480 screen") != std::string::npos;
        EXPECT_TRUE(said) << program << ": " << r.err;
    }
}

// Every program and mode prints its usage on --help and exits 0, in an empty folder: the usage
// needs no script, picture, screen or sound, and nothing is written (meshgen once took the
// word for the name of the file to write).
TEST(EndToEnd, HelpPrintsTheUsageAndExits0) {
    const struct {
        const char* program;
        const char* args;
        std::string usage;  // how standard output starts
    } cases[] = {
        {"zolm", "--help", "usage: zolm [-f | -w] [-m] [--scale sharp|integer|native]\n"},
        {"zolm", "-w -help", "usage: zolm [-f | -w] [-m] [--scale sharp|integer|native]\n"},
        {"zolm-live", "--help", "usage: zolm-live [script]"},
        {"zolm-live", "cut --help", "usage: zolm-live [script]"},
        {"zolm-render", "--help", "usage: zolm-render frame <time>"},
        {"zolm-render", "frame --help", "usage: zolm-render frame <time>"},
        {"zolm-render", "video out.mp4 --help", "usage: zolm-render video <out.mp4>"},
        {"zolm-render", "frames -help", "usage: zolm-render frames <folder>"},
        {"zolm-render", "profile --help", "usage: zolm-render profile <out.png>"},
        {"zolm-render", "soak --help", "usage: zolm-render soak <frames>"},
        {"zolm-mkdata", "--help", "usage: zolm-mkdata <run-dir>"},
        {"meshgen", "--help", "usage: meshgen <output .cpp>"},
        {"zolm-syncmeter", "--help", "usage: zolm-syncmeter [seconds"},
        {"check_sincosf", "--help", "usage: " + std::string(ZOLM_BIN_DIR) + "/check_sincosf [first_bits"},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.program) + " " + c.args;
        const std::string dir = zt::scratch_dir();
        const fx::Run r = fx::run_in(dir, c.program, c.args);
        EXPECT_EQ(r.status, 0) << label << ": " << r.err;
        EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << label << ": " << r.out;
        EXPECT_EQ(r.err, "") << label;
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            files += entry.path().filename() != "stdout.txt" && entry.path().filename() != "stderr.txt";
        EXPECT_EQ(files, 0u) << label << " wrote a file";
    }
}

TEST(EndToEnd, DemoPlaysToItsEndAndExits0) {
    // Silent (-m): no music file is needed. Arguments other than two-character switches are
    // ignored without a word, joined switches ("-wm") among them.
    const std::string dir = zt::scratch_dir();
    fx::write_demo_folder(dir, "inst tunnel 0 400\nflash r1g1b1 200 100\n");
    const auto start = std::chrono::steady_clock::now();
    const fx::Run r = fx::run_in(dir, "zolm", "-w -m --x -fw -wm word");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_GE(ms, 400);  // it played the whole schedule
}

TEST(EndToEnd, MusicPlaysOrSaysWhyNotAndMissingMusicFails) {
    const std::string dir = zt::scratch_dir();
    fx::write_demo_folder(dir, "inst radial 0 100\n");
    fx::write_ogg(dir + "/data/music.ogg");
    fx::Run r = fx::run_in(dir, "zolm", "-w");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("no sound"), std::string::npos) << r.err;

    // A driver that cannot be opened: one line says so and why, and the demo plays silently.
    r = fx::run_in(dir, "zolm", "-w", "", "SDL_AUDIODRIVER=nosuch");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.rfind("no sound (SDL_AUDIODRIVER=nosuch): ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

    // -m twice plays music again; without the file start-up fails after the parts.
    std::filesystem::remove(dir + "/data/music.ogg");
    r = fx::run_in(dir, "zolm", "-m -w -m");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.err, "failed to load music\ndata/music.ogg: No such file or directory\n")) << r.err;
}

TEST(EndToEnd, RenderFrameComposesOverlays) {
    const std::string dir = zt::scratch_dir();
    fx::write_demo_folder(dir,
                          "inst tunnel 20000 20001\n"
                          "slide data/logo.ppm 0 0 20000 100 50 100 50\n"
                          "flash r1g1b1 10000 1000\n");
    // 4 x 2 logo: pure red (transparent), near red, green, blue / four greys.
    zt::write_file(dir + "/data/logo.ppm", fx::ppm(4, 2, [](int x, int y) {
                       const uint32_t top[] = {0xFF0000u, 0xFE0000u, 0x00FF00u, 0x0000FFu};
                       return y == 0 ? top[x] : 0x404040u;
                   }));
    fx::Run r = fx::run_in(dir, "zolm-render", "frame 9750 out.ppm");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    Image frame;
    ASSERT_TRUE(load_image(frame, (dir + "/out.ppm").c_str(), print_diagnostic));
    const std::unique_ptr<uint32_t, void (*)(uint32_t*)> owned(frame.pixels, free_ppm);
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    // No part is active at 9750: black under a white flash at strength 180 gives 179.
    auto at = [&](int x, int y) { return frame.pixels[y * 640 + x] & 0xFFFFFFu; };
    auto flashed = [](uint32_t p) { return color_mix(p, 0xFFFFFFu, 180) & 0xFFFFFFu; };
    EXPECT_EQ(at(0, 0), 0xB3B3B3u);
    EXPECT_EQ(at(639, 479), 0xB3B3B3u);
    EXPECT_EQ(at(100, 50), 0xB3B3B3u);  // the key pixel lets the frame through
    EXPECT_EQ(at(101, 50), flashed(0xFE0000u));
    EXPECT_EQ(at(102, 50), flashed(0x00FF00u));
    EXPECT_EQ(at(103, 50), flashed(0x0000FFu));
    EXPECT_EQ(at(100, 51), flashed(0x404040u));
    EXPECT_EQ(at(104, 50), 0xB3B3B3u);

    // At the flash's centre it is at full strength: (255 * 255) >> 8 in every byte, slide or not.
    r = fx::run_in(dir, "zolm-render", "frame 10000 full.ppm");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string full = zt::read_file(dir + "/full.ppm");
    const std::string header = "P6\n640 480\n255\n";
    ASSERT_EQ(full.size(), header.size() + 640 * 480 * 3);
    EXPECT_EQ(full.substr(0, header.size()), header);
    EXPECT_EQ(full.find_first_not_of('\xFE', header.size()), std::string::npos);

    r = fx::run_in(dir, "zolm-render", "frame 20002 late.ppm");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zolm-render: 20002 ms is past the end of the demo (20001 ms)\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/late.ppm"));
}

// A refused argument is named, then the usage follows (of the mode, or every mode's).
TEST(EndToEnd, RenderNamesTheArgumentItRefuses) {
    const std::string dir = zt::scratch_dir();
    const std::string frame = "usage: zolm-render frame <time>", video = "usage: zolm-render video <out.mp4>",
                      all = "usage: zolm-render frame <time>";  // the first of every mode's lines
    const struct {
        const char* args;
        std::string first_line;  // "" when the usage comes first
        std::string usage;
    } cases[] = {
        {"", "", all},
        {"movie 1 x.ppm", "zolm-render: unknown mode 'movie'", all},
        {"--bogus", "zolm-render: unknown option '--bogus'", all},
        {"frame", "zolm-render: the time and the picture to write are missing", frame},
        {"frame 10", "zolm-render: the picture to write is missing after the time", frame},
        {"frame 12x out.ppm", "zolm-render: 12x: the time is in ms (1500), seconds (1.5s), or, under the script's "
                              "tempo, bars and beats from 1:1 (17:3, 17:3.5) or beats (12b)", frame},
        // One word after the output names the script; a second is refused.
        {"frame 10 out.ppm alt extra", "zolm-render: unexpected argument 'extra'", frame},
        {"frame 10 out.ppm --bogus", "zolm-render: unknown option '--bogus'", frame},
        {"video --bogus out.mp4", "zolm-render: unknown option '--bogus'", video},
        {"video out.mp4 --size=1080p",
         "zolm-render: unknown option '--size=1080p' (a value follows its switch after a space: --size 1080p)", video},
        {"video out.mp4 alt extra", "zolm-render: unexpected argument 'extra'", video},
        {"video", "zolm-render: the output is missing", video},
        {"soak 200 alt extra", "zolm-render: unexpected argument 'extra'", "usage: zolm-render soak <frames> [script]"},
        {"soak 200 --x", "zolm-render: unknown option '--x'", "usage: zolm-render soak <frames> [script]"},
    };
    for (const auto& c : cases) {
        const fx::Run r = fx::run_in(dir, "zolm-render", c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        const std::string expected = c.first_line.empty() ? c.usage : c.first_line + "\n" + c.usage;
        EXPECT_EQ(r.err.rfind(expected, 0), 0u) << c.args << ": " << r.err;
    }
}

}  // namespace
