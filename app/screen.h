// screen.h — the screen a front end shows frames on, as a record of hooks, and the demo's
// frame composed onto it.
//
// SDL-free: the windowed front ends install their SDL screen's hooks (app/sdl_screen.h),
// zolm-render and the browser page hooks over their own buffers. The core never sees the
// screen: the front end locks it, hands the timeline a FrameTarget over its pixels, and
// unlocks and flips it afterwards. One screen per process; single-threaded.
#pragma once

#include <cstdint>

#include "demo/demo.h"

// The screen the frame goes to: 640 x 480 contiguous 32-bit pixels (pitch 2560 bytes).
// lock returns the pixels, valid until unlock; unlock and flip may be null.
struct Screen {
    uint32_t* (*lock)() = nullptr;
    void (*unlock)() = nullptr;
    void (*flip)() = nullptr;
};

// Installs the screen's hooks; the loading screen and show_demo_frame draw through them.
void set_screen(const Screen& screen);
// The installed hooks (all null before set_screen).
const Screen& current_screen();

// Composes the frame of demo time t onto the screen (locked, drawn, unlocked, flipped) and
// returns what the timeline said of it. Past the demo end nothing is drawn (over). Without a
// screen nothing is drawn either, and the frame is not over.
DemoFrame show_demo_frame(uint32_t t);
