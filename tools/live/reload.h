// reload.h — reading an edited script into the running demo without re-initialising the parts.
//
// The schedule (instances, keys, slides, flashes, demo end) and the script reader are reset
// and the script is read again; the slides' pictures are all re-read, so new pictures appear
// and edited ones change. If the script is rejected or a picture is missing, the schedule that
// was in force before is put back. Single-threaded, between frames.
#pragma once

#include <string>
#include <vector>

struct ReloadResult {
    bool ok = false;
    // What the reader and the picture loader printed, one line each (they are also passed on
    // to standard output), followed by a line of our own when the old schedule was kept.
    std::vector<std::string> messages;
};

ReloadResult reload_script(const std::string& path);

// Our own line after a rejected script.
constexpr const char* kept_schedule_note = "script not applied; the previous schedule stays in force";
