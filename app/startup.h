// startup.h — the start-up sequence and the loading screen's progress bar.
//
// SDL-free: the loading screen is drawn through the Screen hooks (app/screen.h), and the
// music is started through a hook supplied by the front end. Single-threaded, run once
// before the first frame; progress() is handed to the timeline, which passes it on to the
// parts that move the bar while they initialise.
#pragma once

#include <optional>
#include <string>

#include "app/screen.h"
#include "demo/demo.h"
#include "image/picture.h"

// The loading screen's two pictures. A fresh value holds neither; the program's own one
// (behind the entry points without a LoadingScreen) keeps them until the process ends.
struct LoadingScreen {
    Picture progress_bar;  // drawn over the background from the bottom up; empty until read
    Picture background;    // the loading picture; empty until read
};

// The hidden switch: takes the progress bar's picture from "data/secret.ppm". False (after
// the reader's report) when unreadable; the normal picture is then used.
bool load_secret_progress_bar(LoadingScreen& screen);
// Reads the progress bar (unless the hidden switch supplied one) and the loading picture.
bool load_loading_pictures(LoadingScreen& screen);
// Copies the loading picture onto the screen (shown by the next flip).
void show_loading_picture(LoadingScreen& screen);
// Redraws the progress bar for a fraction 0..1 and shows it at once. Does nothing before a
// screen is installed and a progress-bar picture is loaded.
void show_progress(LoadingScreen& screen, float fraction);

// The same steps on the program's own loading screen. progress is what the start-up hands
// the timeline: effects that build long tables while they initialise (eclipse) reach it
// through their LoadProgress.
bool load_secret_progress_bar();
bool load_loading_pictures();
void show_loading_picture();
void progress(float fraction);

// Reads script into the schedule in force (appended to what it holds) and reports its messages;
// a rejected script is followed by "ERROR: bad demoscript" (standard output). False then.
bool append_script(const char* script);

// The whole start-up from the working directory: loading screen, renderer context, the parts
// of the table (effects/parts.h) registered, "demoscript", part initialisation, slides and,
// when start_music is given, the music. start_music returns false when the music stream
// cannot be opened, with why set to "<file>: <reason>", reported after "failed to load
// music" (both on standard error); a rejected script is followed by "ERROR: bad demoscript"
// (standard output). The parts report to the process-wide sink. Call set_screen first.
// False (after the reports) when anything needed is missing. stop, when given, is asked
// between the steps and inside the parts' long loops: once it holds the start-up ends, false,
// with nothing more read or started (the music neither); the caller tells the two apart by
// asking stop itself.
using MusicStarter = bool (*)(std::string& why);
using StopTest = bool (*)();
bool init(MusicStarter start_music, StopTest stop = nullptr);
// The same start-up with another script file than "demoscript" (the authoring front end).
bool init_with_script(const char* script, MusicStarter start_music, StopTest stop = nullptr);

// The same start-up one step per call, for a front end that must hand control back between
// steps (a browser page): the loading pictures and the renderer context, the script, each
// part, the slides, then (sliced) the slices of the parts' long work, then the music.
class StartUp {
public:
    enum class Step {
        going,   // a step was done; more follow
        slice,   // a slice of a part's long work was done; more may follow
        done,     // start-up is complete (and stays so)
        failed,   // something needed is missing, after its reports; start-up is over
        stopped,  // the stop test held; start-up is over
    };
    // show_bar shows the loading bar (the loading screen's by default); sliced: the parts
    // defer their long work to slices of their own; stop: asked before every step and by
    // the parts' long loops (null: never stopped).
    StartUp(std::string script, MusicStarter start_music, void (*show_bar)(float) = progress, bool sliced = false,
            StopTest stop = nullptr);
    Step step();

private:
    enum class Stage { pictures, script, parts, done, failed, stopped };
    bool show_pictures();
    bool read_script();
    Step init_parts();
    bool start_music() const;

    std::string script_;
    MusicStarter start_music_;
    void (*show_bar_)(float);
    bool sliced_;
    StopTest stop_;
    Stage stage_ = Stage::pictures;
    std::optional<DemoInit> parts_;
};
