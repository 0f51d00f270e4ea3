// shell.h — the SDL-free logic of the program's shell: the command line and the paced main
// loop's steps (frame pacing, frame rate, Escape, and the lines a console shows for them).
//
// Single-threaded. The loop's state is a LoopState value that each front end (app/main.cpp,
// the browser page) keeps, feeding it the demo time and the key events and acting on what
// redraw reports; the front ends print the loop's lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/scaler.h"

struct Options {
    bool fullscreen = true;  // "-f" (default) / "-w"
    bool music = true;       // "-m" toggles
    ScalePolicy scale = ScalePolicy::sharp;  // "--scale sharp|integer|native"
};

enum class ArgsOutcome {
    run,         // options set: start the demo
    help_shown,  // "--help" or "-help": the usage is on standard output; exit with status 0
    refused,     // "unrecognized argument: ..." and a usage line on standard error; exit with status 1
};

// Applies the switches in order. "--scale" takes the next argument as the policy (or
// "--scale=<policy>"); a missing or unknown policy is refused with the three names. Any other
// argument beginning with "-" than "-f", "-w", "-m", "-wexo", "--help" and "-help" is refused
// ("-h" with the whole usage after the line); words without "-" are ignored. Nothing is
// applied unless every argument passes, and "--help" or a refusal ends the parse at that
// argument. "-wexo" loads the hidden progress-bar picture.
ArgsOutcome parse_args(int argc, char** argv, Options& options);
// The policy "--scale" names: "sharp", "integer" or "native"; nothing for any other word.
std::optional<ScalePolicy> scale_policy_named(std::string_view name);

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
    // The frames a second over the last two seconds, when the last pass measured them (one
    // pass every two seconds of demo time); the front end shows it with frame_rate_line.
    std::optional<float> frame_rate;
};

// One pass of the main loop at demo time t: composes a frame if at least 25 ms have passed
// since the last one, and measures the frame rate every two seconds (loop.frame_rate).
FrameResult redraw(LoopState& loop, uint32_t t);
// Milliseconds from demo time t until redraw draws again (0: it would draw at t).
uint32_t frame_due_in(const LoopState& loop, uint32_t t);
// Escape pressed at t: the first press ends the demo two seconds later; later ones do nothing.
void on_escape(LoopState& loop, uint32_t t);

// The frame-rate line, "\rfps: <fps to 2 places>    ": a carriage return first, blanks after
// and no line end, so that on a terminal each overwrites the one before.
std::string frame_rate_line(float fps);
// The line shown when Space is released at demo time t: "msec = <t>" and a line end.
std::string demo_time_line(uint32_t t);
