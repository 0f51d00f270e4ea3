// render_soak.cpp — "soak" mode: composes many consecutive frames and checks that memory stays
// flat once every scheduled part has run long enough to build its lazy tables.
#include <unistd.h>  // sysconf(_SC_PAGESIZE) for the resident-size page count

#include <algorithm>
#include <cstdio>

#include "demo/demo.h"
#include "tools/live/hud.h"       // active_at: the parts drawn at a time
#include "tools/live/listing.h"  // instance_spans
#include "tools/render/render.h"

namespace {

constexpr long allowed_growth_kib = 1024;  // allocator noise, not a leak

// Resident set size in KiB, from /proc/self/statm; -1 where it cannot be read.
long resident_kib() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long size = 0, resident = -1;
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = -1;
    std::fclose(f);
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

uint32_t soak_time(uint32_t i, uint32_t demo_end) {
    // At 25 ms steps from 0, starting over after the demo end, so any script soaks.
    return uint32_t(uint64_t(i) * soak_step_ms % (uint64_t(demo_end) + 1));
}

uint32_t soak_warm_up(const std::vector<InstanceSpan>& spans, uint32_t demo_end) {
    size_t parts = 0;
    for (const InstanceSpan& s : spans) parts = std::max(parts, s.part_index + 1);
    const uint32_t period = uint32_t((uint64_t(demo_end) + soak_step_ms) / soak_step_ms);  // frames
    // How many frames each part draws in one pass over the demo; it needs min(that, the
    // minimum warm-up) of them before the baseline.
    std::vector<uint32_t> need(parts, 0), drawn(parts, 0);
    for (uint32_t i = 0; i < period; ++i)
        for (const InstanceSpan& s : active_at(spans, soak_time(i, demo_end))) ++need[s.part_index];
    for (uint32_t& n : need) n = std::min(n, soak_min_warm_up);
    for (uint32_t i = 0; i < period; ++i) {
        bool all = true;
        for (size_t p = 0; p < parts; ++p) all = all && drawn[p] >= need[p];
        if (all) return std::max(i, soak_min_warm_up);
        for (const InstanceSpan& s : active_at(spans, soak_time(i, demo_end))) ++drawn[s.part_index];
    }
    return std::max(period, soak_min_warm_up);
}

namespace {

// Frames past the baseline: resident sizes after the warm-up and at the end.
struct Resident {
    long after_warm_up = -1;
    long at_end = -1;
};

Resident compose_frames(uint32_t frames, uint32_t warm_up, uint32_t demo_end) {
    Resident r;
    for (uint32_t i = 0; i < frames; ++i) {
        headless_compose(soak_time(i, demo_end));
        if (i + 1 == warm_up) r.after_warm_up = resident_kib();
    }
    r.at_end = resident_kib();
    return r;
}

}  // namespace

int render_soak_main(int argc, char** argv) {
    uint32_t frames = 0;
    // The count, then the script when a word follows it.
    const bool with_script = argc >= 2 && argv[1][0] != '-';
    const int taken = with_script ? 2 : 1;
    if (argc > taken) say_unknown_argument(argv[taken]);
    if (argc < 1 || argc > taken || !parse_demo_time(argv[0], frames) || frames <= soak_min_warm_up) {
        std::fprintf(stderr, "usage: zolm-render soak <frames> [script]  (more than %u)\n", unsigned(soak_min_warm_up));
        return 1;
    }
    if (!headless_startup(with_script ? argv[1] : "demoscript")) return 1;
    // Parts build tables and touch pictures when they first draw, so the baseline is taken
    // once every scheduled part has drawn its first frames.
    const uint32_t demo_end = get_demo_end();
    const uint32_t warm_up_frames = soak_warm_up(instance_spans(current_schedule()), demo_end);
    if (frames <= warm_up_frames) {
        std::fprintf(stderr, "zolm-render: this script needs a soak of more than %u frames: every part draws first\n",
                     unsigned(warm_up_frames));
        return 1;
    }
    const Resident r = compose_frames(frames, warm_up_frames, demo_end);
    const long after_warm_up = r.after_warm_up, at_end = r.at_end;
    if (after_warm_up < 0 || at_end < 0) {
        std::fputs("zolm-render: cannot read the resident size from /proc/self/statm\n", stderr);
        return 1;
    }
    const long growth = at_end - after_warm_up;
    std::printf("soak: %u frames, resident %ld KiB after %u frames, %ld KiB at the end (%+ld KiB)\n",
                unsigned(frames), after_warm_up, unsigned(warm_up_frames), at_end, growth);
    if (growth > allowed_growth_kib) {
        std::fprintf(stderr, "zolm-render: memory grew by %ld KiB over %u frames\n", growth, unsigned(frames));
        return 1;
    }
    return 0;
}
