// music_clock.h — where the music reaching the listener is, worked out from the mixer's progress.
//
// The mixer hands the device one buffer at a time, and a buffer mixed now is heard only after
// the buffers the device already holds. The clock counts the sample frames mixed (reported
// after each buffer, with the millisecond clock reading then) and the points at which the
// music was started, moved or paused, and gives the music position being heard at any clock
// reading: it stays at the start point until the first buffer holding it is heard. SDL-free
// and without locks: the audio layer calls it under the mixer's lock.
#pragma once

#include <cstdint>
#include <optional>

struct MusicClock {
    uint32_t rate = 44100;          // sample frames a second
    uint32_t buffer_frames = 1024;  // sample frames of one mixed buffer
    uint32_t queued_buffers = 2;    // buffers the device holds ahead of the one just mixed
    uint64_t mixed = 0;             // sample frames mixed so far
    uint32_t mixed_at = 0;          // clock reading (ms) when the last buffer was mixed
    bool playing = false;           // music started and not stopped
    uint64_t segment_start = 0;     // `mixed` when the music last started, moved or resumed
    uint32_t segment_position = 0;  // the music's position (ms) there
    bool paused = false;
    uint64_t paused_at = 0;         // `mixed` when it was paused
};

// A buffer of `frames` sample frames has just been mixed, at clock reading now (ms).
void clock_mixed(MusicClock& clock, uint32_t frames, uint32_t now);
// The music plays from position_ms, starting with the next buffer mixed.
void clock_play(MusicClock& clock, uint32_t position_ms);
void clock_pause(MusicClock& clock);
void clock_resume(MusicClock& clock);
void clock_stop(MusicClock& clock);
// The music position (ms) being heard at clock reading now; nothing while stopped.
std::optional<uint32_t> clock_heard(const MusicClock& clock, uint32_t now);
