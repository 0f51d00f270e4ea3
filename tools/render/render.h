// render.h — the headless front end (build/zolm-render): the off-screen start-up shared by
// its modes, and the modes' entry points.
//
// Single-threaded. A mode runs the same start-up as the program, without a window and
// without audio, then composes frames of chosen demo times into an off-screen 640 x 480
// frame. Stateful parts see the frames in the order they are composed.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/frontend/times.h"  // OptionTime
#include "app/scaler.h"          // Size
#include "demo/demo.h"  // paced_fps
#include "image/image.h"
#include "image/output_file.h"  // OutputFormat
#include "tools/overlay/chart.h"  // InstanceSpan

// Installs the off-screen frame as the screen and runs the whole start-up from the working
// directory (loading screen, parts, the script, slides). False after its messages and
// "zolm-render: start-up failed" (standard error), all reported to the process-wide sink.
bool headless_startup(const char* script = "demoscript");

// Composes the frame of demo time t into the off-screen frame. False, drawing nothing, when
// t is past the demo end.
bool headless_compose(uint32_t t);

// The off-screen frame as last drawn (the loading screen until the first compose).
const Image& headless_frame();
// The same frame enlarged onto size by the largest whole multiple that fits, each pixel a
// uniform block, centred on black (itself at 640 x 480). Valid until the next call.
const Image& headless_frame_at(Size size);

// Reads a demo time in ms: decimal digits only, at most 2^32 - 1. False for anything else.
bool parse_demo_time(const char* text, uint32_t& ms);

// The frame rates the modes take with --fps N.
constexpr uint32_t min_fps = 1, max_fps = 1000;
// Reads N of "--fps N", the "--fps" standing at argv[i], and moves i onto N. False, after
// reporting the reason (standard error), when N is missing or not a whole number in range.
bool parse_fps(int argc, char** argv, int& i, uint32_t& fps);

// The output sizes --size takes, in any case: "WxH" from the frame's own size up to 7680x4320,
// "1080p" (1920x1080) or "4k" (3840x2160).
constexpr Size min_output_size{frame_width, frame_height}, max_output_size{7680, 4320};
// Reads the size of "--size <size>", the "--size" standing at argv[i], and moves i onto it.
// False, after reporting the reason (standard error), when it is missing or not a size in range.
bool parse_size(int argc, char** argv, int& i, Size& size);

// How a video is encoded: H.264 at three levels of quality, or a lossless master.
enum class VideoQuality { low, medium, high, lossless };
// The level "--quality" names; nothing for any other word.
std::optional<VideoQuality> video_quality_named(std::string_view name);

// The arguments of the whole-demo modes: an output, "--fps N" and, where the mode takes them,
// "--size <size>", "--from <time>", "--to <time>" and "--quality <level>", in any order, and
// the script: the word after the output.
struct SequenceArgs {
    const char* out = nullptr;
    const char* script = "demoscript";
    uint32_t fps = paced_fps;  // the demo's own pace: one frame per 25 ms
    Size size = min_output_size;
    std::optional<OptionTime> from, to;  // the demo times filmed, both included; unset: 0 and the end
    VideoQuality quality = VideoQuality::medium;
};
// The switches beyond --fps a mode takes (a mask); any other is refused like an unknown word.
enum SequenceSwitch : unsigned { takes_size = 1, takes_range = 2, takes_quality = 4 };
// False when the output is missing, an argument is unknown (a word after the script too) or a
// value is bad (said on standard error). A range written in ms or seconds is checked here;
// bars and beats wait for the script (pick_range).
bool parse_sequence_args(int argc, char** argv, unsigned takes, SequenceArgs& args);

// Frame i of a whole-demo sequence shows demo time i * 1000 / fps (integer ms); the sequence
// holds every such frame up to the demo end, the end included.
uint32_t sequence_time(uint32_t i, uint32_t fps);
uint32_t sequence_frames(uint32_t demo_end, uint32_t fps);

