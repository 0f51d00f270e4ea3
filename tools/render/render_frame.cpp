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
    uint32_t time = 0;
    const char* out = nullptr;
    uint32_t fps = paced_fps;
    bool cold = false;
    Size size = min_output_size;
};

// <ms> <out> first, then --fps N, --cold and --size <size> in any order. A bad time or N is said on
// standard error.
bool parse_frame_args(int argc, char** argv, FrameArgs& args) {
    if (argc >= 1 && !parse_demo_time(argv[0], args.time)) {
        std::fprintf(stderr, "zolm-render: %s: not a time in milliseconds\n", argv[0]);
        return false;
    }
    if (argc < 2 || argv[1][0] == '-') {
        std::fputs(argc == 0 ? "zolm-render: the time and the picture to write are missing\n"
                             : "zolm-render: the picture to write is missing after the time\n",
                   stderr);
        return false;
    }
    args.out = argv[1];
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cold") == 0) {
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
    if (!headless_startup()) return 1;
    if (args.time > get_demo_end()) {
        std::fprintf(stderr, "zolm-render: %u ms is past the end of the demo (%u ms)\n",
                     unsigned(args.time), unsigned(get_demo_end()));
        return 1;
    }
    if (!args.cold) warm_up(args.time, args.fps);
    headless_compose(args.time);
    const Image& picture = headless_frame_at(args.size);
    if (!(png ? save_png(picture, args.out) : save_image(picture, args.out, print_diagnostic))) {
        std::fprintf(stderr, "zolm-render: cannot write %s\n", args.out);
        return 1;
    }
    return 0;
}
