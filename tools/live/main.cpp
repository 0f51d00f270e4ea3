// main.cpp — zolm-live: the windowed SDL front end for demo authors (scrub, pause, loop,
// screenshots, the script read again on every edit, the music following).
#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/audio.h"
#include "app/frontend/options.h"
#include "app/sdl_screen.h"
#include "app/startup.h"
#include "app/stop_signals.h"
#include "demo/demo.h"
#include "diag/diagnostics.h"
#include "tools/live/session.h"
#include "tools/live/strip.h"
#include "tools/live/sync_session.h"

namespace {

// Messages reach the author's terminal at once, while the window runs.
void print_now(const Diagnostic& d) {
    print_diagnostic(d);
    std::fflush(d.stream == Stream::out ? stdout : stderr);
}

struct KeyName {
    const char* name;
    SDLKey sym;
    bool shift;
};

constexpr KeyName key_names[] = {
    {"space", SDLK_SPACE, false},       {"left", SDLK_LEFT, false},         {"right", SDLK_RIGHT, false},
    {"shift+left", SDLK_LEFT, true},    {"shift+right", SDLK_RIGHT, true},  {"home", SDLK_HOME, false},
    {"pageup", SDLK_PAGEUP, false},     {"pagedown", SDLK_PAGEDOWN, false}, {"l", SDLK_l, false},
    {"s", SDLK_s, false},               {"f1", SDLK_F1, false},             {"escape", SDLK_ESCAPE, false},
    {"f11", SDLK_F11, false},           {"t", SDLK_t, false},           {"c", SDLK_c, false},
};

// Pushes the named key as if pressed; unknown names (e.g. "wait") push nothing.
void push_key(const std::string& name) {
    for (const KeyName& k : key_names) {
        if (name != k.name) continue;
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = k.sym;
        event.key.keysym.mod = k.shift ? KMOD_LSHIFT : KMOD_NONE;
        SDL_PushEvent(&event);
    }
}

std::optional<Command> command_for(const SDL_keysym& key) {
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    switch (key.sym) {
    case SDLK_SPACE: return Command::pause;
    case SDLK_LEFT: return shift ? Command::back_far : Command::back;
    case SDLK_RIGHT: return shift ? Command::forward_far : Command::forward;
    case SDLK_HOME: return Command::home;
    case SDLK_PAGEUP: return Command::previous_part;
    case SDLK_PAGEDOWN: return Command::next_part;
    case SDLK_l: return Command::loop;
    case SDLK_s: return Command::screenshot;
    case SDLK_F1: return Command::toggle_text;
    case SDLK_t: return Command::toggle_strip;
    default: return std::nullopt;
    }
}

// False when the program should end (Escape, or the window closed).
bool handle_event(Session& session, SyncSession& sync, const SDL_Event& event) {
    if (event.type == SDL_QUIT) return false;
    if (sdl_screen_event(event)) return true;  // resized, F11, Alt+Enter: shown again at the new size
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
        // The window may show the frame scaled: the click is mapped onto the frame first.
        if (const auto at = frame_point(sdl_screen_layout(), event.button.x, event.button.y))
            session_click(session, at->x, at->y, SDL_GetTicks());
        return true;
    }
    if (event.type != SDL_KEYDOWN) return true;
    if (event.key.keysym.sym == SDLK_ESCAPE) return false;
    if (event.key.keysym.sym == SDLK_c && sync.link) sync.link->connect();  // the editor again, after it went away
    if (const auto command = command_for(event.key.keysym)) session_command(session, *command, SDL_GetTicks());
    return true;
}

int run(Session& session, SyncSession& sync, const Options& options) {
    size_t next_key = 0;
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (!handle_event(session, sync, event)) return 0;
        if (stop_signal()) return 0;  // Ctrl-C or SIGTERM: quit as Escape does
        sync_frame(sync, session, SDL_GetTicks());
        if (session_frame(session, SDL_GetTicks())) {
            unlock_sdl_screen();
            flip_sdl_screen();
            if (next_key < options.keys.size()) push_key(options.keys[next_key++]);
        }
        // Sleep until there is work, but read the keys at least every 10 ms.
        const uint32_t idle = session_idle_for(session, SDL_GetTicks());
        if (idle > 0) SDL_Delay(std::min<uint32_t>(idle, 10));
    }
}

// The demo ms of "--at" under the tempo of the script read; nothing after the reason.
std::optional<uint32_t> start_time(const OptionTime& at) {
    std::string why;
    const std::optional<uint32_t> ms = resolve_option_time(at, current_schedule().tempo, why);
    if (!ms) std::fprintf(stderr, "--at %s: %s\n", at.text.c_str(), why.c_str());
    return ms;
}

}  // namespace

int main(int argc, char* argv[]) {
    set_diagnostic_sink(print_now);
    Options options;
    switch (parse_options(live_command_line, argc, argv, options)) {
    case ArgsOutcome::run: break;
    case ArgsOutcome::help_shown: return 0;
    case ArgsOutcome::refused: return 1;
    }
    catch_stop_signals({SIGINT, SIGTERM});

    // The window never gets smaller than the frame, so the status text stays readable.
    if (!open_sdl_screen(ScreenRequest{options.fullscreen, options.scale, "ZOLM live", {frame_width, frame_height}}))
        return 1;

    // Stamped before the start-up reads them: an edit saved during its seconds is read again.
    std::vector<FileStamp> read_stamps = stamp_script(options.script);
    // No device: silent, but a missing or broken file still fails.
    // A signal during the start-up ends it within a step, with the status of a stop later on.
    if (!init_with_script(options.script.c_str(), options.music ? start_demo_music : nullptr, stop_requested)) {
        quit_sdl();
        return stop_requested() ? 0 : 1;
    }
    // From here the overlay is drawn between composition and flip: the loop unlocks and flips.
    set_screen(Screen{lock_sdl_screen, nullptr, nullptr});
    // The picture follows the position of the music being heard.
    const Music hooks =
        options.music ? Music{audio_seek, audio_pause, audio_resume, audio_set_volume, audio_music_time} : Music{};
    // Bars and beats need the tempo the script sets: known only now it is read.
    std::optional<uint32_t> at;
    if (options.at && !(at = start_time(*options.at))) {
        quit_sdl();
        return 1;
    }
    Session session;
    session_start(session, options.script, hooks, SDL_GetTicks(), std::move(read_stamps));
    if (at) session_seek(session, *at, SDL_GetTicks());
    // The editor is optional: without it the preview runs as ever, and C tries again.
    std::optional<SyncLink> link;
    SyncSession sync;
    if (options.sync) {
        link.emplace(SyncAddress{options.sync_host, options.sync_port}, sync_tracks_of_parts());
        sync.link = &*link;
        sync.rows_per_beat = options.rows_per_beat;
        sync.save_path = sync_file_beside(options.script);
        session.after_read = [&sync] { sync_apply_tracks(sync); };
        link->connect();
    }
    const int status = run(session, sync, options);
    quit_sdl();
    return status;
}
