// transport.h — play, pause, seek and loop over demo time, as pure functions of a clock reading.
//
// The live front end keeps one Transport and feeds it the millisecond clock; nothing here reads
// a clock itself, so every behaviour can be checked with made-up readings. Demo time is clamped
// to [0, end]: playing into the end stops there, paused, instead of ending the program.
// Also offers the instance navigation of the seek keys over a list of instance spans.
// No state of its own; single-threaded.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/overlay/chart.h"  // InstanceSpan

struct Transport {
    uint32_t base_time = 0;   // demo time at base_ticks
    uint32_t base_ticks = 0;  // clock reading at which base_time held
    bool paused = false;
    bool looping = false;
    uint32_t loop_start = 0;  // a loop plays [loop_start, loop_end) over and over
    uint32_t loop_end = 0;
    uint32_t end = 0;         // the demo end: the last time that is shown
};

// A transport that starts playing demo time 0 at the clock reading now.
Transport transport_start(uint32_t now, uint32_t end);
// Demo time at the clock reading now.
uint32_t transport_time(const Transport& tr, uint32_t now);
// Jump to target (clamped to [0, end]); play or pause state is kept.
Transport transport_seek(const Transport& tr, uint32_t now, uint32_t target);
// Jump by delta ms from the current time, stopping at 0 and at the end.
Transport transport_step(const Transport& tr, uint32_t now, int64_t delta);
Transport transport_toggle_pause(const Transport& tr, uint32_t now);
// Loop from the current time to loop_end; a loop_end not after the current time clears it.
Transport transport_set_loop(const Transport& tr, uint32_t now, uint32_t loop_end);
Transport transport_clear_loop(const Transport& tr);
// A new demo end (the script changed); the current time is clamped to it.
Transport transport_set_end(const Transport& tr, uint32_t now, uint32_t end);

// Called once per frame: a transport that jumped back to the loop start (keeping the
// overshoot) or stopped at the end, or nothing when playing goes on as before. The caller
// moves the music along when something is returned.
std::optional<Transport> transport_advance(const Transport& tr, uint32_t now);

// Navigation over the scheduled instances, for the PageUp, PageDown and L keys.
// The latest instance start before t (0 when there is none).
uint32_t previous_start(const std::vector<InstanceSpan>& spans, uint32_t t);
// The earliest instance start after t, if any.
std::optional<uint32_t> next_start(const std::vector<InstanceSpan>& spans, uint32_t t);
// The earliest instance end after t, if any.
std::optional<uint32_t> next_end(const std::vector<InstanceSpan>& spans, uint32_t t);
