// part.h — what the timeline asks of a part: the frame it draws into (a FrameTarget value) and
// the Part interface (start-up, one frame, forgetting its past frames).
//
// A part is one object that owns everything it draws from: pictures, tables, renderer
// textures and the history of its own past frames. Nothing of it lives at file level, so two
// objects of one part never share state and a test can make a fresh one. Single-threaded: a
// part is initialised and run by the thread that runs start-up and frames.
#pragma once

#include <cstddef>
#include <cstdint>

#include "demo/part_values.h"
#include "demo/progress.h"
#include "diag/diagnostics.h"
#include "image/image.h"

constexpr int frame_width = 640;
constexpr int frame_height = 480;
constexpr int frame_pixels = frame_width * frame_height;

// Where one frame is drawn: 640 x 480 contiguous 32-bit pixels, owned by whoever made the
// target (a front end's screen, the timeline's second buffer, a test's vector). fb, cfb and
// fbimg.pixels are the same pixels under the names the parts use: fb for the 2D parts, cfb
// where the 3D parts copy the renderer's colour buffer, fbimg for blits. A target is made
// for the pixels and not re-pointed; another buffer gets another target.
struct FrameTarget {
    explicit FrameTarget(uint32_t* pixels) : fb(pixels), cfb(pixels), fbimg{frame_width, frame_height, pixels} {}

    uint32_t* fb;
    uint32_t* cfb;
    Image fbimg;
    int32_t width = frame_width;
    int32_t height = frame_height;
    int32_t pitch = frame_width * int32_t(sizeof(uint32_t));  // bytes from one row to the next
    PartValues values;  // for the part drawing into the target now; set by the timeline
};

class Part {
public:
    Part() = default;
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;
    virtual ~Part() = default;

    // Loads and builds what the part draws from, once, after the renderer context exists.
    // False after reporting why to diagnostics (which must be callable). progress is the
    // stretch of the loading bar the timeline gives the part: one with a long start-up
    // (the corona pictures) moves the bar through it; the others leave it to the timeline.
    virtual bool init(const DiagnosticSink& diagnostics, const LoadProgress& progress) = 0;

    // Draws the part's whole picture for time (ms) and parameter into target, which the
    // timeline has cleared, with the values target carries (value()). A 3D part sets every renderer mode it relies on first.
    virtual void run(FrameTarget& target, uint32_t time, int32_t param) = 0;

    // The values the part draws with (name, default, meaning), in the order run reads them
    // by index. A part without values has an empty table.
    virtual const PartValueTable& values() const {
        static const PartValueTable none;
        return none;
    }

    // Value number index of the part's table for the frame being drawn into target: what the
    // timeline handed over, or the default.
    float value(const FrameTarget& target, size_t index) const {
        if (index < target.values.count) return target.values.values[index];
        return values()[index].default_value;
    }

    // A part whose picture depends on its own past frames: how many of them matter, and how
    // it forgets them all (back to its state after initialisation).
    virtual uint32_t history_frames() const { return 0; }
    virtual void forget() {}

    // For a front end that must hand control back often (a browser page): told before init,
    // the part leaves its long start-up work to init_slice, which does one small piece per
    // call, moving the bar on through the stretch init was given, and returns false once
    // nothing is left. A part without such work has no slices.
    virtual void defer_long_work() {}
    virtual bool init_slice() { return false; }
};
