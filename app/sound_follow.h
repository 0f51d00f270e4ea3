// sound_follow.h — which clock the picture follows: the music being heard while the sound
// device keeps pace, the system clock while it does not.
//
// Demo time is normally the position of the music being heard, so the picture keeps in step
// with the sound. A device that stops taking sound (or takes it far slower than it plays)
// would otherwise hold the picture, and with it the end of the demo and the fade after
// Escape, for as long as it stalls. Every quarter second the progress of the heard position
// is compared with the system clock's: below half the pace the demo goes on by the system
// clock from where it was. Once the device keeps pace again the music is moved to the demo
// time (the picture does not jump back; it waits, a few buffers long, for that sound to be
// heard) and the picture follows the sound again.
//
// SDL-free and single-threaded: the front end hands in clock readings and heard positions
// and acts on the returned step (warn, move the music).
#pragma once

#include <cstdint>
#include <optional>

// The one warning printed the first time the device falls behind (labelled "WARNING: ").
constexpr const char* sound_stall_warning =
    "the sound device is not keeping up; the picture follows the system clock until it does";

// How long the heard position is watched before its pace is judged (ms of the system clock).
constexpr uint32_t pace_window_ms = 250;

struct SoundFollow {
    uint32_t base = 0;          // clock reading at which demo time 0 was, by the system clock
    bool on_sound = true;       // demo time is the heard position
    bool warned = false;        // the warning has been given (once a run)
    bool window_open = false;   // a pace check is under way
    uint32_t window_ticks = 0;  // clock reading at its start
    uint32_t window_heard = 0;  // heard position then
};

struct FollowStep {
    uint32_t demo = 0;             // the demo time now
    bool warn = false;             // the device fell behind for the first time: print the warning
    std::optional<uint32_t> seek;  // the device keeps pace again: play the music from here
};

// Demo time `demo` at clock reading now: at the start and after every jump the front end makes
// (seek, loop, resume). Whether the sound is followed, and the warning given, carry over.
void follow_start(SoundFollow& follow, uint32_t now, uint32_t demo = 0);

// The demo time at clock reading now, given the heard position (nothing when no music plays:
// no device, music off or played to its end; the system clock then runs on from there).
FollowStep follow_step(SoundFollow& follow, uint32_t now, std::optional<uint32_t> heard);
