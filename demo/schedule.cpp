// schedule.cpp — building, querying and comparing schedule values.
#include "demo/schedule.h"

#include <algorithm>

namespace {

bool same_slide(const Slide& a, const Slide& b) {
    return a.file == b.file && a.start == b.start && a.end == b.end && a.hold == b.hold && a.x0 == b.x0 &&
           a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

bool same_flash(const Flash& a, const Flash& b) {
    return a.time == b.time && a.dur == b.dur && a.colour == b.colour && a.strength == b.strength;
}

template <typename T>
void append(std::vector<T>& into, const std::vector<T>& more) {
    into.insert(into.end(), more.begin(), more.end());
}

}  // namespace

bool PartSchedule::operator==(const PartSchedule& o) const {
    return inst_start == o.inst_start && inst_end == o.inst_end && inst_local == o.inst_local &&
           param_time == o.param_time && param_value == o.param_value && tracks == o.tracks;
}

bool Schedule::operator==(const Schedule& o) const {
    const size_t n = std::max(parts.size(), o.parts.size());
    for (unsigned i = 0; i < n; ++i)
        if (part_schedule(*this, i) != part_schedule(o, i)) return false;
    return std::equal(slides.begin(), slides.end(), o.slides.begin(), o.slides.end(), same_slide) &&
           std::equal(flashes.begin(), flashes.end(), o.flashes.begin(), o.flashes.end(), same_flash) &&
           tempo == o.tempo;
}

PartSchedule& part_schedule(Schedule& schedule, unsigned index) {
    if (index >= schedule.parts.size()) schedule.parts.resize(size_t(index) + 1);
    return schedule.parts[index];
}

const PartSchedule& part_schedule(const Schedule& schedule, unsigned index) {
    static const PartSchedule nothing;
    return index < schedule.parts.size() ? schedule.parts[index] : nothing;
}

void add_instance(Schedule& schedule, unsigned part, uint32_t start, uint32_t end, bool local) {
    PartSchedule& ps = part_schedule(schedule, part);
    ps.inst_start.push_back(start);
    ps.inst_end.push_back(end);
    ps.inst_local.push_back(local);
}

void add_param_key(Schedule& schedule, unsigned part, uint32_t time, int32_t value) {
    PartSchedule& ps = part_schedule(schedule, part);
    ps.param_time.push_back(time);
    ps.param_value.push_back(value);
}

int32_t part_param(const Schedule& schedule, unsigned part, uint32_t time) {
    const PartSchedule& ps = part_schedule(schedule, part);
    int32_t value = 0;
    bool found = false;
    uint32_t best = 0;
    for (size_t k = 0; k < ps.param_time.size(); ++k) {
        // ">=" so that among keys of equal time the one added last wins.
        if (ps.param_time[k] <= time && (!found || ps.param_time[k] >= best)) {
            found = true;
            best = ps.param_time[k];
            value = ps.param_value[k];
        }
    }
    return value;
}

void add_value_key(Schedule& schedule, unsigned part, uint32_t value, const TrackKey& key) {
    add_track_key(part_schedule(schedule, part).tracks[value], key);
}

uint32_t scheduled_end(const Schedule& schedule) {
    uint32_t end = 0;
    for (const PartSchedule& ps : schedule.parts)
        for (const uint32_t e : ps.inst_end) end = std::max(end, e);
    return end;
}

void append_schedule(Schedule& into, const Schedule& more) {
    for (unsigned i = 0; i < more.parts.size(); ++i) {
        const PartSchedule& m = more.parts[i];
        if (m.empty()) continue;
        PartSchedule& ps = part_schedule(into, i);
        append(ps.inst_start, m.inst_start);
        append(ps.inst_end, m.inst_end);
        append(ps.inst_local, m.inst_local);
        append(ps.param_time, m.param_time);
        append(ps.param_value, m.param_value);
        for (const auto& [value, track] : m.tracks) merge_track(ps.tracks[value], track);
    }
    append(into.slides, more.slides);
    append(into.flashes, more.flashes);
    append(into.tempo, more.tempo);
}
