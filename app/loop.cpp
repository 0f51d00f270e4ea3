// loop.cpp — the main loop's steps: frame pacing, the frame rate, Escape, and the lines a
// console shows for them.
#include <cstdio>

#include "app/screen.h"
#include "app/shell.h"
#include "demo/demo.h"

namespace {

void measure_frame_rate(LoopState& loop, uint32_t t) {
    if (t - loop.prev_fps_msec > 1999) {
        loop.frame_rate = float(loop.frames * (1 / ((t - loop.prev_fps_msec) * 0.001)));
        loop.frames = 0;
        loop.prev_fps_msec = t;
    } else {
        ++loop.frames;  // the frame of a report is not counted
    }
}

}  // namespace

LoopPass redraw(LoopState& loop, uint32_t t) {
    loop.frame_rate.reset();
    if (t - loop.prev_frame <= 24) return LoopPass{FrameResult::skipped};
    loop.prev_frame = t;
    const DemoFrame frame = show_demo_frame(t);
    if (frame.over) return LoopPass{FrameResult::over, frame.music_volume};
    measure_frame_rate(loop, t);
    return LoopPass{FrameResult::drawn, frame.music_volume};
}

uint32_t frame_due_in(const LoopState& loop, uint32_t t) {
    const uint32_t since = t - loop.prev_frame;
    return since <= 24 ? 25 - since : 0;
}

void on_escape(LoopState& loop, uint32_t t) {
    if (loop.esc_pressed) return;
    end_demo_at(t + 2000);
    loop.esc_pressed = true;
}

std::string frame_rate_line(float fps) {
    char line[64];
    // Carriage return first and blanks after, so the line overwrites itself.
    std::snprintf(line, sizeof line, "\rfps: %.2f    ", double(fps));
    return line;
}

std::string demo_time_line(uint32_t t) { return "msec = " + std::to_string(t) + "\n"; }
