// render_soak.cpp — "soak" mode: composes many consecutive frames and checks that memory stays
// flat once the first frames have built their lazy tables.
#include <cstdio>
#include <unistd.h>  // sysconf(_SC_PAGESIZE) for the resident-size page count

#include "demo/demo.h"
#include "tools/render/render.h"

namespace {

constexpr uint32_t frame_step_ms = 25;  // the demo's own pace
// The first frames may still touch memory for the first time (buffers that grow to the frame's
// needs once); tables and the slime ring are made resident during start-up.
constexpr uint32_t warm_up_frames = 120;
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

int render_soak_main(int argc, char** argv) {
    uint32_t frames = 0;
    if (argc != 1 || !parse_demo_time(argv[0], frames) || frames <= warm_up_frames) {
        std::fprintf(stderr, "usage: zolm-render soak <frames>  (more than %u)\n", unsigned(warm_up_frames));
        return 1;
    }
    if (!headless_startup()) return 1;
    // Frames at 25 ms steps from 0, starting over after the demo end, so any script soaks.
    const uint64_t period = uint64_t(get_demo_end()) + 1;
    long after_warm_up = -1;
    for (uint32_t i = 0; i < frames; ++i) {
        headless_compose(uint32_t(uint64_t(i) * frame_step_ms % period));
        if (i + 1 == warm_up_frames) after_warm_up = resident_kib();
    }
    const long at_end = resident_kib();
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
