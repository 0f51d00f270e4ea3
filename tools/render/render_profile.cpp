// render_profile.cpp — "profile" mode: composes every frame of the demo headless, measures
// each one's cost and draws a chart of the costs under the scheduled instances.
#include <chrono>  // steady_clock: the cost of one composed frame
#include <cstdio>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "tools/live/hud.h"       // active_at: the parts drawn at a time
#include "tools/live/listing.h"  // instance_spans
#include "tools/overlay/chart.h"
#include "tools/png/png_write.h"
#include "tools/render/render.h"

namespace {

// Composes frames at i * 1000 / fps ms up to the demo end, timing each; the progress line is
// written between the timed compositions.
std::vector<FrameSample> measure(uint32_t fps) {
    std::vector<FrameSample> frames;
    const uint32_t count = sequence_frames(get_demo_end(), fps);
    Progress progress(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t t = sequence_time(i, fps);
        const auto begin = std::chrono::steady_clock::now();
        if (!headless_compose(t)) break;
        const auto spent = std::chrono::steady_clock::now() - begin;
        frames.push_back(FrameSample{t, std::chrono::duration<double, std::milli>(spent).count()});
        progress.update(i + 1);
    }
    return frames;
}

void print_summary(const std::vector<FrameSample>& frames, const std::vector<InstanceSpan>& spans) {
    double total = 0;
    size_t over = 0;
    for (const FrameSample& f : frames) {
        total += f.ms;
        over += f.ms > frame_budget_ms;
    }
    std::printf("%zu frames, mean %.2f ms, %zu over the %.0f ms budget\n", frames.size(),
                frames.empty() ? 0.0 : total / double(frames.size()), over, frame_budget_ms);
    std::printf("slowest frames:\n");
    for (const FrameSample& f : slowest_frames(frames, 10)) {
        std::string parts;
        for (const InstanceSpan& s : active_at(spans, f.time)) parts += " " + s.part;
        std::printf("  %7u ms  %8.2f ms %s\n", unsigned(f.time), f.ms, parts.empty() ? " -" : parts.c_str());
    }
}

}  // namespace

int render_profile_main(int argc, char** argv) {
    SequenceArgs args;
    // The chart has its own size and covers the whole demo: --fps is all it takes.
    if (!parse_sequence_args(argc, argv, 0, args)) return refuse_mode_arguments("profile");
    if (picture_format(args.out) != PictureFormat::png) {
        std::fprintf(stderr, "zolm-render: %s: the chart is a PNG; name it .png\n", args.out);
        return 1;
    }
    if (!check_output_path(args.out) || !check_replaceable(args.out, OutputFormat::png)) return 1;
    if (!headless_startup(args.script)) return 1;
    const std::vector<InstanceSpan> spans = instance_spans(current_schedule());
    const std::vector<FrameSample> frames = measure(args.fps);
    print_summary(frames, spans);

    const ChartLayout layout = chart_layout(frames, spans, get_demo_end());
    std::vector<uint32_t> pixels;
    draw_chart(pixels, layout, frames, spans);
    if (!save_png(Image{layout.width, layout.height, pixels.data()}, args.out)) {
        std::fprintf(stderr, "zolm-render: cannot write %s\n", args.out);
        return 1;
    }
    return 0;
}
