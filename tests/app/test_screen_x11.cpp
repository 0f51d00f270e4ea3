// test_screen_x11.cpp — the player on a real X display (Xvfb, 1920 x 1080): full screen fills
// the screen's height with the scaled frame, a window re-scales when resized, and F11 takes it
// to full screen. The frame is a still picture (a slide over the whole frame), so the screen
// grabbed with xwd can be checked pixel by pixel. Skipped where Xvfb cannot start.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/scaler.h"
#include "tests/app/fixture.h"
#include "tests/support/test_support.h"

namespace {

constexpr Size screen{1920, 1080};

// Distinct in every pixel, never black and never the slides' transparent red.
uint32_t still(int x, int y) {
    return uint32_t((x * 4) & 0xFC) << 16 | uint32_t((y * 4) & 0xFC) << 8 | uint32_t(0x10 | ((x + y) & 0xE0));
}

bool on_path(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// Waits up to seconds for path to exist and hold something.
bool wait_for_file(const std::string& path, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// An Xvfb server of its own, on a display number it picks itself; stopped when the test ends.
class Xvfb {
public:
    explicit Xvfb(const std::string& dir) : dir_(dir) {
        const std::string cmd = "cd '" + dir + "' && (Xvfb -displayfd 3 -screen 0 " + std::to_string(screen.w) + "x" +
                                std::to_string(screen.h) + "x24 -br -nolisten tcp 3>display.txt >xvfb.log 2>&1 & " +
                                "echo $! > xvfb.pid)";
        if (std::system(cmd.c_str()) != 0 || !wait_for_file(dir + "/display.txt", 15)) return;
        pid_ = std::stoi(zt::read_file(dir + "/xvfb.pid"));
        display_ = ":" + zt::read_file(dir + "/display.txt");
        while (!display_.empty() && display_.back() == '\n') display_.pop_back();
    }
    ~Xvfb() {
        if (pid_ > 0) kill(pid_, SIGTERM);
    }
    const std::string& display() const { return display_; }  // empty when it did not start
    std::string log() const { return zt::read_file(dir_ + "/xvfb.log"); }

private:
    std::string dir_;
    std::string display_;
    pid_t pid_ = -1;
};

struct Grab {
    int32_t w = 0, h = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
    uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(w) + size_t(x)]; }
};

uint32_t big_endian(const std::string& b, size_t at) {  // a header field
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint32_t(uint8_t(b[at + 3]));
}

// An xwd dump of a 24-bit screen: a header of big-endian 32-bit fields, the window name, the
// colour map, then pixels of 3 or 4 bytes (as the header says) in the byte order it gives.
bool read_xwd(const std::string& path, Grab& grab, std::string& why) {
    const std::string b = zt::read_file(path);
    if (b.size() < 100) return why = path + ": no xwd header", false;
    auto field = [&](int i) { return big_endian(b, size_t(i) * 4); };
    const uint32_t header = field(0), bits = field(11), line = field(12), ncolors = field(19);
    if ((bits != 24 && bits != 32) || field(14) != 0xFF0000u || field(15) != 0xFF00u || field(16) != 0xFFu)
        return why = path + ": not 24- or 32-bit pixels with 8-bit red, green, blue", false;
    grab.w = int32_t(field(4));
    grab.h = int32_t(field(5));
    const size_t start = size_t(header) + size_t(ncolors) * 12, step = bits / 8;
    if (b.size() < start + size_t(line) * size_t(grab.h)) return why = path + ": the pixels are cut short", false;
    const bool msb = field(7) != 0;
    grab.pixels.resize(size_t(grab.w) * size_t(grab.h));
    for (int32_t y = 0; y < grab.h; ++y) {
        for (int32_t x = 0; x < grab.w; ++x) {
            const size_t at = start + size_t(y) * line + size_t(x) * step;
            uint32_t p = 0;
            for (size_t i = 0; i < step; ++i) {
                const uint32_t byte = uint8_t(b[at + i]);
                p |= msb ? byte << (8 * (step - 1 - i)) : byte << (8 * i);
            }
            grab.pixels[size_t(y) * size_t(grab.w) + size_t(x)] = p & 0xFFFFFFu;
        }
    }
    return true;
}

struct Box {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// The smallest rectangle holding every pixel that is not black.
Box lit_box(const Grab& g) {
    int32_t x0 = g.w, y0 = g.h, x1 = -1, y1 = -1;
    for (int32_t y = 0; y < g.h; ++y)
        for (int32_t x = 0; x < g.w; ++x)
            if (g.at(x, y) != 0) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    return x1 < 0 ? Box{} : Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

std::string text(const Box& b) {
    return std::to_string(b.w) + "x" + std::to_string(b.h) + "+" + std::to_string(b.x) + "+" + std::to_string(b.y);
}

// Pixels of the box that differ from the still picture enlarged by whole pixels to fill it.
int64_t wrong_blocks(const Grab& g, const Box& b) {
    const int32_t k = b.w / 640;
    int64_t wrong = 0;
    for (int32_t y = 0; y < b.h; ++y)
        for (int32_t x = 0; x < b.w; ++x) wrong += g.at(b.x + x, b.y + y) != still(x / k, y / k);
    return wrong;
}

class ScreenX11 : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"Xvfb", "xwd", "xdotool"})
            if (!on_path(program))
                GTEST_SKIP() << program << " is not installed (Debian packages xvfb, x11-apps, xdotool; make deps "
                             << "installs them): the player is not tried on an X display";
        dir_ = zt::scratch_dir();
        server_ = std::make_unique<Xvfb>(dir_);
        if (server_->display().empty())
            GTEST_SKIP() << "Xvfb cannot start here, so the player is not tried on an X display: " << server_->log();
        // The grabs come after the first frame-rate line (two seconds in), and Escape then
        // ends the demo two seconds later, long before the end fade would begin.
        fx::write_demo_folder(dir_, "inst tunnel 0 20000\nslide data/still.ppm 0 0 20000 0 0 0 0\n");
        zt::write_file(dir_ + "/data/still.ppm", fx::ppm(640, 480, still));
    }

    // Runs program with args on the display while steps (shell commands, with $D the display)
    // run beside it once marker is on its standard output; then Escape is pressed.
    fx::Run play(const std::string& args, const std::string& steps, const std::string& program = "zolm",
                 const std::string& marker = "fps:") {
        const std::string d = server_->display();
        const std::string beside = "{ (export D=" + d + " DISPLAY=" + d + "; for i in $(seq 600); do grep -q '" +
                                   marker + "' stdout.txt 2>/dev/null && break; " +
                                   "sleep 0.1; done; " + steps + "; xdotool key Escape; echo done > steps.done) >steps.log 2>&1 & }";
        return fx::run_in(dir_, program, args, "rm -f stdout.txt steps.done && " + beside,
                          "SDL_VIDEODRIVER=x11 DISPLAY=" + d);
    }

    Grab grab(const std::string& name) {
        Grab g;
        std::string why;
        EXPECT_TRUE(read_xwd(dir_ + "/" + name + ".xwd", g, why)) << why << "\n" << zt::read_file(dir_ + "/steps.log");
        return g;
    }

    std::string dir_;
    std::unique_ptr<Xvfb> server_;
};

