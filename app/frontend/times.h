// times.h — the times the front ends' options take (zolm-live's "--at", zolm-render's frame
// time, "--from" and "--to"), in the forms a script writes them.
//
// Milliseconds and seconds are known as soon as they are read. Bars and beats depend on the
// tempo the script sets, so such a time is kept as written and resolved once the script has
// been read, under the tempo marks the reading put in the schedule. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "demo/tempo.h"  // TempoMark

// A time as the front ends take it without a tempo: whole milliseconds ("1500") or seconds
// with a trailing "s" and at most three decimals ("90s", "1.5s"). Nothing for any other text
// or a time beyond 2^32 - 1 ms.
std::optional<uint32_t> parse_time(std::string_view text);

// How a time option is written, for messages: "in ms (1500), seconds (1.5s), or ...".
extern const char* const time_forms;

// A time option as written on the command line.
struct OptionTime {
    enum class Form { ms, bar_beat, beats };
    Form form = Form::ms;
    std::string text;  // as written, for messages
    uint32_t ms = 0;   // ms: the time
    uint64_t bar = 0;  // bar_beat: the bar, from 1
    double beat = 0;   // bar_beat: the beat in the bar, from 1; beats: how many beats from 1:1
};

// Reads a time option: ms or seconds as parse_time, "<bar>:<beat>" (both from 1, the bar whole
// with at most 9 digits, the beat with decimals: "17:3", "17:3.5") or "<beats>b" ("12b", "0.5b").
// Nothing for any other text.
std::optional<OptionTime> read_option_time(std::string_view text);

// The demo ms of a time option under the script's tempo marks (Schedule::tempo, in script
// order). ms and seconds stand as written. A bar:beat or beat time is taken where the live
// preview's status line first shows it: under the marks in time order (of marks set at the
// same time only the last counts), the first time that lies before the next mark starts,
// counted from where the mark was set exactly as the script reader counts the same token read
// right after that mark's bpm line (with one bpm line read at tframe base 0, the token's time
// in the script). Nothing, with why set to the reason, when the script sets no tempo, the beat
// lies past its bar or the time past 2^32 - 1 ms.
std::optional<uint32_t> resolve_option_time(const OptionTime& time, const std::vector<TempoMark>& tempo,
                                            std::string& why);
