// render_frame.cpp — "frame" mode: writes the frame the demo shows at one demo time.
#include <cstdio>

#include "demo/demo.h"
#include "tools/png/png_write.h"
#include "tools/render/render.h"

int render_frame_main(int argc, char** argv) {
    uint32_t t = 0;
    if (argc != 2 || !parse_demo_time(argv[0], t)) {
        std::fputs("usage: zolm-render frame <ms> <out.ppm|out.png>\n", stderr);
        return 1;
    }
    const PictureFormat format = picture_format(argv[1]);
    if (format == PictureFormat::unknown) {
        std::fprintf(stderr, "zolm-render: %s: name the picture .png or .ppm\n", argv[1]);
        return 1;
    }
    if (!check_output_path(argv[1])) return 1;
    if (!headless_startup()) return 1;
    if (!headless_compose(t)) {
        std::fprintf(stderr, "zolm-render: %u ms is past the end of the demo (%u ms)\n",
                     unsigned(t), unsigned(get_demo_end()));
        return 1;
    }
    const bool png = format == PictureFormat::png;
    if (!(png ? save_png(headless_frame(), argv[1]) : save_image(headless_frame(), argv[1]))) {
        std::fprintf(stderr, "zolm-render: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
