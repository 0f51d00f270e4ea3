// overlays.h — slides (moving colour-keyed pictures) and flashes (pulses of one colour)
// laid over the frame after the parts have drawn.
//
// Plain records and functions over the lists a schedule holds (demo/schedule.h); the timeline
// keeps the lists in force and their pictures (demo/demo.h: add_slide, load_slides, ...).
// Pictures are read once per distinct file into a SlideCache, which the slides' image views
// point into; the picture reader's messages and the failures below go to the sink the caller
// gives. Single-threaded.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "demo/frame_mix.h"
#include "diag/diagnostics.h"
#include "image/color.h"
#include "image/image.h"
#include "image/picture.h"

// A script line as messages name it: "<file>:<line>: <the line>".
struct ScriptLine {
    std::string file;  // empty: not from a script
    uint32_t line = 0;
    std::string text;
};

struct Slide {
    std::string file;   // picture file as written in the script
    Image image;        // a view of the cached picture, once loaded (null pixels before)
    uint32_t start = 0; // motion from (x0, y0) at start ...
    uint32_t end = 0;   // ... to (x1, y1) at end
    uint32_t hold = 0;  // then stays at (x1, y1) for hold ms
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ScriptLine origin;  // the line that scheduled it, named when its picture cannot be read
};

struct Flash {
    uint32_t time = 0;  // centre
    uint32_t dur = 0;   // total length
    Color colour;
    // The peak's weight 0..255; script flashes peak at full weight, repeated ones may be softer.
    uint8_t strength = 255;
};

// A picture read for slides and the view handed out for it.
struct CachedImage {
    Picture picture;
    Image image;
};
// Each distinct file read once. Map nodes never move, not even when the map itself is moved,
// so the views handed out stay valid as long as the cache (or the map it moved into) lives.
using SlideCache = std::map<std::string, CachedImage>;

// The picture of file in cache, read on first use; null (after the reader's report to sink) if
// unreadable.
Image* get_slide(SlideCache& cache, const std::string& file, const DiagnosticSink& sink);
// Points every slide's image at its picture in cache. False after reporting to sink "Failed
// loading image: <file>" (standard output) for the first unreadable one, followed by the
// script line that scheduled it ("<script>:<line>: <the line>") when it came from a script.
bool load_slides(std::vector<Slide>& slides, SlideCache& cache, const DiagnosticSink& sink);

// Where a slide shows at demo time t; false when it is not drawn at t.
bool slide_position(const Slide& slide, uint32_t t, int& x, int& y);
// A flash's mixing weight 0..255 at demo time t, or -1 when it is not active at t.
int flash_weight(uint32_t time, uint32_t dur, uint32_t t);
// Whether flash_weight is active at any time: not when the flash is shorter than 2 ms, starts
// before time 0 or ends after the last 32-bit ms (its span wraps and is empty).
bool flash_ever_shown(uint32_t time, uint32_t dur);

// Draws the slides active at t onto frame (pure red transparent), in list order.
void draw_slides(Image& frame, const std::vector<Slide>& slides, uint32_t t);
// flash_weight scaled by a strength 0..255, rounded; at 255 the weight itself.
int scaled_flash_weight(int weight, uint8_t strength);
// Appends the flashes active at t, in list order, as colour mixes for one frame pass.
void collect_flashes(const std::vector<Flash>& flashes, uint32_t t, std::vector<frame_mix::ColourMix>& mixes);

// Where the flashes of a list lie in time, by runs of consecutive flashes: a run none of whose
// flashes is active at a time is passed over whole, so finding the flashes of a frame does not
// visit every flash when the list keeps roughly to time order (as scripts do). Built when a
// list is put in force and kept up as flashes are appended.
class FlashIndex {
public:
    void rebuild(const std::vector<Flash>& flashes);
    // After flashes.push_back(f).
    void appended(const Flash& f);
    // The flashes active at t, in list order: mixes exactly as collect_flashes appends them,
    // handed from the last back to the first (next_back: false when none is left).
    class Backward {
    public:
        Backward(const std::vector<Flash>& flashes, const FlashIndex& index, uint32_t t);
        bool next_back(frame_mix::ColourMix& mix);

    private:
        const std::vector<Flash>& flashes_;
        const FlashIndex& index_;
        uint32_t t_;
        size_t next_;  // flashes [0, next_) are still to be looked at
    };

private:
    // When at least one flash of a run shows: from the earliest start to the latest end.
    struct Span {
        uint32_t begin = UINT32_MAX, end = 0;
    };
    static constexpr size_t run = 64;
    std::vector<Span> spans_;  // run i holds flashes [i * run, (i + 1) * run)
    size_t count_ = 0;         // flashes indexed
};

// Mixes the flashes active at t over n pixels in list order, then the mixes after (a frame's
// end fade): the pixels collect_flashes and mix_colours would give, at a cost that does not
// grow with the number of flashes hidden under later ones. index must describe flashes.
void mix_flashes(uint32_t* pixels, size_t n, const std::vector<Flash>& flashes, const FlashIndex& index, uint32_t t,
                 const std::vector<frame_mix::ColourMix>& after, frame_mix::MixScratch& scratch);
