// render_frame.cpp — "frame" mode: writes the frame the demo shows at one demo time.
//
// Parts whose picture depends on their past frames are first given the frames the video
// export draws before that time (at its --fps pace), so the picture is the export's frame.
// --cold composes the single frame with no such history. --size enlarges it as the video export
// does.
#include <cstdio>
#include <cstring>
#include <string>

#include "demo/demo.h"
#include "tools/png/png_write.h"
#include "tools/render/render.h"

namespace {

struct FrameArgs {
    OptionTime time;
    const char* out = nullptr;
    const char* script = "demoscript";
    uint32_t fps = paced_fps;
    bool cold = false;
    Size size = min_output_size;
};

// <time> <out> first, then --fps N, --cold, --size <size> and the script in any order. A bad
// time or N is said on standard error.
bool parse_frame_args(int argc, char** argv, FrameArgs& args) {
    if (argc >= 1) {
        const std::optional<OptionTime> time = read_option_time(argv[0]);
        if (!time) {
            std::fprintf(stderr, "zolm-render: %s: the time is %s\n", argv[0], time_forms);
            return false;
        }
        args.time = *time;
    }
    if (argc < 2 || argv[1][0] == '-') {
        std::fputs(argc == 0 ? "zolm-render: the time and the picture to write are missing\n"
                             : "zolm-render: the picture to write is missing after the time\n",
                   stderr);
        return false;
    }
    args.out = argv[1];
    bool script_named = false;
    for (int i = 2; i < argc; ++i) {
        if (argv[i][0] != '-' && !script_named) {
            args.script = argv[i];
            script_named = true;
        } else if (std::strcmp(argv[i], "--cold") == 0) {
            args.cold = true;
        } else if (std::strcmp(argv[i], "--fps") == 0) {
            if (!parse_fps(argc, argv, i, args.fps)) return false;
        } else if (std::strcmp(argv[i], "--size") == 0) {
            if (!parse_size(argc, argv, i, args.size)) return false;
        } else {
            say_unknown_argument(argv[i]);
            return false;
        }
    }
    return true;
}

}  // namespace

int render_frame_main(int argc, char** argv) {
    FrameArgs args;
    if (!parse_frame_args(argc, argv, args)) return refuse_mode_arguments("frame");
    const PictureFormat format = picture_format(argv[1]);
    if (format == PictureFormat::unknown) {
        std::fprintf(stderr, "zolm-render: %s: name the picture .png or .ppm\n", argv[1]);
        return 1;
    }
    const bool png = format == PictureFormat::png;
    if (!check_output_path(argv[1]) || !check_replaceable(argv[1], png ? OutputFormat::png : OutputFormat::ppm))
        return 1;
    if (!headless_startup(args.script)) return 1;
    // Bars and beats need the tempo the script sets: known only now it is read.
    const std::optional<uint32_t> time = resolve_time_switch("", args.time, current_schedule().tempo);
    if (!time) return 1;
    if (*time > get_demo_end()) {
        std::fprintf(stderr, "zolm-render: %u ms is past the end of the demo (%u ms)\n", unsigned(*time),
                     unsigned(get_demo_end()));
        return 1;
    }
    if (!args.cold) warm_up(*time, args.fps);
    headless_compose(*time);
    const Image& picture = headless_frame_at(args.size);
    if (!(png ? save_png(picture, args.out) : save_image(picture, args.out, print_diagnostic))) {
        std::fprintf(stderr, "zolm-render: cannot write %s\n", args.out);
        return 1;
    }
    return 0;
}
