// reload.h — reading an edited script into the running demo without re-initialising the parts.
//
// The script is read into a new schedule value and its slides' pictures into a new cache (all
// of them re-read, so new pictures appear and edited ones change); only when both succeed is
// the pair put in force. A rejected script or a missing picture leaves the schedule in force
// untouched. Nothing is printed here: the messages come back as values. Single-threaded,
// between frames.
#pragma once

#include <string>
#include <vector>

#include "diag/diagnostics.h"

struct ReloadResult {
    bool ok = false;
    // What the reader and the picture loader reported, in order, followed by our own note
    // when the schedule in force was kept.
    std::vector<Diagnostic> diagnostics;
};

ReloadResult reload_script(const std::string& path);

// Our own line after a rejected script.
constexpr const char* kept_schedule_note = "script not applied; the previous schedule stays in force";
