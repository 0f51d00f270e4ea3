// shell.h — the SDL-free logic of the program's shell: the paced main loop's steps (frame
// pacing, frame-rate line, Escape and Space). The command line is app/frontend/options.h.
//
// Single-threaded. The loop's state is a LoopState value; the front ends (app/main.cpp, the
// browser page) drive the program's one loop through the entry points without one, feeding
// it the demo time and the key events and acting on what redraw reports.
#pragma once

#include <cstdint>

enum class FrameResult {
    skipped,  // less than 25 ms since the last frame
    drawn,    // a frame was composed and shown; apply the music volume now
    over,     // the demo time is past the end: shut down and exit with status 0
};

// What the main loop remembers between passes. A fresh value is the state before the first
// frame.
struct LoopState {
    uint32_t prev_frame = uint32_t(-100);  // demo time of the last frame; so the first call draws
    uint32_t prev_fps_msec = 0;            // demo time of the last frame-rate line
    int32_t frames = 0;                    // frames drawn since that line, not counting its own
    bool esc_pressed = false;              // Escape has already set the end
};

// One pass of the main loop at demo time t: composes a frame if at least 25 ms have passed
// since the last one, and prints the frame-rate line every two seconds.
FrameResult redraw(LoopState& loop, uint32_t t);
// Milliseconds from demo time t until redraw draws again (0: it would draw at t).
uint32_t frame_due_in(const LoopState& loop, uint32_t t);
// Escape pressed at t: the first press ends the demo two seconds later; later ones do nothing.
void on_escape(LoopState& loop, uint32_t t);

// The same steps on the program's one loop.
FrameResult redraw(uint32_t t);
uint32_t frame_due_in(uint32_t t);
void on_escape(uint32_t t);

// Space released at t: prints the demo time.
void on_space_released(uint32_t t);
