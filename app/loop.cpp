// loop.cpp — the main loop's steps: frame pacing, the frame-rate line, Escape and Space.
#include <cstdio>

#include "app/shell.h"
#include "demo/demo.h"

namespace {

constexpr uint32_t initial_prev_frame = uint32_t(-100);  // so the very first call draws

uint32_t prev_frame = initial_prev_frame;
uint32_t prev_fps_msec = 0;
int32_t frames = 0;
bool esc_pressed = false;

void report_frame_rate(uint32_t t) {
    if (t - prev_fps_msec > 1999) {
        const float fps = float(frames * (1 / ((t - prev_fps_msec) * 0.001)));
        // Carriage return first and blanks after, so the line overwrites itself.
        std::printf("\rfps: %.2f    ", fps);
        std::fflush(stdout);
        frames = 0;
        prev_fps_msec = t;
    } else {
        ++frames;  // the frame of a report is not counted
    }
}

}  // namespace

FrameResult redraw(uint32_t t) {
    if (t - prev_frame <= 24) return FrameResult::skipped;
    prev_frame = t;
    if (run_demo(t)) return FrameResult::over;
    report_frame_rate(t);
    return FrameResult::drawn;
}

uint32_t frame_due_in(uint32_t t) {
    const uint32_t since = t - prev_frame;
    return since <= 24 ? 25 - since : 0;
}

void on_escape(uint32_t t) {
    if (esc_pressed) return;
    end_demo_at(t + 2000);
    esc_pressed = true;
}

void on_space_released(uint32_t t) { std::printf("msec = %lu\n", static_cast<unsigned long>(t)); }

void reset_loop() {
    prev_frame = initial_prev_frame;
    prev_fps_msec = 0;
    frames = 0;
    esc_pressed = false;
}
