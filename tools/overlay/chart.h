// chart.h — the frame-cost chart of a whole demo run: frame time over demo time, the budget
// line, and the part instances as coloured, labelled spans (one lane per part).
//
// Offers plain records for the measured frames and the scheduled instances, the layout (so
// callers and tests can map demo times and costs to pixels), the drawing into a pixel array,
// and the slowest frames. No state; single-threaded per call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/image.h"

struct FrameSample {
    uint32_t time = 0;  // demo ms
    double ms = 0;      // cost of composing that frame
};

struct InstanceSpan {
    std::string part;       // registered name
    size_t part_index = 0;  // registration order; picks the span's colour
    uint32_t start = 0;     // inclusive, demo ms
    uint32_t end = 0;       // exclusive, demo ms
};

struct ChartLayout {
    int width = 0, height = 0;
    int plot_x0 = 0, plot_x1 = 0;  // time axis: demo time 0 at plot_x0, t_end at plot_x1
    int plot_y0 = 0, plot_y1 = 0;  // cost axis: ms_max at plot_y0 (top), 0 at plot_y1
    int lanes_y0 = 0, lane_height = 0;
    std::vector<size_t> lane_parts;  // part_index of each lane, in order of first appearance
    uint32_t t_end = 1;
    double ms_max = 1;
};

constexpr int chart_width = 1280;
constexpr double frame_budget_ms = 25.0;  // the main loop draws at most one frame per 25 ms

// Size and scales for these frames and spans; the height grows with the number of lanes.
ChartLayout chart_layout(const std::vector<FrameSample>& frames, const std::vector<InstanceSpan>& spans,
                         uint32_t demo_end);
int chart_x(const ChartLayout& layout, uint32_t time);
int chart_y(const ChartLayout& layout, double ms);
// Top row of the lane holding part_index, or -1 when the part has no lane.
int lane_top(const ChartLayout& layout, size_t part_index);
uint32_t part_color(size_t part_index);

// Draws the whole chart into pixels (resized to width x height of the layout).
void draw_chart(std::vector<uint32_t>& pixels, const ChartLayout& layout, const std::vector<FrameSample>& frames,
                const std::vector<InstanceSpan>& spans);

// The n costliest frames, costliest first; ties keep demo-time order.
std::vector<FrameSample> slowest_frames(const std::vector<FrameSample>& frames, size_t n);
