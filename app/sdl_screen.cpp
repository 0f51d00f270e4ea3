// sdl_screen.cpp — opens the SDL video mode, lends the program a 640 x 480 frame and shows it
// scaled to the screen's size.
#include "app/sdl_screen.h"

#include <SDL.h>
#include <dlfcn.h>
#include <strings.h>  // strcasecmp: SDL matches driver names in any case

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/screen.h"
#include "demo/demo.h"

namespace {

constexpr Size frame_size{frame_width, frame_height};

struct SdlScreen {
    SDL_Surface* surface = nullptr;
    ScreenRequest request;
    bool fullscreen = true;
    Size desktop;  // 0 x 0 when SDL does not say
    Size window;   // the window's size, for a return from full screen
    ScaleLayout layout;
    // The program draws into the surface itself (a 640 x 480 screen); otherwise into frame,
    // which flip scales onto the surface.
    bool direct = false;
    std::vector<uint32_t> frame = std::vector<uint32_t>(frame_pixels);
    // Flips that still paint the borders black: after a mode change the surface's memory is
    // new, and the first update may not be the one that reaches the display.
    int borders_due = 0;
    int refused_shrinks = 0;  // resizes below request.min_window set back in a row
};

SdlScreen screen;

void lock_surface() {
    if (SDL_MUSTLOCK(screen.surface)) SDL_LockSurface(screen.surface);
}

void unlock_surface() {
    if (SDL_MUSTLOCK(screen.surface)) SDL_UnlockSurface(screen.surface);
}

uint32_t* surface_pixels() { return static_cast<uint32_t*>(screen.surface->pixels); }
int32_t surface_pitch() { return int32_t(screen.surface->pitch / 4); }

// The frame scaled onto the surface and shown. Once the borders are painted only the
// picture's rectangle is sent to the display.
void present() {
    lock_surface();
    const bool borders = screen.borders_due > 0;
    if (borders) {
        clear_borders(surface_pixels(), surface_pitch(), screen.layout);
        --screen.borders_due;
    }
    scale_frame(screen.frame.data(), surface_pixels(), surface_pitch(), screen.layout);
    unlock_surface();
    const ScaleLayout& l = screen.layout;
    if (borders || l.w <= 0)
        SDL_Flip(screen.surface);
    else
        SDL_UpdateRect(screen.surface, l.x, l.y, Uint32(l.w), Uint32(l.h));
}

// Copies the picture the program drew into the surface to frame, or back (the layout is 1:1).
void copy_direct(bool to_frame) {
    lock_surface();
    for (int32_t y = 0; y < frame_height; ++y) {
        uint32_t* row = surface_pixels() + size_t(y) * size_t(surface_pitch());
        uint32_t* kept = screen.frame.data() + size_t(y) * frame_width;
        std::memcpy(to_frame ? kept : row, to_frame ? row : kept, frame_width * 4);
    }
    unlock_surface();
}

// Sets the video mode; null when SDL refuses it. The screen's layout follows the surface SDL
// gives, which need not be the size asked for.
SDL_Surface* set_mode(Size size, bool fullscreen) {
    const Uint32 flags = fullscreen ? SDL_FULLSCREEN : SDL_RESIZABLE;
    SDL_Surface* surface = SDL_SetVideoMode(size.w, size.h, 32, flags);
    if (!surface) return nullptr;
    screen.surface = surface;
    screen.fullscreen = fullscreen;
    if (!fullscreen) screen.window = {surface->w, surface->h};
    screen.layout = plan_scale(frame_size, {surface->w, surface->h}, screen.request.policy);
    screen.direct = screen.layout.identity() && surface->pitch == frame_width * 4 &&
                    surface->format->BytesPerPixel == 4;
    screen.borders_due = 2;
    return surface;
}

// A new mode between frames: the last frame is carried over and shown again at once, so a
// paused picture does not stay black.
void change_mode(Size size, bool fullscreen) {
    if (screen.direct) copy_direct(true);
    if (!set_mode(size, fullscreen)) {
        // SDL keeps no screen after a refused mode: go back to the one that worked.
        std::fprintf(stderr, "cannot switch the screen to %d x %d: %s\n", int(size.w), int(size.h), SDL_GetError());
        if (!set_mode(screen.fullscreen ? screen.desktop : screen.window, screen.fullscreen) &&
            !set_mode(frame_size, false))
            return;
    }
    if (screen.direct) {
        copy_direct(false);
        SDL_Flip(screen.surface);
    } else {
        present();
    }
}

void toggle_fullscreen() {
    const bool fullscreen = !screen.fullscreen;
    const Size window = screen.window.w > 0 ? screen.window
                                            : screen_size_for(frame_size, screen.desktop, false, screen.request.policy);
    change_mode(fullscreen ? screen_size_for(frame_size, screen.desktop, true, screen.request.policy) : window,
                fullscreen);
}

void resize_window(int w, int h) {
    if (screen.fullscreen) return;
    if (w == screen.surface->w && h == screen.surface->h) return;
    const Size min = screen.request.min_window;
    const bool too_small = w < min.w || h < min.h;
    // Setting the mode again resizes the window back to its smallest size; a window manager
    // that insists (a tiling one) gets its way on the third try, and the picture shrinks.
    screen.refused_shrinks = too_small ? screen.refused_shrinks + 1 : 0;
    const bool refuse = too_small && screen.refused_shrinks <= 2;
    change_mode(refuse ? Size{std::max<int32_t>(w, min.w), std::max<int32_t>(h, min.h)} : Size{w, h}, false);
}

// A connection to the X display held while SDL starts. SDL's x11 driver first checks the
// display with a connection it closes at once, then opens the ones it keeps; an X server
// resets itself when its last client leaves and drops the connections that arrive meanwhile.
// On a server with no other client (a bare Xvfb, a kiosk) SDL_Init thus failed in about one
// start in ten, and in most on a busy machine. Held, the server has a client throughout.
// libX11 is looked up at run time as SDL itself does, so there is no build dependency on it.
class DisplayHold {
public:
    DisplayHold() {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if ((driver && strcasecmp(driver, "x11") != 0) || !std::getenv("DISPLAY")) return;
        library_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!library_) return;
        if (auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(library_, "XOpenDisplay")))
            display_ = open(nullptr);
    }
    ~DisplayHold() {
        if (display_)
            if (auto close = reinterpret_cast<int (*)(void*)>(dlsym(library_, "XCloseDisplay"))) close(display_);
        if (library_) dlclose(library_);
    }
    DisplayHold(const DisplayHold&) = delete;
    DisplayHold& operator=(const DisplayHold&) = delete;

