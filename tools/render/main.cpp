// main.cpp — zolm-render: dispatches on the mode word to the mode's entry point, and prints
// the usage of the program or of a mode.
#include <cstdio>
#include <cstring>

#include "app/frontend/help.h"
#include "diag/diagnostics.h"
#include "tools/render/render.h"

namespace {

struct Mode {
    const char* name;
    int (*run)(int argc, char** argv);  // gets the arguments after the mode word
    const char* usage;                  // one line, after "zolm-render "
    const char* help;                   // what "zolm-render <mode> --help" adds below it
};

constexpr const char* size_help =
    "  --size S     enlarges the frame by the largest whole multiple that fits, each pixel a\n"
    "               uniform block, centred on black: WxH from 640x480 to 7680x4320, 1080p\n"
    "               (1920x1080) or 4k (3840x2160)\n";

constexpr const char* range_help =
    "  --from T     the first demo time shown (default 0); T in ms (1500), seconds (1.5s), or,\n"
    "               when the script sets a tempo, bars and beats (17:3, 17:3.5) or beats (12b)\n"
    "  --to T       the last demo time shown (default the demo end); both ends are included\n";

constexpr const char* script_help =
    "  script       the demo script to render (default demoscript), with the data/ of the\n"
    "               current folder\n";

constexpr Mode modes[] = {
    {"frame", render_frame_main, "frame <time> <out.ppm|out.png> [--fps N] [--cold] [--size WxH|1080p|4k] [script]",
     "Writes the frame the demo shows at <time> as a PNG or PPM picture, by the name's extension.\n"
     "  <time>       in ms (1500), seconds (1.5s), or, when the script sets a tempo, bars and\n"
     "               beats (17:3, 17:3.5) or beats (12b), counted as the live preview shows them\n"
     "  --fps N      the pace of the video export whose frame it is (1 to 1000, default 40): parts\n"
     "               that smear their past frames first get the frames it draws before <time>\n"
     "  --cold       composes the frame alone, without those past frames\n"},
    {"video", render_video_main,
     "video <out.mp4> [--fps N] [--size WxH|1080p|4k] [--from T] [--to T] [--quality low|medium|high|lossless] "
     "[script]",
     "Films the demo with its music through ffmpeg: H.264 and AAC in an MP4 file, or a lossless\n"
     "master. The music is cut to the frames filmed and fades out with the picture at the end.\n"
     "  --fps N      frames a second, 1 to 1000 (default 40, the demo's own pace)\n"
     "  --quality Q  low (a small file), medium (the default), high (a larger file, for editing\n"
     "               or uploading), or lossless: every pixel exact, FFV1 video and FLAC sound in\n"
     "               a Matroska file, named .mkv\n"},
    {"frames", render_frames_main, "frames <folder> [--fps N] [--size WxH|1080p|4k] [--from T] [--to T] [script]",
     "Writes the video export's frames as numbered PNG pictures into a new or empty folder:\n"
     "frame-000000.png shows 0 ms, frame-<i>.png shows i * 1000 / N ms, each exactly what\n"
     "\"zolm-render frame <ms> <out.png> --fps N\" writes for that time.\n"
     "  --fps N      frames a second, 1 to 1000 (default 40, the demo's own pace)\n"},
    {"profile", render_profile_main, "profile <out.png> [--fps N] [script]",
     "Composes every frame of the demo, timing each, and draws the costs under the scheduled\n"
     "instances as a PNG chart; the slowest frames are listed on standard output.\n"
     "  --fps N      frames a second, 1 to 1000 (default 40)\n"},
    {"soak", render_soak_main, "soak <frames> [script]",
     "Composes that many consecutive frames (more than 120), starting over after the demo end,\n"
     "and fails when memory grows once every part has drawn its first frames.\n"},
};

const Mode* mode_named(const char* name) {
    for (const Mode& m : modes)
        if (std::strcmp(name, m.name) == 0) return &m;
    return nullptr;
}

void print_usage_lines(FILE* out) {
    for (const Mode& m : modes) std::fprintf(out, "%s zolm-render %s\n", &m == modes ? "usage:" : "      ", m.usage);
}

int usage_error() {
    print_usage_lines(stderr);
    return 1;
}

int overall_help() {
    print_usage_lines(stdout);
    std::fputs("Renders the demo of the current folder (its data/ and the script named last, by default\n"
               "demoscript) without a window or sound. \"zolm-render <mode> --help\" says more about a mode.\n",
               stdout);
    return 0;
}

int mode_help(const Mode& m) {
    std::printf("usage: zolm-render %s\n%s", m.usage, m.help);
    if (std::strstr(m.usage, "--size")) std::fputs(size_help, stdout);
    if (std::strstr(m.usage, "--from")) std::fputs(range_help, stdout);
    std::fputs(script_help, stdout);
    std::fputs("Runs in the demo's folder (its script and data/), without a window or sound.\n", stdout);
    return 0;
}

}  // namespace

int refuse_mode_arguments(const char* mode) {
    if (const Mode* m = mode_named(mode)) std::fprintf(stderr, "usage: zolm-render %s\n", m->usage);
    return 1;
}

int main(int argc, char** argv) {
    set_diagnostic_sink(print_diagnostic);
    if (argc < 2) return usage_error();
    if (is_help_switch(argv[1])) return overall_help();
    const Mode* m = mode_named(argv[1]);
    if (!m) {
        if (argv[1][0] == '-') say_unknown_argument(argv[1]);
        else std::fprintf(stderr, "zolm-render: unknown mode '%s'\n", argv[1]);
        return usage_error();
    }
    if (asks_for_help(argc - 1, argv + 1)) return mode_help(*m);
    return m->run(argc - 2, argv + 2);
}
