// main.cpp — zolm-render: dispatches on the mode word to the mode's entry point.
#include <cstdio>
#include <cstring>

#include "diag/diagnostics.h"
#include "tools/render/render.h"

namespace {

struct Mode {
    const char* name;
    int (*run)(int argc, char** argv);  // gets the arguments after the mode word
    const char* usage;
};

// One line per mode.
constexpr Mode modes[] = {
    {"frame", render_frame_main, "frame <ms> <out.ppm> [--fps N] [--cold] [--size WxH|1080p|4k]"},
    {"profile", render_profile_main, "profile <out.png> [--fps N]"},
    {"video", render_video_main, "video <out.mp4> [--fps N] [--size WxH|1080p|4k]"},
    {"soak", render_soak_main, "soak <frames>"},
};

int usage() {
    for (const Mode& m : modes)
        std::fprintf(stderr, "%s zolm-render %s\n", &m == modes ? "usage:" : "      ", m.usage);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    set_diagnostic_sink(print_diagnostic);
    if (argc < 2) return usage();
    for (const Mode& m : modes)
        if (std::strcmp(argv[1], m.name) == 0) return m.run(argc - 2, argv + 2);
    return usage();
}