private:
    void* library_ = nullptr;
    void* display_ = nullptr;
};

// Without a display SDL 1.2 falls back to drawing in the terminal as text (libcaca, aalib),
// which floods it with escape sequences; nobody wants that by accident, so it is taken only
// when SDL_VIDEODRIVER names a driver.
bool text_mode_fallback() {
    char name[32] = "";
    if (!SDL_VideoDriverName(name, sizeof name)) return false;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return (std::strcmp(name, "caca") == 0 || std::strcmp(name, "aalib") == 0) && !(asked && *asked);
}

std::string no_display_reason() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string what = (display && *display) || (wayland && *wayland)
                                 ? std::string("the display could not be opened")
                                 : std::string("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    return what + ": SDL offered only a text-mode driver (run in a desktop session, set SDL_VIDEODRIVER "
                  "to draw anyway, or export a video with zolm-render)";
}

}  // namespace

uint32_t* lock_sdl_screen() {
    if (!screen.direct) return screen.frame.data();
    lock_surface();
    return surface_pixels();
}

void unlock_sdl_screen() {
    if (screen.direct) unlock_surface();
}

void flip_sdl_screen() {
    if (screen.direct)
        SDL_Flip(screen.surface);
    else
        present();
}

bool sdl_screen_event(const SDL_Event& event) {
    if (event.type == SDL_VIDEORESIZE) {
        resize_window(event.resize.w, event.resize.h);
        return true;
    }
    if (event.type == SDL_VIDEOEXPOSE) {
        screen.borders_due = std::max(screen.borders_due, 1);
        return true;
    }
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return false;
    const SDLKey key = event.key.keysym.sym;
    const bool alt_enter = (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.key.keysym.mod & KMOD_ALT);
    if (key != SDLK_F11 && !alt_enter) return false;
    if (event.type == SDL_KEYDOWN) toggle_fullscreen();
    return true;
}

bool open_sdl_screen(const ScreenRequest& request) {
    // No SDL_INIT_TIMER: nothing here sets timers, and its thread would wake every millisecond
    // for nothing. SDL_GetTicks and SDL_Delay work without it. A failure here is reported
    // below, when no mode can be set.
    const DisplayHold hold;
    SDL_Init(SDL_INIT_VIDEO);
    if (text_mode_fallback()) {
        std::fputs("failed to init video\n", stderr);
        std::fprintf(stderr, "%s\n", no_display_reason().c_str());
        SDL_Quit();
        return false;
    }
    screen.request = request;
    // Before the first mode is set SDL reports the desktop's own mode.
    if (const SDL_VideoInfo* info = SDL_GetVideoInfo()) screen.desktop = {info->current_w, info->current_h};
    const Size size = screen_size_for(frame_size, screen.desktop, request.fullscreen, request.policy);
    if (!set_mode(size, request.fullscreen) && !((size.w != frame_width || size.h != frame_height) && set_mode(frame_size, request.fullscreen))) {
        std::fputs("failed to init video\n", stderr);
        // The line above is the demo's own; this one says why and what to do instead.
        std::fprintf(stderr,
                     "SDL could not open a 640 x 480 screen: %s (without a display, run with "
                     "SDL_VIDEODRIVER=dummy, or export a video with zolm-render)\n",
                     SDL_GetError());
        return false;
    }
    SDL_WM_SetCaption(request.caption, nullptr);
    set_screen(Screen{lock_sdl_screen, unlock_sdl_screen, flip_sdl_screen});
    return true;
}

ScaleLayout sdl_screen_layout() { return screen.layout; }
