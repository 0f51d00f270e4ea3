// strip.h — the live preview's timeline strip: a band along the bottom of the frame with the
// whole demo on one axis: instances as bars in their part's colour (a lane per part), slides
// and flashes as marks, bar lines when a tempo is set, the loop range and the playhead. A
// click on it seeks to the time under the pointer.
//
// SDL-free: drawn into an Image with our font helpers, laid out by a pure function so that
// tests and the click mapping agree with the picture. No state; single-threaded.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/scaler.h"  // ScaleLayout: where the frame sits on the window
#include "demo/schedule.h"
#include "image/image.h"
#include "tools/live/transport.h"
#include "tools/overlay/chart.h"  // InstanceSpan, part_color

struct StripLayout {
    int top = 0, height = 0;  // the band: rows [top, top + height) of the frame
    int x0 = 0, x1 = 0;       // time axis: 0 at x0, end at x1
    uint32_t end = 1;         // the demo end (at least 1)
    std::vector<size_t> lane_parts;  // part_index of each lane, in registration order
    int lanes_top = 0;
    int marks_top = 0;  // the row of slide and flash marks, below the lanes
};

constexpr int strip_lane_height = 6;  // a bar 5 rows high and a row of gap
constexpr int strip_mark_height = 6;

// The strip for these instances and demo end at the bottom of a frame width x height.
StripLayout strip_layout(const std::vector<InstanceSpan>& spans, uint32_t demo_end, int width, int height);
// The column of demo time t (times past the end at x1).
int strip_x(const StripLayout& layout, uint32_t t);
// The demo time a click at frame point (x, y) seeks to: the first ms drawn in column x (x
// clamped to the axis); none when the point is not on the strip.
std::optional<uint32_t> strip_time_at(const StripLayout& layout, int x, int y);

// Draws the strip onto frame for demo time t with the transport's loop range.
void draw_strip(Image& frame, const StripLayout& layout, const Schedule& schedule,
                const std::vector<InstanceSpan>& spans, uint32_t t, const Transport& transport);

// The frame pixel under window point (x, y) when the frame is shown by layout; none outside
// the picture.
struct FramePoint {
    int x = 0, y = 0;
};
std::optional<FramePoint> frame_point(const ScaleLayout& layout, int x, int y);
