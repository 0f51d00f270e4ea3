// test_screen_x11.cpp — the player on a real X display (Xvfb, 1920 x 1080): full screen fills
// the screen's height with the scaled frame, a window re-scales when resized, and F11 takes it
// to full screen. The frame is a still picture (a slide over the whole frame), so the screen
// grabbed with xwd can be checked pixel by pixel. Skipped where Xvfb cannot start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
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

// Every wait of a test, for a state of the server or the program, ends by this long after the
// test begins: on two busy cores one run took fifty seconds.
constexpr std::chrono::minutes patience{5};

// Polls until ready() holds or the deadline passes; whether it held.
template <typename Ready>
bool wait_until(std::chrono::steady_clock::time_point deadline, Ready ready) {
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// An Xvfb server of its own, a child of the test, on a display number it picks itself and
// writes to a pipe once it accepts connections; stopped and reaped when the test ends, so that
// no server of an earlier test is still going away while the next one starts. The server keeps
// its usual reset when its last client leaves: the player must start on such a server too.
class Xvfb {
public:
    Xvfb(const std::string& dir, std::chrono::steady_clock::time_point deadline) : log_(dir + "/xvfb.log") {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return;
        const std::string size = std::to_string(screen.w) + "x" + std::to_string(screen.h) + "x24";
        const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", size.c_str(), "-br", "-nolisten", "tcp", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        display_ = read_display(ready[0], deadline);
        close(ready[0]);
    }
    ~Xvfb() { stop(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display() const { return display_; }  // empty when it did not start
    std::string log() const { return zt::read_file(log_); }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    // ":N" from the pipe; empty when the server ends (or the deadline passes) without writing.
    std::string read_display(int fd, std::chrono::steady_clock::time_point deadline) const {
        std::string number;
        while (pid_ > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) break;
            char c = 0;
            if (read(fd, &c, 1) != 1) break;
            if (c == '\n') return ":" + number;
            number += c;
        }
        return "";
    }

    std::string log_;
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

// Whether a grab shows the frame in box (x or y -1: anywhere); when exact, also the still
// picture enlarged by whole pixels inside it.
std::function<bool(const Grab&)> showing(const Box& box, bool exact) {
    return [box, exact](const Grab& g) {
        const Box b = lit_box(g);
        return b.w == box.w && b.h == box.h && (box.x < 0 || b.x == box.x) && (box.y < 0 || b.y == box.y) &&
               (!exact || wrong_blocks(g, b) == 0);
    };
}

class ScreenX11 : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"Xvfb", "xwd", "xdotool"})
            if (!on_path(program))
                GTEST_SKIP() << program << " is not installed (Debian packages xvfb, x11-apps, xdotool; make deps "
                             << "installs them): the player is not tried on an X display";
        deadline_ = std::chrono::steady_clock::now() + patience;
        dir_ = zt::scratch_dir();
        server_ = std::make_unique<Xvfb>(dir_, deadline_);
        if (server_->display().empty())
            GTEST_SKIP() << "Xvfb cannot start here, so the player is not tried on an X display: " << server_->log();
        // Ten minutes of a still picture: the demo is never over, nor in its end fade, before
        // the test's waits give up.
        fx::write_demo_folder(dir_, "inst tunnel 0 600000\nslide data/still.ppm 0 0 600000 0 0 0 0\n");
        zt::write_file(dir_ + "/data/still.ppm", fx::ppm(640, 480, still));
    }

    // A program still running (a failed assertion left it) is ended by Escape, or by taking
    // its display away.
    void TearDown() override {
        if (!running_.valid()) return;
        x11("xdotool key Escape");
        if (running_.wait_for(std::chrono::minutes(1)) != std::future_status::ready) server_->stop();
        running_.wait();
    }

    // Starts program with args on the display and waits until marker is on its standard output
    // and its window, named title, exists; the window's id.
    std::string start(const std::string& program, const std::string& args, const std::string& marker,
                      const std::string& title) {
        running_ = std::async(std::launch::async, fx::run_in, dir_, program, args, "rm -f stdout.txt",
                              "SDL_VIDEODRIVER=x11 DISPLAY=" + server_->display());
        std::string window;
        const bool up = wait_until(deadline_, [&] {
            if (running_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return true;
            if (zt::read_file(dir_ + "/stdout.txt").find(marker) == std::string::npos) return false;
            window = x11("xdotool search --name '" + title + "' | head -1");
            return !window.empty();
        });
        if (running_.valid() && running_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            const fx::Run r = running_.get();
            ADD_FAILURE() << program << " ended before its window was up (exit " << r.status << "): " << r.out << r.err;
            return "";
        }
        EXPECT_TRUE(up) << "no '" << marker << "' from " << program << " or no window '" << title << "'";
        return window;
    }

    // Presses Escape and waits for the program to end.
    fx::Run finish() {
        if (!running_.valid()) return {-1, "", ""};
        x11("xdotool key Escape");
        if (running_.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
            !wait_until(deadline_, [&] { return running_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }))
            server_->stop();
        return running_.get();
    }

    // Runs a shell command with the display's DISPLAY; its standard output without the last newline.
    std::string x11(const std::string& command) const {
        std::string out;
        if (FILE* p = popen(("cd '" + dir_ + "' && DISPLAY=" + server_->display() + " " + command).c_str(), "r")) {
            char buffer[256];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
            pclose(p);
        }
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    // Grabs the screen into name.xwd until the grab is as wanted (the test's deadline bounds
    // the wait); the last grab.
    Grab grab_until(const std::string& name, const std::function<bool(const Grab&)>& wanted) {
        Grab g;
        std::string why;
        const bool shown = wait_until(deadline_, [&] {
            x11("xwd -root -silent > " + name + ".xwd");
            return read_xwd(dir_ + "/" + name + ".xwd", g, why) && wanted(g);
        });
        EXPECT_TRUE(shown) << name << ": " << (g.pixels.empty() ? why : "the frame at " + text(lit_box(g)));
        return g;
    }

    // The window's size as the server has it, "WxH".
    std::string window_size(const std::string& window) const {
        const std::string geometry = x11("xdotool getwindowgeometry --shell " + window);
        auto field = [&](const std::string& key) {
            const size_t at = geometry.find(key + "=");
            return at == std::string::npos ? std::string() : geometry.substr(at + key.size() + 1, geometry.find('\n', at) - at - key.size() - 1);
        };
        return field("WIDTH") + "x" + field("HEIGHT");
    }

    std::chrono::steady_clock::time_point deadline_;
    std::string dir_;
    std::unique_ptr<Xvfb> server_;
    std::future<fx::Run> running_;
};

TEST_F(ScreenX11, FullScreenFillsTheHeightWithTheSharpFrame) {
    ASSERT_FALSE(start("zolm", "-m", "fps:", "ZOLM demo").empty());
    // 1440 x 1080 in the middle: every pixel as the scaler makes it, the bars black.
    std::vector<uint32_t> source(640 * 480), expected(size_t(screen.w) * size_t(screen.h));
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) source[size_t(y) * 640 + size_t(x)] = still(x, y);
    const ScaleLayout layout = plan_scale({640, 480}, screen, ScalePolicy::sharp);
    clear_borders(expected.data(), screen.w, layout);
    scale_frame(source.data(), expected.data(), screen.w, layout);
    auto differ = [&](const Grab& g) {
        int64_t n = 0;
        for (size_t i = 0; i < expected.size(); ++i) n += g.pixels[i] != (expected[i] & 0xFFFFFFu);
        return n;
    };
    const Grab g = grab_until("full", [&](const Grab& g) {
        return g.w == screen.w && g.h == screen.h && showing({240, 0, 1440, 1080}, false)(g) && differ(g) == 0;
    });
    const fx::Run r = finish();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_EQ(g.w, screen.w);
    ASSERT_EQ(g.h, screen.h);
    EXPECT_EQ(text(lit_box(g)), "1440x1080+240+0");
    EXPECT_EQ(differ(g), 0);
}

