// loop.cpp — the main loop's steps: frame pacing, the frame-rate line, Escape and Space.
#include <cstdio>

#include "app/screen.h"
#include "app/shell.h"
#include "demo/demo.h"

namespace {

LoopState the_loop;  // the program's one loop, driven by the front ends

void report_frame_rate(LoopState& loop, uint32_t t) {
    if (t - loop.prev_fps_msec > 1999) {
        const float fps = float(loop.frames * (1 / ((t - loop.prev_fps_msec) * 0.001)));
        // Carriage return first and blanks after, so the line overwrites itself.
        std::printf("\rfps: %.2f    ", fps);
        std::fflush(stdout);
        loop.frames = 0;
        loop.prev_fps_msec = t;
    } else {
        ++loop.frames;  // the frame of a report is not counted
    }
}

}  // namespace

LoopPass redraw(LoopState& loop, uint32_t t) {
    if (t - loop.prev_frame <= 24) return LoopPass{FrameResult::skipped};
    loop.prev_frame = t;
    const DemoFrame frame = show_demo_frame(t);
    if (frame.over) return LoopPass{FrameResult::over, frame.music_volume};
    report_frame_rate(loop, t);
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

LoopPass redraw(uint32_t t) { return redraw(the_loop, t); }
uint32_t frame_due_in(uint32_t t) { return frame_due_in(the_loop, t); }
void on_escape(uint32_t t) { on_escape(the_loop, t); }

void on_space_released(uint32_t t) { std::printf("msec = %lu\n", static_cast<unsigned long>(t)); }
