// startup.h — the start-up sequence, the loading screen's progress bar and the part table.
//
// SDL-free: the loading screen is drawn through the Screen hooks of demo/demo.h, and the
// music is started through a hook supplied by the front end. Single-threaded, run once
// before the first frame; progress() is handed to the timeline, which passes it on to the
// parts that move the bar while they initialise.
#pragma once

#include <string>

// Redraws the progress bar for a fraction 0..1 and shows it at once. Effects that build
// long tables during their initialisation (eclipse) reach it through their LoadProgress.
// Does nothing before a screen is installed and a progress-bar picture is loaded.
void progress(float fraction);

// The hidden switch: takes the progress bar's picture from "data/secret.ppm". False (after
// the reader's message) when unreadable; the normal picture is then used.
bool load_secret_progress_bar();

// Reads the progress bar (unless the hidden switch supplied one) and the loading picture.
bool load_loading_pictures();
// Copies the loading picture onto the screen (shown by the next flip).
void show_loading_picture();

// Forgets both loading-screen pictures (the hidden one too), releasing their pixels.
void reset_loading_screen();

// Registers the six effects with the timeline, in their fixed order (app/parts.cpp).
void register_parts();

// The whole start-up from the working directory: loading screen, renderer context, parts,
// "demoscript", part initialisation, slides and, when start_music is given, the music.
// start_music returns false when the music stream cannot be opened, with why set to
// "<file>: <reason>", printed after "failed to load music". Call set_screen first.
// False (after the messages) when anything needed is missing.
using MusicStarter = bool (*)(std::string& why);
bool init(MusicStarter start_music);
// The same start-up with another script file than "demoscript" (the authoring front end).
bool init_with_script(const char* script, MusicStarter start_music);
