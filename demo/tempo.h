// tempo.h — the tempo a script sets and demo times as bars and beats.
//
// Bars and beats count from 1, as musicians count them: "1:1" is where the tempo was set (the
// tframe base of its bpm line), "1:2" one beat later, "2:1" one bar later. Plain values and
// pure functions; the script reader resolves bar:beat times with them and the authoring tools
// show positions and bar lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TempoMark {
    uint32_t from = 0;  // demo ms of bar 1, beat 1
    double bpm = 120;   // beats per minute, above 0
    uint32_t beats_per_bar = 4;

    bool operator==(const TempoMark& o) const {
        return from == o.from && bpm == o.bpm && beats_per_bar == o.beats_per_bar;
    }
    bool operator!=(const TempoMark& o) const { return !(*this == o); }
};

// The length of a beat in ms, not rounded.
inline double beat_length(const TempoMark& m) { return 60000.0 / m.bpm; }

// The mark in force at t: the latest-starting one that starts at or before t (of equal starts,
// the one set last), or none.
std::optional<TempoMark> tempo_at(const std::vector<TempoMark>& marks, uint32_t t);

// Bars and beats of t under m, t at or after m.from: bar from 1, beat from 1 with its fraction.
struct BarBeat {
    uint64_t bar = 1;
    double beat = 1;
};
BarBeat bar_beat(const TempoMark& m, uint32_t t);
// "17:3.50": the beat to two decimals, truncated so a position never shows the next beat early.
std::string bar_beat_text(const BarBeat& position);

// The starts of the bars (demo ms, rounded) that lie in [from, to), every mark's bars up to the
// start of the next mark in time, ascending; at most `limit` of them.
std::vector<uint32_t> bar_starts(const std::vector<TempoMark>& marks, uint32_t from, uint32_t to, size_t limit);
