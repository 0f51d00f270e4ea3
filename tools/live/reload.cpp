// reload.cpp — re-reading the script into a new schedule value and swapping it in.
#include "tools/live/reload.h"

#include <utility>

#include "demo/demo.h"
#include "demo/demoscript.h"

bool reload_script(const std::string& path, const DiagnosticSink& sink) {
    ScriptReading reading = read_demo_script(path, registered_names(), sink, registered_value_tables());
    SlideCache pictures;
    bool ok = false;
    if (!reading.ok)
        report_to(sink, script_rejected(path));  // the line start-up shows for it
    else
        ok = load_slides(reading.schedule.slides, pictures, sink);
    if (!ok) {
        report_to(sink, Diagnostic{Severity::note, Stream::out, path, 0, kept_schedule_note});
        return false;
    }
    play_schedule(std::move(reading.schedule), std::move(pictures));
    return true;
}
