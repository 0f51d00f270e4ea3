// startup.cpp — the start-up sequence: loading screen, renderer, parts, script, music.
#include "app/startup.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "demo/demoscript.h"
#include "diag/diagnostics.h"
#include "effects/parts.h"
#include "gl/gl.h"  // fglCreateContext: the renderer's context exists before any part initialises

namespace {

// The script reader and the parts report where every other start-up message goes: to the
// process-wide sink.
void to_process_sink(const Diagnostic& diagnostic) { report(diagnostic); }

}  // namespace

bool append_script(const char* script) {
    // Passed on as they arise: a script of many bad lines must not pile its messages up.
    const ScriptReading reading =
        read_demo_script(script, registered_names(), to_process_sink, registered_value_tables());
    append_to_schedule(reading.schedule);
    if (reading.ok) return true;
    report(script_rejected(script));
    return false;
}

bool init(MusicStarter start_music, StopTest stop) { return init_with_script("demoscript", start_music, stop); }

bool init_with_script(const char* script, MusicStarter start_music, StopTest stop) {
    StartUp start_up(script, start_music, progress, false, stop);
    for (;;) {
        const StartUp::Step step = start_up.step();
        if (step == StartUp::Step::done) return true;
        if (step == StartUp::Step::failed || step == StartUp::Step::stopped) return false;
    }
}

StartUp::StartUp(std::string script, MusicStarter start_music, void (*show_bar)(float), bool sliced, StopTest stop)
    : script_(std::move(script)), start_music_(start_music), show_bar_(show_bar), sliced_(sliced), stop_(stop) {}

bool StartUp::show_pictures() {
    if (!load_loading_pictures()) {
        // Started from the clone or the build folder, the picture reader's "open failed" alone
        // does not say where the programs expect their files.
        std::error_code ignored;
        if (!std::filesystem::is_directory("data", ignored))
            report(Severity::note, Stream::err,
                   "the programs run from a folder holding demoscript and data/ (as build/demo/: "
                   "cd build/demo && ../zolm)");
        return false;
    }
    show_loading_picture();
    fglCreateContext();
    show_bar_(0.0f);  // the first flip shows the loading picture
    return true;
}

bool StartUp::read_script() {
    register_parts();
    if (!append_script(script_.c_str())) return false;
    parts_.emplace(to_process_sink, LoadProgress{show_bar_, 0.0f, 1.0f, stop_}, sliced_);
    return true;
}

bool StartUp::start_music() const {
    std::string why;
    if (!start_music_ || start_music_(why)) return true;
    report(Severity::error, Stream::err, "failed to load music");
    if (!why.empty()) report(Severity::error, Stream::err, why);
    return false;
}

StartUp::Step StartUp::init_parts() {
    switch (parts_->step()) {
        case DemoInit::Step::failed: stage_ = Stage::failed; return Step::failed;
        case DemoInit::Step::slice: return Step::slice;
        case DemoInit::Step::done: break;
        default: return Step::going;
    }
    stage_ = start_music() ? Stage::done : Stage::failed;
    return stage_ == Stage::done ? Step::done : Step::failed;
}

StartUp::Step StartUp::step() {
    // Asked before every step, so a request to quit waits for one step (or one round of a
    // part's long loop) at most; nothing after it is read or started.
    if (stage_ != Stage::done && stage_ != Stage::failed && stop_ && stop_()) stage_ = Stage::stopped;
    switch (stage_) {
        case Stage::pictures:
            stage_ = show_pictures() ? Stage::script : Stage::failed;
            break;
        case Stage::script:
            stage_ = read_script() ? Stage::parts : Stage::failed;
            break;
        case Stage::parts: return init_parts();
        case Stage::done: return Step::done;
        case Stage::failed: return Step::failed;
        case Stage::stopped: return Step::stopped;
    }
    return stage_ == Stage::failed ? Step::failed : Step::going;
}
