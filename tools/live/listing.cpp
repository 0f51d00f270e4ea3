// listing.cpp — instances and slide pictures of a schedule value.
#include "tools/live/listing.h"

#include <algorithm>

#include "demo/demo.h"  // part_name

std::vector<InstanceSpan> instance_spans(const Schedule& schedule) {
    std::vector<InstanceSpan> out;
    for (unsigned i = 0; i < schedule.parts.size(); ++i) {
        const PartSchedule& ps = schedule.parts[i];
        for (size_t j = 0; j < ps.inst_start.size(); ++j)
            out.push_back(InstanceSpan{part_name(i), i, ps.inst_start[j], ps.inst_end[j]});
    }
    return out;
}

std::vector<std::string> slide_files(const Schedule& schedule) {
    std::vector<std::string> out;
    for (const Slide& sl : schedule.slides)
        if (std::find(out.begin(), out.end(), sl.file) == out.end()) out.push_back(sl.file);
    return out;
}
