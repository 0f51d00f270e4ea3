// test_chart.cpp — the frame-cost chart: scales, lanes and spans, cost bars, slowest frames.
#include <gtest/gtest.h>

#include "tools/overlay/chart.h"

namespace {

const std::vector<InstanceSpan> spans = {
    {"tunnel", 1, 0, 10000}, {"tunnel", 1, 30000, 40000}, {"radial", 2, 8000, 20000}, {"eclipse", 5, 20000, 40000}};

std::vector<FrameSample> steady_frames(uint32_t end, double ms) {
    std::vector<FrameSample> out;
    for (uint32_t t = 0; t <= end; t += 25) out.push_back({t, ms});
    return out;
}

uint32_t pixel(const std::vector<uint32_t>& px, const ChartLayout& l, int x, int y) {
    return px[size_t(y) * l.width + x];
}

TEST(Chart, LayoutMapsTimeAndCostOntoThePlot) {
    const ChartLayout l = chart_layout(steady_frames(40000, 10), spans, 40000);
    EXPECT_EQ(l.width, chart_width);
    EXPECT_EQ(l.lane_parts, (std::vector<size_t>{1, 2, 5}));  // one lane per part, first seen first
    EXPECT_EQ(l.height, l.lanes_y0 + 3 * l.lane_height + 10);
    EXPECT_EQ(chart_x(l, 0), l.plot_x0);
    EXPECT_EQ(chart_x(l, 40000), l.plot_x1);
    EXPECT_EQ(chart_x(l, 99999), l.plot_x1);
    EXPECT_EQ(chart_y(l, 0), l.plot_y1);
    EXPECT_GT(l.ms_max, frame_budget_ms);  // the budget line is always inside the plot
    EXPECT_EQ(chart_y(l, 1e9), l.plot_y0);
    EXPECT_EQ(lane_top(l, 3), -1);

    const ChartLayout slow = chart_layout({{0, 80.0}}, {}, 0);
    EXPECT_GE(slow.ms_max, 80.0);
    EXPECT_EQ(slow.height, slow.lanes_y0 + 10);
}

TEST(Chart, SpansCoverTheirInstancesInTheirPartsColour) {
    const ChartLayout l = chart_layout(steady_frames(40000, 10), spans, 40000);
    std::vector<uint32_t> px;
    draw_chart(px, l, steady_frames(40000, 10), spans);
    ASSERT_EQ(px.size(), size_t(l.width) * l.height);

    for (const InstanceSpan& s : spans) {
        SCOPED_TRACE(s.part + " " + std::to_string(s.start));
        const int y = lane_top(l, s.part_index) + 2;  // above the label text
        EXPECT_EQ(pixel(px, l, chart_x(l, s.start) + 1, y), part_color(s.part_index));
        EXPECT_EQ(pixel(px, l, chart_x(l, s.end) - 1, y), part_color(s.part_index));
    }
    // Between the two tunnel instances its lane is empty.
    const int tunnel_y = lane_top(l, 1) + 2;
    EXPECT_NE(pixel(px, l, chart_x(l, 20000), tunnel_y), part_color(1));
    // The eclipse lane starts where its instance does.
    EXPECT_NE(pixel(px, l, chart_x(l, 19000), lane_top(l, 5) + 2), part_color(5));
}

TEST(Chart, CostBarsRiseToTheFrameCostAndTurnRedOverBudget) {
    std::vector<FrameSample> frames = steady_frames(40000, 10);
    frames[800].ms = 40;  // t = 20000
    const ChartLayout l = chart_layout(frames, spans, 40000);
    std::vector<uint32_t> px;
    draw_chart(px, l, frames, spans);
    const int x_ok = chart_x(l, 5000), x_slow = chart_x(l, 20000);
    const uint32_t ok = pixel(px, l, x_ok, l.plot_y1 - 1);
    const uint32_t over = pixel(px, l, x_slow, l.plot_y1 - 1);
    EXPECT_NE(ok, over);
    EXPECT_EQ(pixel(px, l, x_ok, chart_y(l, 9.5)), ok);
    EXPECT_NE(pixel(px, l, x_ok, chart_y(l, 11)), ok);
    EXPECT_EQ(pixel(px, l, x_slow, chart_y(l, 39)), over);
}

TEST(Chart, SlowestFramesComeFirstTiesInTimeOrder) {
    const std::vector<FrameSample> frames = {{0, 3}, {25, 9}, {50, 1}, {75, 9}, {100, 12}};
    const std::vector<FrameSample> top = slowest_frames(frames, 3);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].time, 100u);
    EXPECT_EQ(top[1].time, 25u);
    EXPECT_EQ(top[2].time, 75u);
    EXPECT_EQ(slowest_frames(frames, 10).size(), frames.size());
}

}  // namespace
