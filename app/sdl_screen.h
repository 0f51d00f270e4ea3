// sdl_screen.h — the SDL 1.2 screen shared by the windowed front ends (zolm, zolm-live).
//
// Opens the 640 x 480 x 32 video mode and hands it to the core's composition as its Screen
// (lock, unlock, flip). Main thread only; one screen per process.
#pragma once

#include <cstdint>

// SDL_Init(video), then the video mode (full screen or windowed) with the caption,
// installed with set_screen. False after "failed to init video" on standard error.
bool open_sdl_screen(bool fullscreen, const char* caption);

// The hooks installed by open_sdl_screen, for a front end that draws over the composed
// frame before showing it (it installs a Screen without unlock and flip, and calls them itself).
uint32_t* lock_sdl_screen();
void unlock_sdl_screen();
void flip_sdl_screen();
