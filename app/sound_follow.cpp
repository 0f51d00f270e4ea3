// sound_follow.cpp — following the heard music while the device keeps pace, the system clock
// while it does not.
#include "app/sound_follow.h"

namespace {

void open_window(SoundFollow& f, uint32_t now, uint32_t heard) {
    f.window_open = true;
    f.window_ticks = now;
    f.window_heard = heard;
}

// Judges the pace at the end of a window and switches clocks; the window starts again.
void check_pace(SoundFollow& f, FollowStep& step, uint32_t now, uint32_t heard, uint32_t by_clock) {
    // Half the pace at least: a device that only lags its buffers still counts as keeping up.
    const bool keeps_pace = 2 * uint64_t(heard - f.window_heard) >= uint64_t(now - f.window_ticks);
    open_window(f, now, heard);
    if (f.on_sound && !keeps_pace) {
        f.on_sound = false;
        step.warn = !f.warned;
        f.warned = true;
    } else if (!f.on_sound && keeps_pace) {
        f.on_sound = true;
        step.seek = by_clock;
        f.window_heard = by_clock;  // the music plays from there
    }
}

}  // namespace

void follow_start(SoundFollow& f, uint32_t now, uint32_t demo) {
    f.base = now - demo;
    f.window_open = false;
}

FollowStep follow_step(SoundFollow& f, uint32_t now, std::optional<uint32_t> heard) {
    FollowStep step;
    const uint32_t by_clock = now - f.base;  // the clock may wrap: unsigned difference
    if (!heard) {
        f.window_open = false;
        step.demo = by_clock;
    } else {
        if (!f.window_open)
            open_window(f, now, *heard);
        else if (now - f.window_ticks >= pace_window_ms)
            check_pace(f, step, now, *heard, by_clock);
        // After the music was moved to the demo time, the heard position holds there until that
        // sound is heard: the picture waits for it instead of jumping back.
        step.demo = !f.on_sound ? by_clock : step.seek ? *step.seek : *heard;
    }
    f.base = now - step.demo;
    return step;
}
