// reload.cpp — re-reading the script into a new schedule value and swapping it in.
#include "tools/live/reload.h"

#include <utility>

#include "demo/demo.h"
#include "demo/demoscript.h"

ReloadResult reload_script(const std::string& path) {
    ReloadResult result;
    ScriptReading reading = read_demo_script(path, registered_names(), registered_value_tables());
    result.diagnostics = std::move(reading.diagnostics);
    SlideCache pictures;
    if (!reading.ok)
        result.diagnostics.push_back(script_rejected(path));  // the line start-up shows for it
    else
        result.ok = load_slides(reading.schedule.slides, pictures, collect_into(result.diagnostics));
    if (!result.ok) {
        result.diagnostics.push_back(Diagnostic{Severity::note, Stream::out, path, 0, kept_schedule_note});
        return result;
    }
    play_schedule(std::move(reading.schedule), std::move(pictures));
    return result;
}