// The frames of a whole-demo sequence showing times from `from` to `to`, both included: the
// index of the first and how many. A range of a video holds exactly these frames of the whole
// video, so ranges and the whole agree frame for frame.
struct FrameRange {
    uint32_t first = 0;
    uint32_t count = 0;
};
FrameRange sequence_range(uint32_t from, uint32_t to, uint32_t fps);
// The range args ask for in a demo ending at demo_end, its bars and beats under the script's
// tempo marks. False, after the reason on standard error, when a time does not resolve, the
// range lies past the end, is reversed or holds no frame at the frame rate.
bool pick_range(const SequenceArgs& args, uint32_t demo_end, const std::vector<TempoMark>& tempo, FrameRange& range);

// The demo ms of a time option under the script's tempo marks. Nothing after "zolm-render:
// <name> <time>: <why>" (the name is left out when empty: the frame mode's time) on standard
// error.
std::optional<uint32_t> resolve_time_switch(const char* name, const OptionTime& time,
                                            const std::vector<TempoMark>& tempo);

// Checks an output file before any work: not a folder, in a folder that exists and takes new
// files. False after "zolm-render: ..." on standard error.
bool check_output_path(const char* path);

// A video's name must end in .mp4, in any case; a lossless master's in .mkv. False after
// "zolm-render: ..." on standard error.
bool check_video_name(const char* path, VideoQuality quality);
// An existing file under an output's name is replaced only when it is of the format written
// itself (a PNG, a PPM, an MP4's ftyp box, a Matroska file's EBML header up front), so a
// mistyped name never destroys a script, a picture or the music; and "<name>.part", where the
// file is written first, must be free or a regular file (a killed run's leftover), never a
// link, folder or FIFO. False after "zolm-render: <name> exists and is not an MP4 video; it is
// left as it is" (or "<name>.part exists and is a symbolic link; ...") on standard error.
bool check_replaceable(const char* path, OutputFormat format);
// The folder of a picture sequence: made when missing (its parent must exist), taken when
// empty, refused otherwise, so a sequence never mixes with another's frames. False after
// "zolm-render: ..." on standard error.
bool prepare_sequence_folder(const char* path);

// The picture format a file name asks for, by its extension in any case.
enum class PictureFormat { png, ppm, unknown };
PictureFormat picture_format(const char* path);

// The soak mode's frames: frame i shows demo time i * 25 ms, starting over after the demo end.
constexpr uint32_t soak_step_ms = 25;
uint32_t soak_time(uint32_t i, uint32_t demo_end);
// The frame count after which the soak takes its memory baseline: every scheduled part has
// drawn soak_min_warm_up frames by then (or all it draws in one pass over the demo), and at
// least soak_min_warm_up frames have passed. The tunnel builds its tables on its first frame,
// the slime ring's 110 zero-filled pictures become resident over its first 110 frames.
constexpr uint32_t soak_min_warm_up = 120;
uint32_t soak_warm_up(const std::vector<InstanceSpan>& spans, uint32_t demo_end);

// The progress of a whole-demo mode on standard error: one line rewritten in place at most
// four times a second on a terminal, otherwise a line at every tenth of the frames.
class Progress {
public:
    explicit Progress(uint32_t total);
    void update(uint32_t done);  // done of total frames composed
    double seconds_since_start() const;

private:
    uint32_t total_;
    bool tty_;
    double shown_ = -1;
    uint32_t shown_tenth_ = ~0u;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Modes: each gets the arguments after the mode word and returns the exit status.
// Each takes the script to read as its last word ("demoscript" when none is given).
int render_frame_main(int argc, char** argv);    // frame <time> <out.ppm> [--fps N] [--cold] [--size S] [script]
int render_profile_main(int argc, char** argv);  // profile <out.png> [--fps N] [script]
int render_video_main(int argc, char** argv);    // video <out.mp4> [--fps N] [--size S] [--from T] [--to T] [--quality Q] [script]
int render_frames_main(int argc, char** argv);   // frames <folder> [--fps N] [--size S] [--from T] [--to T] [script]
int render_soak_main(int argc, char** argv);     // soak <frames> [script]
// Prints "usage: zolm-render <the mode's line>" on standard error after a bad argument; returns
// the exit status 1.
int refuse_mode_arguments(const char* mode);
// Names an argument a mode does not take, on standard error: "zolm-render: unknown option
// '<arg>'" for one starting with "-" (with the spelling it may have meant for "--name=value"),
// otherwise "zolm-render: unexpected argument '<arg>'". The caller then refuses the mode's
// arguments.
void say_unknown_argument(const char* arg);
