// strip.cpp — layout, drawing and click mapping of the live preview's timeline strip.
#include "tools/live/strip.h"

#include <algorithm>

#include "demo/tempo.h"
#include "tools/overlay/font.h"

namespace {

constexpr int side = 8;  // columns left free at both ends, so 0 and the end can be clicked
constexpr int pad = 3;
constexpr uint32_t bar_line = 0xFF505860;
constexpr uint32_t slide_mark = 0xFF60E0F0;
constexpr uint32_t loop_colour = 0xFFFFD040;
constexpr uint32_t playhead = 0xFFFF3030;
constexpr uint32_t axis = 0xFF8890A0;

// Bar lines at least this far apart: every second, fourth ... bar when they crowd.
constexpr int min_bar_gap = 4;

void draw_bar_lines(Image& img, const StripLayout& l, const std::vector<TempoMark>& tempo) {
    // More bars than columns cannot be told apart: enough for a line every min_bar_gap columns.
    const std::vector<uint32_t> bars = bar_starts(tempo, 0, l.end, size_t(l.x1 - l.x0) * 4);
    size_t every = 1;
    while (every < bars.size()) {
        int closest = l.x1 - l.x0;
        for (size_t i = every; i < bars.size(); i += every)
            closest = std::min(closest, strip_x(l, bars[i]) - strip_x(l, bars[i - every]));
        if (closest >= min_bar_gap) break;
        every *= 2;
    }
    for (size_t i = 0; i < bars.size(); i += every) fill_rect(img, strip_x(l, bars[i]), l.top + 1, 1, l.height - 2, bar_line);
}

void draw_lanes(Image& img, const StripLayout& l, const std::vector<InstanceSpan>& spans) {
    for (const InstanceSpan& s : spans) {
        if (s.end <= s.start) continue;  // never active
        const auto lane = std::find(l.lane_parts.begin(), l.lane_parts.end(), s.part_index);
        const int top = l.lanes_top + int(lane - l.lane_parts.begin()) * strip_lane_height;
        const int x = strip_x(l, s.start);
        fill_rect(img, x, top, std::max(strip_x(l, s.end) - x, 1), strip_lane_height - 1, part_color(s.part_index));
    }
}

// Slides as a line over their motion and hold, with a tick at the start; flashes as ticks in
// their colour (a dark one as a grey tick, so it still shows).
void draw_marks(Image& img, const StripLayout& l, const Schedule& schedule) {
    for (const Slide& s : schedule.slides) {
        const int x = strip_x(l, s.start);
        const int x_end = strip_x(l, std::max(s.start, uint32_t(std::min<uint64_t>(uint64_t(s.end) + s.hold, UINT32_MAX))));
        fill_rect(img, x, l.marks_top + 2, std::max(x_end - x, 1), 1, slide_mark);
        fill_rect(img, x, l.marks_top, 1, strip_mark_height - 1, slide_mark);
    }
    for (const Flash& f : schedule.flashes) {
        const uint32_t c = f.colour.value;
        const uint32_t luma = ((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255);
        fill_rect(img, strip_x(l, f.time), l.marks_top, 1, strip_mark_height - 1, luma < 96 ? 0xFF808080u : c | 0xFF000000u);
    }
}

void draw_loop(Image& img, const StripLayout& l, const Transport& tr) {
    if (!tr.looping) return;
    const int a = strip_x(l, tr.loop_start), b = strip_x(l, tr.loop_end);
    fill_rect(img, a, l.top, std::max(b - a, 1), 1, loop_colour);
    fill_rect(img, a, l.top, 1, 3, loop_colour);
    fill_rect(img, b, l.top, 1, 3, loop_colour);
}

}  // namespace

StripLayout strip_layout(const std::vector<InstanceSpan>& spans, uint32_t demo_end, int width, int height) {
    StripLayout l;
    for (const InstanceSpan& s : spans)
        if (std::find(l.lane_parts.begin(), l.lane_parts.end(), s.part_index) == l.lane_parts.end())
            l.lane_parts.push_back(s.part_index);
    std::sort(l.lane_parts.begin(), l.lane_parts.end());
    l.height = pad + int(l.lane_parts.size()) * strip_lane_height + strip_mark_height + pad;
    l.top = height - l.height;
    l.lanes_top = l.top + pad;
    l.marks_top = l.lanes_top + int(l.lane_parts.size()) * strip_lane_height;
    l.x0 = side;
    l.x1 = width - 1 - side;
    l.end = std::max<uint32_t>(demo_end, 1);
    return l;
}

int strip_x(const StripLayout& l, uint32_t t) {
    const uint64_t clamped = std::min(t, l.end);
    return l.x0 + int(clamped * uint64_t(l.x1 - l.x0) / l.end);
}

std::optional<uint32_t> strip_time_at(const StripLayout& l, int x, int y) {
    if (y < l.top || y >= l.top + l.height) return std::nullopt;
    const int column = std::clamp(x, l.x0, l.x1) - l.x0;
    // The first ms drawn in this column, so the playhead lands where the click was.
    const uint64_t w = uint64_t(l.x1 - l.x0);
    return uint32_t((uint64_t(column) * l.end + w - 1) / w);
}

void draw_strip(Image& frame, const StripLayout& l, const Schedule& schedule,
                const std::vector<InstanceSpan>& spans, uint32_t t, const Transport& transport) {
    shade_rect(frame, 0, l.top, frame.width, l.height);
    draw_bar_lines(frame, l, schedule.tempo);
    fill_rect(frame, l.x0, l.top + l.height - 1, l.x1 - l.x0 + 1, 1, axis);
    draw_lanes(frame, l, spans);
    draw_marks(frame, l, schedule);
    draw_loop(frame, l, transport);
    fill_rect(frame, strip_x(l, t), l.top, 1, l.height, playhead);
}

std::optional<FramePoint> frame_point(const ScaleLayout& layout, int x, int y) {
    if (x < layout.x || y < layout.y || x >= layout.x + layout.w || y >= layout.y + layout.h) return std::nullopt;
    return FramePoint{int(int64_t(x - layout.x) * layout.source.w / layout.w),
                      int(int64_t(y - layout.y) * layout.source.h / layout.h)};
}
