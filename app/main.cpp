// main.cpp — the SDL front end (build/zolm): window, events, clock and music around the core.
#include <SDL.h>
#include <signal.h>

#include "app/audio.h"
#include "app/sdl_screen.h"
#include "app/shell.h"
#include "app/startup.h"
#include "app/stop_signals.h"
#include "demo/demo.h"

namespace {

uint32_t start_time = 0;

bool start_music(std::string& why) {
    audio_init(44100, 32);  // no device (servers, CI): the demo runs silently
    AudioStream* stream = audio_open_stream("data/music.ogg", &why);
    if (!stream) return false;
    audio_play(stream);
    return true;
}

uint32_t demo_time() { return SDL_GetTicks() - start_time; }

void handle_event(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)
        on_escape(demo_time());
    else if (event.type == SDL_KEYUP && event.key.keysym.sym == SDLK_SPACE)
        on_space_released(demo_time());
    // Everything else, the window's close request included, is ignored.
}

}  // namespace

int main(int argc, char* argv[]) {
    Options options;
    if (!parse_args(argc, argv, options)) return 1;
    // Ctrl-C and SIGTERM end the demo as Escape does (headless there is no key to press).
    catch_stop_signals({SIGINT, SIGTERM});

    if (!open_sdl_screen(options.fullscreen, "ZOLM demo")) return 1;
    SDL_ShowCursor(0);

    if (!init(options.music ? start_music : nullptr)) {
        SDL_Quit();
        return 1;
    }
    start_time = SDL_GetTicks();

    // A busy poll, no sleep: a frame starts as soon as 25 ms have passed since the last.
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle_event(event);
        if (stop_signal()) on_escape(demo_time());
        const FrameResult result = redraw(demo_time());
        if (result == FrameResult::over) break;
        if (result == FrameResult::drawn && options.music) audio_set_volume(get_music_volume());
    }
    SDL_Quit();
    return 0;
}
