// chart.cpp — layout and drawing of the frame-cost chart.
#include "tools/overlay/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/overlay/font.h"

namespace {

// Lays out and paints a chart of frame costs over demo time, with a lane of coloured spans per
// part below it. chart_layout() fixes the geometry and both scales first; the drawing helpers then
// turn times and costs into pixels through chart_x(), chart_y() and lane_top(), so axes, bars and
// spans line up. draw_chart() paints back to front, and no state is kept between calls. The layout
// must come from the same frames and spans that are drawn.
constexpr int margin_left = 70;  // room for the cost labels and the lane names
constexpr int margin_right = 20;
constexpr int margin_top = 24;   // title
constexpr int plot_height = 360;
constexpr int axis_gap = 22;     // time labels between the plot and the lanes
constexpr int lane_h = 18;
constexpr int margin_bottom = 10;

constexpr uint32_t background = 0xFF101418;
constexpr uint32_t grid = 0xFF2A3038;
constexpr uint32_t axis = 0xFF8890A0;
constexpr uint32_t label = 0xFFD0D4DC;
constexpr uint32_t budget_line = 0xFFFFD040;
constexpr uint32_t cost_ok = 0xFF40B060;
constexpr uint32_t cost_over = 0xFFE04040;

// The image points into the vector's storage, so the vector must already have its final size and
// must not be resized while the image is in use.
Image view(std::vector<uint32_t>& pixels, const ChartLayout& layout) {
    return Image{layout.width, layout.height, pixels.data()};
}

// A round step for axis ticks so that about `want` of them fit over `range`.
double tick_step(double range, int want) {
    // With a range of 40 and 6 wanted, raw is 6.67 and mag is 1; 1, 2 and 5 are all too small, so
    // the step is 10. The 1e-9 floor keeps log10 away from zero.
    const double raw = range / std::max(want, 1);
    const double mag = std::pow(10.0, std::floor(std::log10(std::max(raw, 1e-9))));
    for (double m : {1.0, 2.0, 5.0})
        if (m * mag >= raw) return m * mag;
    return 10 * mag;
}

void draw_cost_axis(Image& img, const ChartLayout& l) {
    const double step = tick_step(l.ms_max, 6);
    char text[32];
    // The small tolerance keeps the topmost tick when repeated addition lands slightly above
    // ms_max.
    for (double ms = 0; ms <= l.ms_max + 1e-9; ms += step) {
        const int y = chart_y(l, ms);
        fill_rect(img, l.plot_x0, y, l.plot_x1 - l.plot_x0, 1, grid);
        std::snprintf(text, sizeof text, "%g ms", ms);
        draw_text(img, l.plot_x0 - 6 - text_width(text), y - 3, text, label);
    }
}

void draw_time_axis(Image& img, const ChartLayout& l) {
    const double step_s = tick_step(l.t_end / 1000.0, 12);
    char text[32];
    for (double s = 0; s * 1000 <= l.t_end + 1e-6; s += step_s) {
        const int x = chart_x(l, uint32_t(s * 1000 + 0.5));
        fill_rect(img, x, l.plot_y0, 1, l.plot_y1 - l.plot_y0, grid);
        fill_rect(img, x, l.plot_y1, 1, 4, axis);
        std::snprintf(text, sizeof text, "%gs", s);
        draw_text(img, x - text_width(text) / 2, l.plot_y1 + 7, text, label);
    }
    // One pixel wider than the plot, because t_end itself maps to column plot_x1.
    fill_rect(img, l.plot_x0, l.plot_y1, l.plot_x1 - l.plot_x0 + 1, 1, axis);
    fill_rect(img, l.plot_x0, l.plot_y0, 1, l.plot_y1 - l.plot_y0, axis);
}

// Each frame's bar covers the columns up to the next frame's, so sparse runs stay readable;
// where frames share a column the costliest one shows.
void draw_costs(Image& img, const ChartLayout& l, const std::vector<FrameSample>& frames) {
    // One slot per column, including plot_x1; -1 marks a column no frame reached, which stays
    // unpainted, while a cost of 0 still counts as measured.
    std::vector<double> worst(size_t(l.plot_x1 - l.plot_x0 + 1), -1.0);
    for (size_t i = 0; i < frames.size(); ++i) {
        const int x0 = chart_x(l, frames[i].time) - l.plot_x0;
        // Frames are expected in time order. The minimum of one column lets a frame that shares
        // its column with the next still compete for the worst cost there; the last frame gets a
        // single column.
        const int x1 = i + 1 < frames.size() ? std::max(chart_x(l, frames[i + 1].time) - l.plot_x0, x0 + 1) : x0 + 1;
        for (int x = x0; x < x1 && x < int(worst.size()); ++x) worst[size_t(x)] = std::max(worst[size_t(x)], frames[i].ms);
    }
    for (size_t i = 0; i < worst.size(); ++i) {
        if (worst[i] < 0) continue;
        const int y = chart_y(l, worst[i]);
        fill_rect(img, l.plot_x0 + int(i), y, 1, l.plot_y1 - y, worst[i] > frame_budget_ms ? cost_over : cost_ok);
    }
}

void draw_budget(Image& img, const ChartLayout& l) {
    const int y = chart_y(l, frame_budget_ms);
    for (int x = l.plot_x0; x < l.plot_x1; x += 8) fill_rect(img, x, y, 5, 1, budget_line);
    char text[32];
    std::snprintf(text, sizeof text, "budget %g ms", frame_budget_ms);
    draw_text(img, l.plot_x1 - text_width(text), y - line_height, text, budget_line);
}

// Black text on light spans, white on dark ones.
uint32_t text_on(uint32_t fill) {
    // The weights 3, 6 and 1 approximate perceived brightness and add up to 10, so luma runs from
    // 0 to 2550 and 1280 is about the middle. 0xFF4E9AE0 gives 234 + 924 + 224 = 1382, hence black
    // text.
    const uint32_t luma = ((fill >> 16) & 255) * 3 + ((fill >> 8) & 255) * 6 + (fill & 255);
    return luma > 1280 ? 0xFF000000u : 0xFFFFFFFFu;
}

void draw_lanes(Image& img, const ChartLayout& l, const std::vector<InstanceSpan>& spans) {
    for (const InstanceSpan& s : spans) {
        const int top = lane_top(l, s.part_index);
        if (top < 0 || s.end <= s.start) continue;  // never active: nothing to show
        const int x0 = chart_x(l, s.start);
        // At least one pixel, so a span too short for the scale remains visible.
        const int w = std::max(chart_x(l, s.end) - x0, 1);
        const uint32_t fill = part_color(s.part_index);
        fill_rect(img, x0, top + 1, w, l.lane_height - 2, fill);
        // The name is drawn only if it fits with two pixels to spare on each side; the label left
        // of the lane names the part anyway.
        if (text_width(s.part) + 4 <= w) draw_text(img, x0 + 2, top + 5, s.part, text_on(fill));
    }
    for (size_t lane = 0; lane < l.lane_parts.size(); ++lane) {
        // The result is dereferenced unchecked: each lane's part_index must occur in spans, which
        // holds when the layout was built from these same spans.
        const auto named = std::find_if(spans.begin(), spans.end(),
                                        [&](const InstanceSpan& s) { return s.part_index == l.lane_parts[lane]; });
        const int top = l.lanes_y0 + int(lane) * l.lane_height;
        draw_text(img, l.plot_x0 - 6 - text_width(named->part), top + 5, named->part, label);
    }
}

}  // namespace