// A 640 x 480 window (the largest whole multiple within 85 % of 1080 rows) shows the frame
// as drawn; resized to 1280 x 960 it shows it doubled; F11 takes it to full screen, where the
// integer policy doubles it inside black borders. With no window manager to place it, a window
// stays where it is put, also when it goes full screen (SDL2 under the compatibility layer), so
// it is first moved to the corner. Each grab waits for the picture the step leads to.
TEST_F(ScreenX11, WindowRescalesWhenResizedAndF11GoesFullScreen) {
    const std::string w = start("zolm", "-w -m --scale integer", "fps:", "ZOLM demo");
    ASSERT_FALSE(w.empty());
    const struct {
        const char* grab;
        std::string step;  // xdotool's arguments
        Box box;           // x, y -1: where the window lands is the server's choice
    } cases[] = {{"window", "windowmove --sync " + w + " 0 0", {-1, -1, 640, 480}},
                 {"resized", "windowsize --sync " + w + " 1280 960", {-1, -1, 1280, 960}},
                 {"toggled", "mousemove --sync 200 200 key F11", {320, 60, 1280, 960}}};
    for (const auto& c : cases) {
        x11("xdotool " + c.step);
        const Grab g = grab_until(c.grab, showing(c.box, true));
        if (g.pixels.empty()) continue;
        const Box b = lit_box(g);
        EXPECT_EQ(text(b), text(Box{c.box.x < 0 ? b.x : c.box.x, c.box.y < 0 ? b.y : c.box.y, c.box.w, c.box.h}))
            << c.grab;
        if (b.w > 0) {
            EXPECT_EQ(wrong_blocks(g, b), 0) << c.grab << " at " << text(b);
        }
    }
    const fx::Run r = finish();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// The live preview's window is never made smaller than the frame, so its status text stays
// readable; F11 takes it to full screen, scaled as the player's. The shrink is done when the
// server has the window at 400 x 300 (xdotool returns after it does); the preview has set it
// back once the server has it at 640 x 480 again.
TEST_F(ScreenX11, LivePreviewKeepsItsWindowReadableAndGoesFullScreen) {
    const std::string w = start("zolm-live", "-m", "Space pause", "ZOLM live");
    ASSERT_FALSE(w.empty());
    x11("xdotool windowmove --sync " + w + " 0 0");
    x11("xdotool windowsize " + w + " 400 300");
    EXPECT_TRUE(wait_until(deadline_, [&] { return window_size(w) == "640x480"; })) << window_size(w);
    grab_until("shrunk", showing({-1, -1, 640, 480}, false));
    x11("xdotool mousemove --sync 200 200 key F11");
    grab_until("toggled", showing({240, 0, 1440, 1080}, false));
    const fx::Run r = finish();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

}  // namespace
