// sdl_screen.h — the SDL 1.2 screen shared by the windowed front ends (zolm, zolm-live).
//
// The program always draws a 640 x 480 x 32 frame. Full screen opens at the desktop's own size
// and a window at a whole multiple of the frame that fits the desktop; the frame is scaled onto
// them by the chosen policy (app/scaler.h), centred on black. When the screen is 640 x 480
// itself the program draws straight into it. The window can be resized, and F11 or Alt+Enter
// switch between window and full screen; the last frame is shown again at once. Main thread
// only; one screen per process.
#pragma once

#include <cstdint>

#include "app/scaler.h"

union SDL_Event;

struct ScreenRequest {
    bool fullscreen = true;
    ScalePolicy policy = ScalePolicy::sharp;
    const char* caption = "";
    Size min_window{1, 1};  // a window resized smaller is set back to this size
};

// SDL_Init(video), then the screen, installed with set_screen. False after "failed to init
// video" and a line saying why on standard error.
bool open_sdl_screen(const ScreenRequest& request);

// Handles what concerns the screen: a window resized, F11 or Alt+Enter pressed, the window
// uncovered. True when the event was one of those (the front end then ignores it).
bool sdl_screen_event(const SDL_Event& event);

// The hooks installed by open_sdl_screen, for a front end that draws over the composed
// frame before showing it (it installs a Screen without unlock and flip, and calls them
// itself). flip scales the frame onto the screen and shows it.
uint32_t* lock_sdl_screen();
void unlock_sdl_screen();
void flip_sdl_screen();

// Where the frame is shown on the screen now, for mapping pointer positions onto it.
ScaleLayout sdl_screen_layout();
