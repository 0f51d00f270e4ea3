// parts.h — the part table: every part of the demo, by the name scripts use, in the order the
// timeline registers them. It is the only list of parts; the front ends, the benchmarks and
// the browser page all go through it.
//
// The order is the timeline's walking order (of two instances starting together the part
// earlier here is drawn first, under the other) and that of start-up: the loading bar moves
// 0.05 after each part, and the last part (eclipse, the long one) gets the rest of the bar.
// Correctness does not depend on it: every part sets up what it relies on itself.
#pragma once

#include <memory>
#include <vector>

#include "demo/part.h"
#include "demo/schedule.h"

struct PartKind {
    const char* name;
    std::unique_ptr<Part> (*make)();  // a fresh, uninitialised part
};

// The table, in registration order.
const std::vector<PartKind>& part_table();

// The names the timeline gives the parts once registered, without registering them (for
// reading a script before start-up).
PartNames part_table_names();
// The parts' value tables by the same indices, for the same reading.
PartValueTables part_table_values();

// Makes a fresh part of every kind and registers it with the timeline, in table order. Once
// per process: the timeline keeps its parts.
void register_parts();
