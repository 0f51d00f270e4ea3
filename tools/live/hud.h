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

#include "demo/tempo.h"
#include "image/image.h"
#include "tools/live/transport.h"

struct ActivePart {
    std::string name;
    int32_t param = 0;
};

// The current value of one part value that a track moves.
struct TrackReading {
    std::string part;
    std::string value;
    float current = 0;
};

// "tunnel.speed 2.5  radial.smear 0.65": the values tracks move in the active parts, two
// blanks apart (wrap_text breaks there); "" when no track is set on them.
std::string values_line(const std::vector<TrackReading>& readings);

// The one-line key help, shown on start (terminal and screen).
extern const char* const live_help;

// The instances drawn at t: at most two, in the walking order of the frame composition
// (spans listed in registration order, then schedule order).
std::vector<InstanceSpan> active_at(const std::vector<InstanceSpan>& spans, uint32_t t);

// "12.345s  tunnel:3 radial:0  7.2 ms  PAUSED  loop 10.000-20.000s"; with a position in bars
// and beats (bar_beat_label) it follows the time: "12.345s 7:2.75  tunnel:3 ...".
std::string status_line(uint32_t t, const std::vector<ActivePart>& active, double frame_ms, const Transport& tr,
                        const std::string& position = "");
// The bar:beat of t under the tempo in force there ("7:2.75"), or "" when no tempo is set.
std::string bar_beat_label(const std::vector<TempoMark>& tempo, uint32_t t);
// Text cut at its double blanks into lines at most width pixels wide (a longer piece stands alone).
std::vector<std::string> wrap_text(const std::string& text, int width);

// Name for a screenshot taken at demo time t: "shot-0012345.png".
std::string screenshot_name(uint32_t t);

// The line under the messages shown when more were left off: "... and 12 more messages (all
// on the console)".
std::string more_messages_line(uint64_t more);

// Draws lines of text on a shaded band at the bottom (status, help) or top (errors, in red);
// the errors end with more_messages_line when more were left off.
void draw_bottom_lines(Image& frame, const std::vector<std::string>& lines);
void draw_error_lines(Image& frame, const std::vector<std::string>& lines, uint64_t more = 0);
