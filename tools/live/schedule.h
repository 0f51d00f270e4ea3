// schedule.h — the timeline's schedule as one value: every part's instances and keys, the
// slides and flashes, the demo end. Taken from and put back into the demo module's state.
//
// Lets the live front end keep the schedule in force when an edited script turns out bad
// (snapshot, read, restore on failure) and lets tools list the instances. Pictures are not
// part of the value: restoring re-reads them. Single-threaded, like the timeline itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "demo/overlays.h"
#include "tools/overlay/chart.h"  // InstanceSpan

struct PartSchedule {
    std::string name;
    std::vector<uint32_t> inst_start, inst_end;
    std::vector<bool> inst_local;
    std::vector<uint32_t> param_time;
    std::vector<int32_t> param_value;
    bool operator==(const PartSchedule& o) const;
};

struct SlideEntry {
    std::string file;
    uint32_t start = 0, end = 0, hold = 0;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const SlideEntry& o) const;
};

struct Schedule {
    std::vector<PartSchedule> parts;  // registration order
    std::vector<SlideEntry> slides;   // script order
    std::vector<Flash> flashes;       // script order
    uint32_t demo_end = 0;
    bool operator==(const Schedule& o) const;
    bool operator!=(const Schedule& o) const { return !(*this == o); }
};

// The schedule now in the demo module.
Schedule current_schedule();
// Forgets the schedule, the slides' pictures and the script reader's tframe base; the
// registered (and initialised) parts stay.
void clear_schedule();
// Clears, then puts schedule back and re-reads the slides' pictures. False when a picture can
// no longer be read (the schedule is in force, that slide shows nothing).
bool restore_schedule(const Schedule& schedule);

// Every instance of every part, in registration order and then schedule order (the order in
// which the frame composition picks them).
std::vector<InstanceSpan> instance_spans();
// The files named by slides, each once.
std::vector<std::string> slide_files();
