// scaler.h — puts the demo's frame onto a screen, window or video frame of another size: where
// the picture goes for a scaling policy, and the scaling of its pixels into that rectangle.
//
// SDL-free and stateless; the SDL screen and zolm-render share it. Pixels are 32-bit values
// scaled per byte, so any byte order works; the picture keeps the frame's shape and is centred
// on black.
#pragma once

#include <cstdint>

enum class ScalePolicy {
    sharp,    // whole-pixel scaling by the largest multiple that fits, then a smooth step to fill
    integer,  // the largest whole multiple only, black borders around it
    native,   // the frame as it is (a 640 x 480 video mode on a display that has one)
};

struct Size {
    int32_t w = 0;
    int32_t h = 0;
};

// Where the picture lands on the target, and how it is made.
struct ScaleLayout {
    Size source;          // the frame
    Size target;          // the screen, window or video frame
    int32_t x = 0, y = 0;  // the picture's top-left corner on the target
    int32_t w = 0, h = 0;  // the picture's size; never beyond the target
    // The whole-pixel multiple the source is first enlarged by; 0 when the target is smaller
    // than the source and the picture is shrunk.
    int32_t factor = 0;
    // The picture is exactly factor times the source: every source pixel is a uniform block.
    bool whole() const { return factor > 0 && w == source.w * factor && h == source.h * factor; }
    // The picture covers the target one to one: the frame can be drawn there directly.
    bool identity() const { return whole() && factor == 1 && w == target.w && h == target.h; }
};

// The picture's rectangle for a source on a target under policy. sharp fills the target's
// height or width, whichever is reached first, keeping the source's shape; integer takes the
// largest whole multiple; native keeps the source's size. A target smaller than the source
// gets the picture shrunk to fit under every policy, so it is never cut off.
ScaleLayout plan_scale(Size source, Size target, ScalePolicy policy);

// Scales src (source.w x source.h, rows source.w apart) into the picture's rectangle of dst
// (target.w x target.h, rows pitch pixels apart). A whole layout repeats pixels. Otherwise each
// source pixel still becomes a solid block, and only an output pixel that straddles the edge
// between two blocks mixes them, by its share on each side (the whole-pixel enlargement
// followed by a smooth step); a shrunk picture is blended linearly. Outside the rectangle
// dst is left alone.
void scale_frame(const uint32_t* src, uint32_t* dst, int32_t pitch, const ScaleLayout& layout);

// Paints black what lies outside the picture's rectangle.
void clear_borders(uint32_t* dst, int32_t pitch, const ScaleLayout& layout);

// The size a screen is opened at. Full screen: the desktop's own size (the source's size under
// native, or when the desktop is not known). A window: the largest whole multiple of the source
// that fits in 85 % of the desktop's width and height (the source's size under native, or
// when the desktop is not known). An unknown desktop is given as 0 x 0.
Size screen_size_for(Size source, Size desktop, bool fullscreen, ScalePolicy policy);
