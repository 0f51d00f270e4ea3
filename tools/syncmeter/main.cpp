// main.cpp — zolm-syncmeter: plays data/music.ogg through the music layer and reports, at
// points over a run, how far the layer's music clock (the demo time of the player and the
// live preview) is from the music actually being heard, and how far the plain clock started
// at the play call would be. Meant for SDL's dummy audio driver (scripts/sync-offset.sh).
//
// What is heard is found independently of the layer: a tap on the mixed output finds each
// buffer's place in the song by its samples, and a buffer is heard from the moment the device
// takes the buffer two after it (the device holds two buffers ahead, as the dummy driver
// does). Halfway through, the run seeks and later pauses, as the live preview does; for the
// buffers already queued at such a moment (about 70 ms) the clock holds the new position
// while the old sound ends, so those points are shown but left out of the figures.
#include <SDL.h>
#include <SDL_mixer.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "app/audio.h"
#include "app/frontend/help.h"
#include "diag/diagnostics.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int rate = 44100;
constexpr size_t match_frames = 32;  // sample frames compared to place a buffer in the song

std::vector<int16_t> song;  // the decoded song, interleaved stereo
Clock::time_point started;

struct Tapped {
    double at_ms;    // when the mixer handed it over, since start
    int64_t offset;  // its first sample frame in the song, -1 when silent or not found
    int frames;
};
std::mutex tapped_lock;
std::vector<Tapped> tapped;
int64_t expected = 0;  // where the next buffer most likely starts

double ms_since_start() { return std::chrono::duration<double, std::milli>(Clock::now() - started).count(); }

bool decode_song(const char* path) {
    OggVorbis_File vf;
    if (ov_fopen(path, &vf) != 0) return false;
    const vorbis_info* info = ov_info(&vf, -1);
    const bool ok = info && info->channels == 2 && info->rate == rate;
    char buffer[16384];
    int section = 0;
    for (long n; ok && (n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0;) {
        const size_t at = song.size();
        song.resize(at + size_t(n) / 2);
        std::memcpy(song.data() + at, buffer, size_t(n));
    }
    ov_clear(&vf);
    return ok && !song.empty();
}

bool matches(const int16_t* samples, int64_t frame) {
    if (frame < 0 || size_t(frame) + match_frames > song.size() / 2) return false;
    return std::memcmp(samples, song.data() + frame * 2, match_frames * 4) == 0;
}

// The buffer's first sample frame in the song: where the last one ended, else a full search.
int64_t place(const int16_t* samples, int frames) {
    if (size_t(frames) < match_frames || std::all_of(samples, samples + match_frames * 2, [](int16_t s) { return s == 0; }))
        return -1;
    if (matches(samples, expected)) return expected;
    for (int64_t f = 0; size_t(f) + match_frames <= song.size() / 2; ++f)
        if (matches(samples, f)) return f;
    return -1;
}

void tap(int, void* stream, int bytes, void*) {
    const int frames = bytes / 4;
    const int64_t offset = place(static_cast<const int16_t*>(stream), frames);
    if (offset >= 0) expected = offset + frames;
    std::lock_guard<std::mutex> hold(tapped_lock);
    tapped.push_back(Tapped{ms_since_start(), offset, frames});
}

// The song position (ms) heard at time t (ms since start), or a negative value when silent.
double truth_at(double t) {
    std::lock_guard<std::mutex> hold(tapped_lock);
    for (size_t j = 0; j + 3 < tapped.size(); ++j) {
        const double from = tapped[j + 2].at_ms, to = tapped[j + 3].at_ms;
        if (t < from || t >= to) continue;
        if (tapped[j].offset < 0) return -1;
        const double into = std::min(t - from, tapped[j].frames * 1000.0 / rate);
        return tapped[j].offset * 1000.0 / rate + into;
    }
    return -1;
}

struct Sample {
    double at_ms;
    uint32_t demo;   // the layer's music clock
    double plain;    // ms since the play call
    const char* note;
};

}  // namespace

constexpr const char* usage = "usage: zolm-syncmeter [seconds (at least 10)]\n";

