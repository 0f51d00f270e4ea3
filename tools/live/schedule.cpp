// schedule.cpp — reading the demo module's schedule into a value and writing it back.
#include "tools/live/schedule.h"

#include <algorithm>

#include "demo/demo.h"
#include "demo/demoscript.h"  // reset_demo_script: the tframe base

bool PartSchedule::operator==(const PartSchedule& o) const {
    return name == o.name && inst_start == o.inst_start && inst_end == o.inst_end && inst_local == o.inst_local &&
           param_time == o.param_time && param_value == o.param_value;
}

bool SlideEntry::operator==(const SlideEntry& o) const {
    return file == o.file && start == o.start && end == o.end && hold == o.hold && x0 == o.x0 && y0 == o.y0 &&
           x1 == o.x1 && y1 == o.y1;
}

bool Schedule::operator==(const Schedule& o) const {
    const auto same_flash = [](const Flash& a, const Flash& b) {
        return a.time == b.time && a.dur == b.dur && a.colour == b.colour;
    };
    return parts == o.parts && slides == o.slides && demo_end == o.demo_end &&
           std::equal(flashes.begin(), flashes.end(), o.flashes.begin(), o.flashes.end(), same_flash);
}

Schedule current_schedule() {
    Schedule s;
    const std::vector<PStruct>& parts = registered_parts();
    for (unsigned i = 0; i < parts.size(); ++i) {
        const PStruct& p = parts[i];
        s.parts.push_back(
            PartSchedule{part_name(i), p.inst_start, p.inst_end, p.inst_local, p.param_time, p.param_value});
    }
    for (const Slide& sl : scheduled_slides())
        s.slides.push_back(SlideEntry{sl.file, sl.start, sl.end, sl.hold, sl.x0, sl.y0, sl.x1, sl.y1});
    s.flashes = scheduled_flashes();
    s.demo_end = get_demo_end();
    return s;
}

void clear_schedule() {
    reset_timeline();
    reset_overlays();
    reset_demo_script();
}

bool restore_schedule(const Schedule& s) {
    clear_schedule();
    for (const PartSchedule& p : s.parts) {
        for (size_t j = 0; j < p.inst_start.size(); ++j)
            add_part_inst(p.name, p.inst_start[j], p.inst_end[j], p.inst_local[j]);
        for (size_t k = 0; k < p.param_time.size(); ++k) set_part_param(p.name, p.param_time[k], p.param_value[k]);
    }
    for (const SlideEntry& sl : s.slides) add_slide(sl.file, sl.start, sl.end, sl.hold, sl.x0, sl.y0, sl.x1, sl.y1);
    for (const Flash& f : s.flashes) add_flash(f.time, f.dur, f.colour);
    end_demo_at(s.demo_end);
    return load_slides();
}

std::vector<InstanceSpan> instance_spans() {
    std::vector<InstanceSpan> out;
    const std::vector<PStruct>& parts = registered_parts();
    for (unsigned i = 0; i < parts.size(); ++i)
        for (size_t j = 0; j < parts[i].inst_start.size(); ++j)
            out.push_back(InstanceSpan{part_name(i), i, parts[i].inst_start[j], parts[i].inst_end[j]});
    return out;
}

std::vector<std::string> slide_files() {
    std::vector<std::string> out;
    for (const Slide& sl : scheduled_slides())
        if (std::find(out.begin(), out.end(), sl.file) == out.end()) out.push_back(sl.file);
    return out;
}
