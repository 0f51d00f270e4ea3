// render_frames.cpp — "frames" mode: writes the video export's frames (all, or a range) as
// numbered PNG pictures into a folder, for editors and encoders of the author's choice.
//
// Frame i of the sequence at fps shows demo time i * 1000 / fps and is named by i, so a
// range's files carry the numbers they have in the whole sequence and ranges never collide.
// As in the video export, the parts' history before a range is replayed first, so each file is
// the "frame" mode's picture of its time. Each picture appears under its name only when
// complete; a stop signal ends the sequence after the frame being written.
#include <signal.h>

#include <cstdio>
#include <cstring>  // strsignal
#include <string>

#include "app/stop_signals.h"
#include "demo/demo.h"
#include "tools/png/png_write.h"
#include "tools/render/render.h"

namespace {

std::string frame_name(uint32_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u.png", unsigned(index));
    return name;
}

}  // namespace

int render_frames_main(int argc, char** argv) {
    SequenceArgs args;
    if (!parse_sequence_args(argc, argv, takes_size | takes_range, args)) return refuse_mode_arguments("frames");
    if (!prepare_sequence_folder(args.out)) return 1;
    catch_stop_signals({SIGINT, SIGTERM, SIGHUP});
    if (!headless_startup(args.script)) return 1;
    FrameRange range;
    if (!pick_range(args, get_demo_end(), current_schedule().tempo, range)) return 1;

    std::string folder = args.out;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (range.first > 0) warm_up(sequence_time(range.first, args.fps), args.fps);
    Progress progress(range.count);
    uint32_t done = 0;
    for (; done < range.count && !stop_signal(); ++done) {
        const uint32_t index = range.first + done;
        headless_compose(sequence_time(index, args.fps));
        const std::string file = folder + "/" + frame_name(index);
        if (!save_png(headless_frame_at(args.size), file.c_str())) {
            std::fprintf(stderr, "zolm-render: cannot write %s\n", file.c_str());
            return 1;
        }
        progress.update(done + 1);
    }
    const std::string first = frame_name(range.first), last = frame_name(range.first + done - 1);
    if (const int s = stop_signal()) {
        std::fprintf(stderr, "zolm-render: interrupted (%s) after %u of %u frames; %s holds %s\n", strsignal(s),
                     unsigned(done), unsigned(range.count), args.out,
                     done > 0 ? (first + " to " + last).c_str() : "none of them");
        return 128 + s;
    }
    std::printf("zolm-render: wrote %u frames at %u fps into %s: %s to %s\n", unsigned(done), unsigned(args.fps),
                args.out, first.c_str(), last.c_str());
    return 0;
}
