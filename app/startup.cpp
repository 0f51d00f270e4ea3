// startup.cpp — the start-up sequence: loading screen, renderer, parts, script, music.
#include "app/startup.h"

#include "demo/demo.h"
#include "demo/demoscript.h"
#include "gl/gl.h"  // fglCreateContext: the renderer's context exists before any part initialises
#include "diag/diagnostics.h"

bool append_script(const char* script) {
    const ScriptReading reading = read_demo_script(script, registered_names());
    append_to_schedule(reading.schedule);
    for (const Diagnostic& d : reading.diagnostics) report(d);
    if (reading.ok) return true;
    report(script_rejected(script));
    return false;
}

bool init(MusicStarter start_music) { return init_with_script("demoscript", start_music); }

bool init_with_script(const char* script, MusicStarter start_music) {
    if (!load_loading_pictures()) return false;
    show_loading_picture();
    fglCreateContext();
    progress(0.0f);  // the first flip shows the loading picture

    register_parts();
    if (!append_script(script)) return false;
    if (!init_demo(LoadProgress{progress})) return false;

    std::string why;
    if (start_music && !start_music(why)) {
        report(Severity::error, Stream::err, "failed to load music");
        if (!why.empty()) report(Severity::error, Stream::err, why);
        return false;
    }
    return true;
}
