// schedule.h — the schedule as one value: when each part runs and with which parameter, and
// the slides and flashes laid over the frames. The script reader produces one, the timeline
// plays the one it is given, and a tool that wants another simply builds another.
//
// Plain data with value semantics; the functions below change only the value passed in.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "demo/overlays.h"  // Slide, Flash
#include "demo/tempo.h"     // TempoMark
#include "demo/tracks.h"    // Track

// One part's instances (element j of the inst_ sequences is instance j) and parameter keys
// (element k of the param_ sequences is key k), in the order the script gave them, and the
// tracks of its values.
struct PartSchedule {
    std::vector<uint32_t> inst_start;  // inclusive, demo ms
    std::vector<uint32_t> inst_end;    // exclusive, demo ms
    std::vector<bool> inst_local;      // run function gets time since the instance's start
    std::vector<uint32_t> param_time;
    std::vector<int32_t> param_value;
    std::map<uint32_t, Track> tracks;  // by the index of the value in the part's table

    bool empty() const { return inst_start.empty() && param_time.empty() && tracks.empty(); }
    bool operator==(const PartSchedule& o) const;
    bool operator!=(const PartSchedule& o) const { return !(*this == o); }
};

// The registered parts' names and their indices; a name registered twice names the later part.
using PartNames = std::map<std::string, unsigned>;

struct Schedule {
    std::vector<PartSchedule> parts;  // by part index; parts past the end have nothing scheduled
    std::vector<Slide> slides;        // script order, which is also drawing order
    std::vector<Flash> flashes;       // script order
    std::vector<TempoMark> tempo;     // script order; for showing bars and beats, not for drawing

    // Equal schedules play alike: the slides' picture views and the empty parts past the end
    // of the shorter one do not count.
    bool operator==(const Schedule& o) const;
    bool operator!=(const Schedule& o) const { return !(*this == o); }
};

// Part index's entry, added (with those before it) when missing.
PartSchedule& part_schedule(Schedule& schedule, unsigned index);
// Part index's entry, or an empty one when the schedule has none.
const PartSchedule& part_schedule(const Schedule& schedule, unsigned index);

void add_instance(Schedule& schedule, unsigned part, uint32_t start, uint32_t end, bool local);
void add_param_key(Schedule& schedule, unsigned part, uint32_t time, int32_t value);
// The parameter of part at time: the value of the latest key at or before time (among keys of
// equal time the one added last); 0 without such a key.
int32_t part_param(const Schedule& schedule, unsigned part, uint32_t time);
// Sets a key on the track of part's value number value (an index into the part's table).
void add_value_key(Schedule& schedule, unsigned part, uint32_t value, const TrackKey& key);
// The greatest instance end time over all parts (0 without instances).
uint32_t scheduled_end(const Schedule& schedule);
// Appends everything of more after what into holds, as if its commands had been read next.
void append_schedule(Schedule& into, const Schedule& more);
