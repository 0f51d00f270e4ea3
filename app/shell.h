// shell.h — the SDL-free logic of the program's shell: the paced main loop's steps (frame
// pacing, frame rate, Escape, and the lines a console shows for them). The command line is
// app/frontend/options.h.
//
// Single-threaded. The loop's state is a LoopState value that each front end (app/main.cpp,
// the browser page) keeps, feeding it the demo time and the key events and acting on what
// redraw reports; the front ends print the loop's lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class FrameResult {
    skipped,  // less than 25 ms since the last frame
    drawn,    // a frame was composed and shown; apply the music volume now
    over,     // the demo time is past the end: shut down and exit with status 0
};

// What one pass of the loop did, and for a drawn frame the volume 0..255 the music should
// play at from now on (lowered by the end fade).
struct LoopPass {
    FrameResult result = FrameResult::skipped;
    int32_t music_volume = 255;
};

// What the main loop remembers between passes. A fresh value is the state before the first
// frame.
struct LoopState {
    uint32_t prev_frame = uint32_t(-100);  // demo time of the last frame; so the first call draws
    uint32_t prev_fps_msec = 0;            // demo time of the last frame-rate line
    int32_t frames = 0;                    // frames drawn since that line, not counting its own
    bool esc_pressed = false;              // Escape has already set the end
    // The frames a second over the last two seconds, when the last pass measured them (one
    // pass every two seconds of demo time); the front end shows it with frame_rate_line.
    std::optional<float> frame_rate;
};

// One pass of the main loop at demo time t: composes a frame onto the screen (app/screen.h) if
// at least 25 ms have passed since the last one, and measures the frame rate every two seconds
// (loop.frame_rate).
LoopPass redraw(LoopState& loop, uint32_t t);
// Milliseconds from demo time t until redraw draws again (0: it would draw at t).
uint32_t frame_due_in(const LoopState& loop, uint32_t t);
// Escape pressed at t: the first press ends the demo two seconds later; later ones do nothing.
void on_escape(LoopState& loop, uint32_t t);

// The frame-rate line, "\rfps: <fps to 2 places>    ": a carriage return first, blanks after
// and no line end, so that on a terminal each overwrites the one before.
std::string frame_rate_line(float fps);
// The line shown when Space is released at demo time t: "msec = <t>" and a line end.
std::string demo_time_line(uint32_t t);
