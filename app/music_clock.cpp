// music_clock.cpp — the music position being heard, from the count of mixed sample frames.
#include "app/music_clock.h"

#include <algorithm>

namespace {

uint32_t frames_to_ms(const MusicClock& clock, uint64_t frames) { return uint32_t(frames * 1000 / clock.rate); }

}  // namespace

void clock_mixed(MusicClock& clock, uint32_t frames, uint32_t now) {
    clock.mixed += frames;
    clock.mixed_at = now;
}

void clock_play(MusicClock& clock, uint32_t position_ms) {
    clock.playing = true;
    clock.paused = false;
    clock.segment_start = clock.mixed;
    clock.segment_position = position_ms;
}

void clock_pause(MusicClock& clock) {
    if (!clock.playing || clock.paused) return;
    clock.paused = true;
    clock.paused_at = clock.mixed;
}

void clock_resume(MusicClock& clock) {
    if (!clock.playing || !clock.paused) return;
    clock_play(clock, clock.segment_position + frames_to_ms(clock, clock.paused_at - clock.segment_start));
}

void clock_stop(MusicClock& clock) { clock.playing = clock.paused = false; }

std::optional<uint32_t> clock_heard(const MusicClock& clock, uint32_t now) {
    if (!clock.playing) return std::nullopt;
    // The oldest buffer the device holds began to be heard when the last one was mixed; it
    // is heard at the real rate, up to the start of the next one.
    const int64_t mixed = int64_t(clock.mixed), buffer = clock.buffer_frames;
    const int32_t elapsed = std::max<int32_t>(0, int32_t(now - clock.mixed_at));  // clock may wrap
    const int64_t since = int64_t(elapsed) * clock.rate / 1000;
    const int64_t heard = std::min(mixed - (clock.queued_buffers + 1) * buffer + since,
                                   mixed - int64_t(clock.queued_buffers) * buffer);
    int64_t into = std::max<int64_t>(0, heard - int64_t(clock.segment_start));
    if (clock.paused) into = std::min(into, int64_t(clock.paused_at - clock.segment_start));
    return clock.segment_position + frames_to_ms(clock, uint64_t(into));
}