ChartLayout chart_layout(const std::vector<FrameSample>& frames, const std::vector<InstanceSpan>& spans,
                         uint32_t demo_end) {
    ChartLayout l;
    // Lanes follow the first appearance of each part_index, and later spans of the same part reuse
    // its lane.
    for (const InstanceSpan& s : spans)
        if (std::find(l.lane_parts.begin(), l.lane_parts.end(), s.part_index) == l.lane_parts.end())
            l.lane_parts.push_back(s.part_index);
    l.width = chart_width;
    l.plot_x0 = margin_left;
    l.plot_x1 = chart_width - margin_right;
    l.plot_y0 = margin_top;
    l.plot_y1 = margin_top + plot_height;
    l.lanes_y0 = l.plot_y1 + axis_gap;
    l.lane_height = lane_h;
    // Three lanes give 406 + 3 * 18 + 10 = 470 rows.
    l.height = l.lanes_y0 + int(l.lane_parts.size()) * lane_h + margin_bottom;
    // At least 1, since chart_x() divides by t_end. Frames later than demo_end stretch the axis
    // below; spans do not, and chart_x() pins their later times to the right edge.
    l.t_end = std::max<uint32_t>(demo_end, 1);
    double worst = frame_budget_ms * 1.6;  // keep the budget line well inside the plot
    for (const FrameSample& f : frames) {
        l.t_end = std::max(l.t_end, f.time);
        // Five percent of headroom keeps the costliest bar off the top edge: a 50 ms frame raises
        // the scale to 52.5 ms.
        worst = std::max(worst, f.ms * 1.05);
    }
    l.ms_max = worst;
    return l;
}

