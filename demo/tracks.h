// tracks.h — values that move on curves: a track is the keys set on one value of one part,
// and its value at a time is interpolated between the keys around it.
//
// Plain data and pure functions; the schedule holds the tracks, the timeline evaluates them
// for each frame a part draws.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// How a track moves from a key to the next one; the key that starts a stretch decides.
enum class Interpolation : uint8_t {
    step,    // holds the key's value until the next key
    linear,  // a straight line
    smooth,  // smoothstep: u * u * (3 - 2u), flat at both keys
    ramp,    // quadratic ease-in: u * u, flat at the key and fastest into the next
};

struct TrackKey {
    uint32_t time = 0;  // demo ms, as the part's frame function gets it
    float value = 0;
    Interpolation mode = Interpolation::linear;
    bool operator==(const TrackKey& o) const { return time == o.time && value == o.value && mode == o.mode; }
};

// A track's keys in time order; of keys with equal times the one set last comes last.
using Track = std::vector<TrackKey>;

// Adds key to track, after every key of its time or earlier. Costs up to the track's length:
// keys arriving in falling time order should be appended and put in order once instead.
void add_track_key(Track& track, const TrackKey& key);

// Puts keys that were appended in any time order into time order, keys of equal time in the
// order they were appended: what adding them one by one gives, in O(n log n).
void order_track(Track& track);

// Adds more's keys (in time order) as add_track_key one by one would, in linear time.
void merge_track(Track& into, const Track& more);

// The track's value at time: fallback before the first key (and for no key), the last key's
// value from the last key on, and between two keys the first key's interpolation.
float track_value(const Track& track, float fallback, uint32_t time);

// The interpolation's word in scripts ("step", "linear", "smooth", "ramp"), and back.
const char* interpolation_name(Interpolation mode);
std::optional<Interpolation> interpolation_named(const std::string& word);
