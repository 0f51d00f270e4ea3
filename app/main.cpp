// main.cpp — the SDL front end (build/zolm): window, events, clock and music around the core.
#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>  // sleep_for: waits shorter than SDL_Delay's millisecond

#include "app/audio.h"
#include "app/frontend/options.h"
#include "app/sdl_screen.h"
#include "app/shell.h"
#include "app/sound_follow.h"
#include "app/startup.h"
#include "app/stop_signals.h"
#include "demo/demo.h"
#include "diag/diagnostics.h"

namespace {

// Start-up messages ("allocating: ...") show while the start-up goes on, also in a log file.
void print_now(const Diagnostic& d) {
    print_diagnostic(d);
    std::fflush(d.stream == Stream::out ? stdout : stderr);
}

SoundFollow follow;
LoopState loop;

// While the music is heard at its pace the demo time is its position, so the picture keeps in
// step with the sound; without it (no device, -m, the song over, a stalled device) the system
// clock runs on from there.
uint32_t demo_time() {
    const uint32_t now = SDL_GetTicks();
    uint32_t ms = 0;
    const bool heard = audio_music_time(ms);  // false with no music, no device or the song over
    const FollowStep step = follow_step(follow, now, heard ? std::optional<uint32_t>(ms) : std::nullopt);
    if (step.warn) report(Severity::warning, Stream::err, sound_stall_warning, Prefix::label);
    if (step.seek) audio_seek(*step.seek);
    return step.demo;
}

void handle_event(const SDL_Event& event) {
    if (sdl_screen_event(event)) return;  // resized, F11, Alt+Enter: the demo's time runs on
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)
        on_escape(loop, demo_time());
    else if (event.type == SDL_KEYUP && event.key.keysym.sym == SDLK_SPACE)
        std::fputs(demo_time_line(demo_time()).c_str(), stdout);
    // Everything else, the window's close request included, is ignored.
}

// The frame-rate line at once: it has no line end to flush it.
void show_frame_rate() {
    if (!loop.frame_rate) return;
    std::fputs(frame_rate_line(*loop.frame_rate).c_str(), stdout);
    std::fflush(stdout);
}

// Sleeps towards the next frame instead of polling the clock: at most 5 ms at a time, so
// keys are still read promptly, and in fine steps over the last millisecond, so a frame
// still starts in the very millisecond it is due.
void wait_for_frame() {
    const uint32_t due_in = frame_due_in(loop, demo_time());
    if (due_in > 1)
        SDL_Delay(std::min<uint32_t>(due_in - 1, 5));
    else if (due_in == 1)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

}  // namespace

int main(int argc, char* argv[]) {
    set_diagnostic_sink(print_now);
    Options options;
    switch (parse_options(player_command_line, argc, argv, options)) {
        case ArgsOutcome::run: break;
        case ArgsOutcome::help_shown: return 0;
        case ArgsOutcome::refused: return 1;
    }
    if (options.secret_bar) load_secret_progress_bar();  // unreadable: the normal bar is used
    // Ctrl-C and SIGTERM end the demo as Escape does (headless there is no key to press).
    catch_stop_signals({SIGINT, SIGTERM});

    if (!open_sdl_screen(ScreenRequest{options.fullscreen, options.scale, "ZOLM demo"})) return 1;
    SDL_ShowCursor(0);

    // No device (servers, CI): the demo runs silently. A signal during the start-up ends it
    // within a step, with the status of a stop later on.
    if (!init(options.music ? start_demo_music : nullptr, stop_requested)) {
        quit_sdl();
        return stop_requested() ? 0 : 1;
    }
    follow_start(follow, SDL_GetTicks());

    // A frame starts as soon as 25 ms have passed since the last; in between the loop sleeps.
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle_event(event);
        if (stop_signal()) on_escape(loop, demo_time());
        const LoopPass pass = redraw(loop, demo_time());
        show_frame_rate();
        if (pass.result == FrameResult::over) break;
        if (pass.result == FrameResult::drawn && options.music) audio_set_volume(pass.music_volume);
        if (pass.result == FrameResult::skipped) wait_for_frame();
    }
    quit_sdl();
    return 0;
}