std::string grab_step(const std::string& name) { return "xwd -root -silent -display $D > " + name + ".xwd"; }

TEST_F(ScreenX11, FullScreenFillsTheHeightWithTheSharpFrame) {
    const fx::Run r = play("-m", grab_step("full"));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(wait_for_file(dir_ + "/steps.done", 30)) << zt::read_file(dir_ + "/steps.log");
    const Grab g = grab("full");
    ASSERT_EQ(g.w, screen.w);
    ASSERT_EQ(g.h, screen.h);
    // 1440 x 1080 in the middle: every pixel as the scaler makes it, the bars black.
    EXPECT_EQ(text(lit_box(g)), "1440x1080+240+0");
    std::vector<uint32_t> source(640 * 480), expected(size_t(screen.w) * size_t(screen.h));
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) source[size_t(y) * 640 + size_t(x)] = still(x, y);
    const ScaleLayout layout = plan_scale({640, 480}, screen, ScalePolicy::sharp);
    clear_borders(expected.data(), screen.w, layout);
    scale_frame(source.data(), expected.data(), screen.w, layout);
    int64_t differ = 0;
    for (size_t i = 0; i < expected.size(); ++i) differ += g.pixels[i] != (expected[i] & 0xFFFFFFu);
    EXPECT_EQ(differ, 0);
}

// A 640 x 480 window (the largest whole multiple within 85 % of 1080 rows) shows the frame
// as drawn; resized to 1280 x 960 it shows it doubled; F11 takes it to full screen, where the
// integer policy doubles it inside black borders. With no window manager to place it, a window
// stays where it is put, also when it goes full screen (SDL2 under the compatibility layer), so
// it is first moved to the corner.
TEST_F(ScreenX11, WindowRescalesWhenResizedAndF11GoesFullScreen) {
    const std::string steps = "w=$(xdotool search --name 'ZOLM demo' | head -1); xdotool windowmove --sync $w 0 0; " +
                              grab_step("window") + "; xdotool windowsize --sync $w 1280 960; sleep 1; " +
                              grab_step("resized") + "; xdotool mousemove --sync 200 200 key F11; sleep 1; " +
                              grab_step("toggled");
    const fx::Run r = play("-w -m --scale integer", steps);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(wait_for_file(dir_ + "/steps.done", 30)) << zt::read_file(dir_ + "/steps.log");
    const struct {
        const char* grab;
        int32_t w, h;
        int32_t x, y;  // -1: where the window lands is the server's choice
    } cases[] = {{"window", 640, 480, -1, -1}, {"resized", 1280, 960, -1, -1}, {"toggled", 1280, 960, 320, 60}};
    for (const auto& c : cases) {
        const Grab g = grab(c.grab);
        if (g.pixels.empty()) continue;
        const Box b = lit_box(g);
        EXPECT_EQ(text(b), text(Box{c.x < 0 ? b.x : c.x, c.y < 0 ? b.y : c.y, c.w, c.h})) << c.grab;
        if (b.w > 0) {
            EXPECT_EQ(wrong_blocks(g, b), 0) << c.grab << " at " << text(b);
        }
    }
}

// The live preview's window is never made smaller than the frame, so its status text stays
// readable; F11 takes it to full screen, scaled as the player's.
TEST_F(ScreenX11, LivePreviewKeepsItsWindowReadableAndGoesFullScreen) {
    const std::string steps = "w=$(xdotool search --name 'ZOLM live' | head -1); xdotool windowmove --sync $w 0 0"
                              "; xdotool windowsize $w 400 300; sleep 1; " +
                              grab_step("shrunk") + "; xdotool mousemove --sync 200 200 key F11; sleep 1; " +
                              grab_step("toggled");
    const fx::Run r = play("-m", steps, "zolm-live", "Space pause");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(wait_for_file(dir_ + "/steps.done", 30)) << zt::read_file(dir_ + "/steps.log");
    EXPECT_EQ(text(lit_box(grab("shrunk"))).substr(0, 7), "640x480");
    const Grab toggled = grab("toggled");
    EXPECT_EQ(text(lit_box(toggled)), "1440x1080+240+0");
}

}  // namespace
