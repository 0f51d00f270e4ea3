// shell.h — the SDL-free logic of the program's shell: the command line and the paced main
// loop's steps (frame pacing, frame-rate line, Escape and Space).
//
// Single-threaded; file-level state, one instance. The SDL front end (app/main.cpp) feeds
// it the demo time and the key events and acts on what redraw reports.
#pragma once

#include <cstdint>

struct Options {
    bool fullscreen = true;  // "-f" (default) / "-w"
    bool music = true;       // "-m" toggles
};

// Applies the switches in order. False after "unrecognized argument: ..." on standard error
// for an unknown two-character switch. "-wexo" loads the hidden progress-bar picture.
bool parse_args(int argc, char** argv, Options& options);

enum class FrameResult {
    skipped,  // less than 25 ms since the last frame
    drawn,    // a frame was composed and shown; apply the music volume now
    over,     // the demo time is past the end: shut down and exit with status 0
};

// One pass of the main loop at demo time t: composes a frame if at least 25 ms have passed
// since the last one, and prints the frame-rate line every two seconds.
FrameResult redraw(uint32_t t);
// Milliseconds from demo time t until redraw draws again (0: it would draw at t).
uint32_t frame_due_in(uint32_t t);
// Escape pressed at t: the first press ends the demo two seconds later; later ones do nothing.
void on_escape(uint32_t t);
// Space released at t: prints the demo time.
void on_space_released(uint32_t t);

// Back to the state before the first frame (pacing, frame counter, Escape flag).
void reset_loop();
