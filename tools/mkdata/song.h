// song.h — the tempo grid the music and the demo script share, and the song renderer.
//
// The tempo constants are header-only so the tests can check the script against them.
// 125 BPM at 44100 Hz makes every sixteenth a whole number of samples (5292) and every beat
// a whole number of milliseconds (480), so script times and music never drift apart.
// render_song is single-threaded and deterministic; the sink runs on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace mk {

constexpr int kSampleRate = 44100;
constexpr int kBpm = 125;
constexpr int kBeatMs = 60000 / kBpm;                  // 480
constexpr int kBarMs = 4 * kBeatMs;                    // 1920
constexpr int kStepSamples = kSampleRate * 60 / kBpm / 4;  // a sixteenth: 5292
constexpr int kBarSamples = 16 * kStepSamples;         // 84672
constexpr int kSongBars = 96;                          // the demo ends with the last bar
constexpr int kTailSamples = kSampleRate;              // one second for echoes to ring out

static_assert(kSampleRate * 60 % (kBpm * 4) == 0, "a sixteenth must be whole samples");
static_assert(60000 % kBpm == 0, "a beat must be whole milliseconds");

// Length in samples per channel of a song of `bars` bars.
constexpr int64_t song_samples(int bars) { return int64_t(bars) * kBarSamples + kTailSamples; }

struct StereoBuffer {
    std::vector<float> left, right;
};

// Receives finished samples in time order; each call continues where the previous one ended.
using SampleSink = std::function<void(const float* left, const float* right, std::size_t count)>;

// Renders the first `bars` bars of the song (1..kSongBars) plus the tail, bar by bar, and
// hands every sample that later bars can no longer change to `sink` as soon as it is final.
void render_song(int bars, const SampleSink& sink);
// The same, collected into one buffer.
StereoBuffer render_song(int bars);

}  // namespace mk
