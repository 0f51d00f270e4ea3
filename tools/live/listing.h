// listing.h — what the live front end and the profile list of a schedule value: every part
// instance with its part's name, and the picture files its slides show.
//
// Plain functions of the schedule passed in; part names come from the timeline's registry.
#pragma once

#include <string>
#include <vector>

#include "demo/schedule.h"
#include "tools/overlay/chart.h"  // InstanceSpan

// Every instance of every part, in part order and then schedule order (the order in which the
// frame composition picks them).
std::vector<InstanceSpan> instance_spans(const Schedule& schedule);
// The files named by slides, each once, in order of first appearance.
std::vector<std::string> slide_files(const Schedule& schedule);