int chart_x(const ChartLayout& l, uint32_t time) {
    const double f = std::min(double(time), double(l.t_end)) / l.t_end;
    return l.plot_x0 + int(f * (l.plot_x1 - l.plot_x0));
}

int chart_y(const ChartLayout& l, double ms) {
    // Costs outside the scale are pinned to the plot's edges. With ms_max 40, a cost of 25 ms
    // gives 0.625 * 360 = 225 rows above the base line, so row 384 - 225 = 159.
    const double f = std::clamp(ms / l.ms_max, 0.0, 1.0);
    return l.plot_y1 - int(f * (l.plot_y1 - l.plot_y0));
}

int lane_top(const ChartLayout& l, size_t part_index) {
    const auto it = std::find(l.lane_parts.begin(), l.lane_parts.end(), part_index);
    if (it == l.lane_parts.end()) return -1;
    return l.lanes_y0 + int(it - l.lane_parts.begin()) * l.lane_height;
}

uint32_t part_color(size_t part_index) {
    static constexpr uint32_t palette[] = {0xFF4E9AE0, 0xFFE0A040, 0xFF70C060, 0xFFD060B0,
                                           0xFF60D0D0, 0xFF9090F0, 0xFFE06050, 0xFFC0C050};
    // Colours repeat after the palette's eight entries, so part 8 looks like part 0; lane labels
    // tell them apart.
    return palette[part_index % (sizeof palette / sizeof palette[0])];
}

void draw_chart(std::vector<uint32_t>& pixels, const ChartLayout& layout, const std::vector<FrameSample>& frames,
                const std::vector<InstanceSpan>& spans) {
    // Sizing comes before view() takes the data pointer. The later order matters too: bars cover
    // the grid lines, and the budget line is drawn over the bars.
    pixels.assign(size_t(layout.width) * layout.height, background);
    Image img = view(pixels, layout);
    draw_text(img, layout.plot_x0, 8, "frame cost over demo time", label);
    draw_cost_axis(img, layout);
    draw_time_axis(img, layout);
    draw_costs(img, layout, frames);
    draw_budget(img, layout);
    draw_lanes(img, layout, spans);
}

std::vector<FrameSample> slowest_frames(const std::vector<FrameSample>& frames, size_t n) {
    // Sorting a copy leaves the caller's frames in time order, which draw_costs() relies on. If n
    // exceeds the number of frames, all of them are returned.
    std::vector<FrameSample> sorted = frames;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const FrameSample& a, const FrameSample& b) { return a.ms > b.ms; });
    sorted.resize(std::min(n, sorted.size()));
    return sorted;
}
