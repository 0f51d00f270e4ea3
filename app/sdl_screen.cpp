// sdl_screen.cpp — opens the SDL video mode and lends its pixels to the frame composition.
#include "app/sdl_screen.h"

#include <SDL.h>

#include <cstdio>

#include "demo/demo.h"

namespace {

SDL_Surface* fbsurf = nullptr;

}  // namespace

uint32_t* lock_sdl_screen() {
    if (SDL_MUSTLOCK(fbsurf)) SDL_LockSurface(fbsurf);
    return static_cast<uint32_t*>(fbsurf->pixels);
}

void unlock_sdl_screen() {
    if (SDL_MUSTLOCK(fbsurf)) SDL_UnlockSurface(fbsurf);
}

void flip_sdl_screen() { SDL_Flip(fbsurf); }

bool open_sdl_screen(bool fullscreen, const char* caption) {
    // No SDL_INIT_TIMER: nothing here sets timers, and its thread would wake every millisecond
    // for nothing. SDL_GetTicks and SDL_Delay work without it.
    SDL_Init(SDL_INIT_VIDEO);
    fbsurf = SDL_SetVideoMode(frame_width, frame_height, 32, fullscreen ? SDL_FULLSCREEN : 0);
    if (!fbsurf) {
        std::fputs("failed to init video\n", stderr);
        // The line above is the demo's own; this one says why and what to do instead.
        std::fprintf(stderr,
                     "SDL could not open a 640 x 480 screen: %s (without a display, run with "
                     "SDL_VIDEODRIVER=dummy, or export a video with zolm-render)\n",
                     SDL_GetError());
        return false;
    }
    SDL_WM_SetCaption(caption, nullptr);
    set_screen(Screen{lock_sdl_screen, unlock_sdl_screen, flip_sdl_screen});
    return true;
}
