// tracks.cpp — key insertion and interpolation of tracks.
#include "demo/tracks.h"

#include <algorithm>
#include <cstddef>

namespace {

// The share 0..1 of the way from a key to the next one that mode covers at u of the time.
float eased(Interpolation mode, float u) {
    switch (mode) {
        case Interpolation::step: return 0.0f;
        case Interpolation::linear: return u;
        case Interpolation::smooth: return u * u * (3.0f - 2.0f * u);
        case Interpolation::ramp: return u * u;
    }
    return u;
}

bool earlier(const TrackKey& a, const TrackKey& b) { return a.time < b.time; }

}  // namespace

void add_track_key(Track& track, const TrackKey& key) {
    const auto after = std::upper_bound(track.begin(), track.end(), key.time,
                                        [](uint32_t t, const TrackKey& k) { return t < k.time; });
    track.insert(after, key);
}

void order_track(Track& track) {
    if (!std::is_sorted(track.begin(), track.end(), earlier)) std::stable_sort(track.begin(), track.end(), earlier);
}

void merge_track(Track& into, const Track& more) {
    const auto before = into.size();
    into.insert(into.end(), more.begin(), more.end());
    // Stable: of equal times, into's keys stay before more's.
    std::inplace_merge(into.begin(), into.begin() + std::ptrdiff_t(before), into.end(), earlier);
}

float track_value(const Track& track, float fallback, uint32_t time) {
    const auto next = std::upper_bound(track.begin(), track.end(), time,
                                       [](uint32_t t, const TrackKey& k) { return t < k.time; });
    if (next == track.begin()) return fallback;
    const TrackKey& from = *(next - 1);
    if (next == track.end() || from.mode == Interpolation::step) return from.value;
    // next->time > time >= from.time, so the span is at least 1 ms.
    const float u = float(time - from.time) / float(next->time - from.time);
    return from.value + (next->value - from.value) * eased(from.mode, u);
}

const char* interpolation_name(Interpolation mode) {
    switch (mode) {
        case Interpolation::step: return "step";
        case Interpolation::linear: return "linear";
        case Interpolation::smooth: return "smooth";
        case Interpolation::ramp: return "ramp";
    }
    return "linear";
}

std::optional<Interpolation> interpolation_named(const std::string& word) {
    for (const Interpolation m :
         {Interpolation::step, Interpolation::linear, Interpolation::smooth, Interpolation::ramp})
        if (word == interpolation_name(m)) return m;
    return std::nullopt;
}
