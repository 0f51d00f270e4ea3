// reload.h — reading an edited script into the running demo without re-initialising the parts.
//
// The script is read into a new schedule value and its slides' pictures into a new cache (all
// of them re-read, so new pictures appear and edited ones change); only when both succeed is
// the pair put in force. A rejected script or a missing picture leaves the schedule in force
// untouched. Nothing is printed here: each message goes to the sink given as it arises (a
// script of many bad lines must not hold them all). Single-threaded, between frames.
#pragma once

#include <string>

#include "diag/diagnostics.h"

// True when the new schedule is in force. sink gets what the reader and the picture loader
// report, in order, followed by our own note when the schedule in force was kept.
bool reload_script(const std::string& path, const DiagnosticSink& sink);

// Our own line after a rejected script.
constexpr const char* kept_schedule_note = "script not applied; the previous schedule stays in force";