int main(int argc, char** argv) {
    set_diagnostic_sink(print_diagnostic);
    if (asks_for_help(argc, argv)) {
        std::fputs(usage, stdout);
        std::fputs("Plays data/music.ogg for that many seconds (default 36), seeking and pausing halfway, and\n"
                   "reports how far the demo's music clock is from the music being heard. Meant for SDL's\n"
                   "dummy audio driver: scripts/sync-offset.sh runs it.\n",
                   stdout);
        return 0;
    }
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 36;
    if (seconds < 10) {
        std::fputs(usage, stderr);
        return 1;
    }
    if (!decode_song("data/music.ogg")) {
        std::fputs("zolm-syncmeter: data/music.ogg is not a 44.1 kHz stereo Ogg Vorbis file\n", stderr);
        return 1;
    }
    if (!audio_init(rate, 32)) {
        std::fprintf(stderr, "zolm-syncmeter: no audio device: %s\n", SDL_GetError());
        return 1;
    }
    AudioStream* stream = audio_open_stream("data/music.ogg");
    if (!stream) return 1;
    started = Clock::now();
    Mix_RegisterEffect(MIX_CHANNEL_POST, tap, nullptr, nullptr);
    audio_play(stream);
    const double played_at = ms_since_start();

    std::vector<Sample> samples;
    const int seek_at = seconds / 2 * 1000, pause_at = seek_at + 4000, resume_at = pause_at + 1000;
    double plain_base = played_at;  // the plain clock restarts its count at each seek
    uint32_t plain_from = 0;
    bool sought = false, paused = false, resumed = false;
    while (ms_since_start() < seconds * 1000.0) {
        SDL_Delay(25);
        const double now = ms_since_start();
        const char* note = "";
        if (!sought && now >= seek_at) {
            audio_seek(60000);
            plain_base = now, plain_from = 60000, sought = true, note = "seek to 60 s";
        } else if (!paused && now >= pause_at) {
            audio_pause();
            paused = true, note = "pause";
        } else if (!resumed && now >= resume_at) {
            uint32_t at = 0;
            audio_music_time(at);
            audio_resume();
            plain_from = at, plain_base = now, resumed = true, note = "resume";
        }
        uint32_t demo = 0;
        if (!audio_music_time(demo)) continue;
        const double plain = paused && !resumed ? -1 : plain_from + (now - plain_base);
        samples.push_back(Sample{ms_since_start(), demo, plain, note});
    }
    SDL_LockAudio();  // the tap stops adding while the samples are judged
    SDL_UnlockAudio();

    std::printf("%8s %10s %10s %10s %12s\n", "run s", "heard ms", "demo ms", "offset ms", "plain offset");
    double worst = 0, sum = 0;
    int counted = 0;
    double next_report = 0, last_event = -1e9;
    constexpr double settling_ms = 150;  // the queued buffers, with room to spare
    for (const Sample& s : samples) {
        if (*s.note) last_event = s.at_ms;
        const double heard = truth_at(s.at_ms);
        if (heard < 0) continue;  // silence: nothing to be in step with
        const double offset = s.demo - heard;
        const bool settling = s.at_ms - last_event < settling_ms;
        if (!settling) {
            worst = std::max(worst, std::fabs(offset));
            sum += std::fabs(offset);
            ++counted;
        }
        if (s.at_ms >= next_report || *s.note) {
            std::printf("%8.2f %10.0f %10u %+10.1f %+12.1f  %s%s\n", s.at_ms / 1000, heard, unsigned(s.demo), offset,
                        s.plain < 0 ? 0.0 : s.plain - heard, s.note, settling ? " (old sound still queued)" : "");
            if (!*s.note) next_report += 3000;
        }
    }
    if (counted == 0) {
        std::fputs("zolm-syncmeter: no music was heard\n", stderr);
        return 1;
    }
    std::printf("%d points over %d s (%.0f ms after each seek, pause and resume left out): mean |offset| %.1f ms, "
                "largest %.1f ms\n",
                counted, seconds, settling_ms, sum / counted, worst);
    SDL_Quit();
    return 0;
}
