// headless.cpp — the off-screen screen and the start-up every zolm-render mode shares.
#include <algorithm>
#include <cctype>  // tolower: sizes in any case
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "app/screen.h"
#include "app/startup.h"
#include "demo/demo.h"
#include "diag/diagnostics.h"
#include "tools/render/render.h"

namespace {

alignas(64) uint32_t offscreen[frame_pixels];
const Image frame{frame_width, frame_height, offscreen};

uint32_t* lock_offscreen() { return offscreen; }

// The tool's own refusals and failures, on standard error.
void say_error(std::string message) { report(Severity::error, Stream::err, "zolm-render: " + std::move(message)); }

}  // namespace

bool headless_startup(const char* script) {
    set_screen(Screen{lock_offscreen, nullptr, nullptr});  // for the loading screen
    if (init_with_script(script, nullptr)) return true;  // no music: no audio call at all
    say_error("start-up failed");
    return false;
}

bool headless_compose(uint32_t t) {
    FrameTarget target(offscreen);
    return !run_demo(target, t).over;
}

const Image& headless_frame() { return frame; }


bool parse_demo_time(const char* text, uint32_t& ms) {
    if (!text || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || v > UINT32_MAX) return false;
    ms = uint32_t(v);
    return true;
}

bool parse_fps(int argc, char** argv, int& i, uint32_t& fps) {
    const std::string range = std::to_string(min_fps) + " to " + std::to_string(max_fps);
    if (i + 1 >= argc) {
        say_error("--fps needs a number from " + range);
        return false;
    }
    const char* text = argv[++i];
    if (parse_demo_time(text, fps) && fps >= min_fps && fps <= max_fps) return true;
    say_error("--fps " + std::string(text) + ": must be a whole number from " + range);
    return false;
}

namespace {

// "WxH" with two whole numbers (clamped far beyond any size taken, for the range check).
bool parse_dimensions(const std::string& text, Size& size) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    uint32_t w = 0, h = 0;
    if (!parse_demo_time(text.substr(0, x).c_str(), w) || !parse_demo_time(text.substr(x + 1).c_str(), h)) return false;
    size = {int32_t(std::min<uint32_t>(w, 1u << 30)), int32_t(std::min<uint32_t>(h, 1u << 30))};
    return true;
}

}  // namespace

bool parse_size(int argc, char** argv, int& i, Size& size) {
    if (i + 1 >= argc) {
        say_error("--size needs WxH (e.g. 1920x1080), 1080p or 4k");
        return false;
    }
    const std::string text = argv[++i];
    // One rule for case: "1080P", "4K" and "1920X1080" are the sizes their lower-case forms are.
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    Size read;
    if (lower == "1080p") {
        read = {1920, 1080};
    } else if (lower == "4k") {
        read = {3840, 2160};
    } else if (!parse_dimensions(lower, read)) {
        say_error("--size " + text + ": give WxH (e.g. 1920x1080), 1080p or 4k");
        return false;
    }
    if (read.w < min_output_size.w || read.h < min_output_size.h || read.w > max_output_size.w ||
        read.h > max_output_size.h) {
        const auto size_text = [](Size s) { return std::to_string(s.w) + "x" + std::to_string(s.h); };
        say_error("--size " + text + ": must be from " + size_text(min_output_size) + " to " +
                  size_text(max_output_size));
        return false;
    }
    size = read;
    return true;
}

uint32_t sequence_time(uint32_t i, uint32_t fps) { return paced_frame_time(i, fps); }

uint32_t sequence_frames(uint32_t demo_end, uint32_t fps) {
    // i * 1000 / fps <= end  <=>  i * 1000 < (end + 1) * fps
    return uint32_t(((uint64_t(demo_end) + 1) * fps + 999) / 1000);
}
