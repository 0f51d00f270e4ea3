// headless.cpp — the off-screen screen and the start-up every zolm-render mode shares.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/startup.h"
#include "demo/demo.h"
#include "tools/render/render.h"

namespace {

alignas(64) uint32_t offscreen[frame_pixels];
const Image frame{frame_width, frame_height, offscreen};

uint32_t* lock_offscreen() { return offscreen; }

}  // namespace

bool headless_startup() {
    set_screen(Screen{lock_offscreen, nullptr, nullptr});
    if (init(nullptr)) return true;  // no music: no audio call at all
    std::fputs("zolm-render: start-up failed\n", stderr);
    return false;
}

bool headless_compose(uint32_t t) { return !run_demo(t); }

const Image& headless_frame() { return frame; }

bool parse_demo_time(const char* text, uint32_t& ms) {
    if (!text || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || v > UINT32_MAX) return false;
    ms = uint32_t(v);
    return true;
}

bool parse_fps(int argc, char** argv, int& i, uint32_t& fps) {
    if (i + 1 >= argc) {
        std::fprintf(stderr, "zolm-render: --fps needs a number from %u to %u\n", unsigned(min_fps), unsigned(max_fps));
        return false;
    }
    const char* text = argv[++i];
    if (parse_demo_time(text, fps) && fps >= min_fps && fps <= max_fps) return true;
    std::fprintf(stderr, "zolm-render: --fps %s: must be a whole number from %u to %u\n", text, unsigned(min_fps),
                 unsigned(max_fps));
    return false;
}

bool parse_sequence_args(int argc, char** argv, SequenceArgs& args) {
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fps") == 0) {
            if (!parse_fps(argc, argv, i, args.fps)) return false;
        } else if (!args.out && argv[i][0] != '-') {
            args.out = argv[i];
        } else {
            return false;
        }
    }
    return args.out != nullptr;
}

uint32_t sequence_time(uint32_t i, uint32_t fps) { return paced_frame_time(i, fps); }

uint32_t sequence_frames(uint32_t demo_end, uint32_t fps) {
    // i * 1000 / fps <= end  <=>  i * 1000 < (end + 1) * fps
    return uint32_t(((uint64_t(demo_end) + 1) * fps + 999) / 1000);
}
