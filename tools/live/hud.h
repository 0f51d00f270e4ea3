// hud.h — the live front end's on-screen text: the status line (demo time, active parts and
// their parameters, frame cost, transport state), the key help and script errors.
//
// Text is built by pure functions (testable without a frame) and drawn with our bitmap font
// into the composed frame, after composition, so it never affects what the parts draw.
// No state; single-threaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/image.h"
#include "tools/live/transport.h"

struct ActivePart {
    std::string name;
    int32_t param = 0;
};

// The one-line key help, shown on start (terminal and screen).
extern const char* const live_help;

// The instances drawn at t: at most two, in the walking order of the frame composition
// (spans listed in registration order, then schedule order).
std::vector<InstanceSpan> active_at(const std::vector<InstanceSpan>& spans, uint32_t t);

// "12.345s  tunnel:3 radial:0  7.2 ms  PAUSED  loop 10.000-20.000s"
std::string status_line(uint32_t t, const std::vector<ActivePart>& active, double frame_ms, const Transport& tr);

// Name for a screenshot taken at demo time t: "shot-0012345.png".
std::string screenshot_name(uint32_t t);

// Draws lines of text on a shaded band at the bottom (status, help) or top (errors, in red).
void draw_bottom_lines(Image& frame, const std::vector<std::string>& lines);
void draw_error_lines(Image& frame, const std::vector<std::string>& lines);
