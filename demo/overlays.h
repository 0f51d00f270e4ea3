// overlays.h — slides (moving colour-keyed pictures) and flashes (pulses of one colour)
// laid over the frame after the parts have drawn.
//
// File-level state of the demo module, single-threaded. The script appends slides and
// flashes (add_slide / add_flash), load_slides reads their pictures once at start-up
// (one read per distinct file), and the composition draws them each frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "demo/frame_mix.h"
#include "image/color.h"
#include "image/image.h"

struct Slide {
    std::string file;   // picture file as written in the script
    Image image;        // shares the cached picture's pixels
    uint32_t start = 0; // motion from (x0, y0) at start ...
    uint32_t end = 0;   // ... to (x1, y1) at end
    uint32_t hold = 0;  // then stays at (x1, y1) for hold ms
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

void add_slide(const std::string& file, uint32_t start, uint32_t end, uint32_t hold, int32_t x0,
               int32_t y0, int32_t x1, int32_t y1);
void add_flash(uint32_t time, uint32_t dur, Color colour);

// What the script scheduled, in script order (for tools that save and restore the schedule).
struct Flash {
    uint32_t time = 0;  // centre
    uint32_t dur = 0;   // total length
    Color colour;
};
const std::vector<Slide>& scheduled_slides();
const std::vector<Flash>& scheduled_flashes();

// The cached picture of a file, read on first use; null (after the reader's message) if unreadable.
Image* get_slide(const std::string& file);
// Loads every slide's picture; false after "Failed loading image: ..." for the first missing one.
bool load_slides();

// Where a slide shows at demo time t; false when it is not drawn at t.
bool slide_position(const Slide& slide, uint32_t t, int& x, int& y);
// A flash's mixing weight 0..255 at demo time t, or -1 when it is not active at t.
int flash_weight(uint32_t time, uint32_t dur, uint32_t t);

// Draws the slides active at t onto frame (pure red transparent), in script order.
void draw_slides(Image& frame, uint32_t t);
// Appends the flashes active at t, in script order, as colour mixes for one frame pass.
void collect_flashes(uint32_t t, std::vector<frame_mix::ColourMix>& mixes);
// Mixes the flashes active at t over the 640 x 480 pixels, in script order.
void draw_flashes(uint32_t* pixels, uint32_t t);

// Forgets all slides and flashes and the cached pictures (their pixels are released).
void reset_overlays();
