// render_video.cpp — "video" mode: renders every frame of the demo (or of a range of it)
// headless and pipes them to ffmpeg, which encodes them with the music into an MP4 file, or
// into a lossless Matroska master.
//
// Frames are composed at i * 1000 / fps ms, in order, from 0 to the demo end, exactly as the
// demo's own pacing would draw them (40 fps is one frame per 25 ms). A range is a stretch of
// those same frames, its parts' history replayed first, so it is frame for frame the whole
// video's; its sound is the whole video's sound over the same stretch. The music gets the same
// two-second fade as the picture. The file appears under its name only when ffmpeg has
// finished successfully; until then it is written beside it under a temporary name. SIGINT,
// SIGTERM and SIGHUP stop ffmpeg and remove that file; ffmpeg dies with the program however
// the program ends. ffmpeg's own messages are kept aside and shown only when it fails.
#include <fcntl.h>      // O_NONBLOCK on our end of the pipe
#include <poll.h>       // waiting for room in the pipe
#include <signal.h>     // SIGPIPE is ignored, so a dead ffmpeg shows as a write error
#include <sys/mman.h>   // memfd_create: where ffmpeg's messages are kept
#include <sys/prctl.h>  // PR_SET_PDEATHSIG: ffmpeg is killed when the program dies
#include <sys/wait.h>   // waitpid, WIFEXITED: ffmpeg's outcome
#include <unistd.h>     // fork, exec, pipe, write, access

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/music_file.h"
#include "app/stop_signals.h"
#include "demo/demo.h"
#include "tools/render/render.h"

namespace {

constexpr const char* music_path = demo_music_path;

// The first executable "ffmpeg" on PATH, or empty.
std::string find_ffmpeg() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/ffmpeg";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

std::string seconds_text(uint64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%03llu", static_cast<unsigned long long>(ms / 1000),
                  static_cast<unsigned long long>(ms % 1000));
    return text;
}

// Where frame i of a sequence at fps stands in the video, in seconds to the microsecond.
std::string frame_position_text(uint32_t i, uint32_t fps) {
    const uint64_t us = uint64_t(i) * 1000000 / fps;
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%06llu", static_cast<unsigned long long>(us / 1000000),
                  static_cast<unsigned long long>(us % 1000000));
    return text;
}

// The sound's filters: the demo's end fade at its place in the music, then, for a range, the
// stretch beside its frames. A range that ends before the fade has none of it; one that ends
// inside it has the part of it that its frames show.
std::string music_filter(uint32_t demo_end, const FrameRange& range, uint32_t fps) {
    const uint32_t fade = end_fade_length(demo_end);
    std::string filter = "afade=t=out:st=" + seconds_text(demo_end - fade) + ":d=" + seconds_text(fade);
    if (range.first > 0) filter += ",atrim=start=" + frame_position_text(range.first, fps) + ",asetpts=PTS-STARTPTS";
    return filter;
}

// x264's settings for a quality. veryfast costs the encoder about 8 ms of processor time a
// frame, well ahead of real time, and makes files a third the size of ultrafast's; crf 20 is
// visually clean. An enlarged video has up to 27 times the pixels: there ultrafast keeps the
// export ahead of real time (veryfast made 26 frames a second at 1080p here), and its larger
// file is re-encoded by the video sites anyway. Slower presets gained little here at the same
// crf (0.3 dB on the tunnel for three times the encoding time), so the levels differ in crf:
// high keeps veryfast even when enlarged, where a larger file is what it is asked for.
struct X264Settings {
    const char* crf;
    const char* preset;           // at the frame's own size
    const char* enlarged_preset;  // with --size
};

X264Settings x264_settings(VideoQuality quality) {
    switch (quality) {
    case VideoQuality::low: return {"28", "veryfast", "ultrafast"};
    case VideoQuality::high: return {"12", "veryfast", "veryfast"};
    default: return {"20", "veryfast", "ultrafast"};
    }
}

// The video's codec and container. The lossless master keeps the frame's own bytes: FFV1 codes
// B, G, R as they are, so every decoded pixel is the rendered one (H.264's lossless mode would
// first convert to YUV, which rounds, or need an RGB profile few programs read).
std::vector<std::string> video_codec(const SequenceArgs& args, bool with_music) {
    if (args.quality == VideoQuality::lossless) {
        std::vector<std::string> codec = {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slicecrc", "1", "-pix_fmt", "bgr0"};
        if (with_music) codec.insert(codec.end(), {"-c:a", "flac"});
        return codec;
    }
    const bool enlarged = args.size.w != frame_width || args.size.h != frame_height;
    const X264Settings x264 = x264_settings(args.quality);
    std::vector<std::string> codec = {"-c:v", "libx264", "-preset", enlarged ? x264.enlarged_preset : x264.preset,
                                      "-crf", x264.crf, "-pix_fmt", "yuv420p"};
    return codec;
}

// ffmpeg's command line: raw frames on standard input, the music as a second input.
std::vector<std::string> ffmpeg_command(const std::string& ffmpeg, const SequenceArgs& args, const FrameRange& range,
                                        uint32_t demo_end, bool with_music, const std::string& tmp) {
    // -nostdin: standard input carries the frames, never keys.
    std::vector<std::string> cmd = {ffmpeg, "-hide_banner", "-loglevel", "error", "-nostats", "-nostdin", "-y",
                                    // Pixels are 0xAARRGGBB in memory order B, G, R, A; A is ignored.
                                    "-f", "rawvideo", "-pix_fmt", "bgr0", "-s",
                                    std::to_string(args.size.w) + "x" + std::to_string(args.size.h),
                                    "-framerate", std::to_string(args.fps), "-i", "pipe:0"};
    if (with_music) {
        // The demo fades its sound with the picture over its end fade; afade does the same
        // to the file's sound.
        cmd.insert(cmd.end(), {"-i", music_path, "-map", "0:v", "-map", "1:a", "-af", music_filter(demo_end, range, args.fps)});
        if (args.quality != VideoQuality::lossless) cmd.insert(cmd.end(), {"-c:a", "aac", "-b:a", "192k"});
    }
    const std::vector<std::string> codec = video_codec(args, with_music);
    cmd.insert(cmd.end(), codec.begin(), codec.end());
    cmd.insert(cmd.end(), {"-t", seconds_text(uint64_t(range.count) * 1000 / args.fps), "-f",
                           args.quality == VideoQuality::lossless ? "matroska" : "mp4", tmp});
    return cmd;
}

struct Child {
    pid_t pid = -1;
    int input = -1;     // the write end of ffmpeg's standard input
    int messages = -1;  // ffmpeg's standard output and error, or -1 when they are ours
};

// In the child, before exec: only async-signal-safe calls. ffmpeg gets SIGKILL when the
// program dies, even by SIGKILL; the parent may have died before that was set up, and then the
// child is already someone else's. Its own process group keeps a terminal's Ctrl-C away from
// it: the program stops it, and its complaints about being stopped are not shown.
[[noreturn]] void exec_child(char** argv, int input, int unused, int messages, pid_t parent) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    setpgid(0, 0);
    dup2(input, STDIN_FILENO);
    if (messages >= 0) {
        dup2(messages, STDOUT_FILENO);
        dup2(messages, STDERR_FILENO);
    }
    if (input != STDIN_FILENO) close(input);
    close(unused);
    execv(argv[0], argv);
    _exit(127);
}

bool spawn(const std::vector<std::string>& cmd, Child& child) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    // In memory, so nothing is left on disk; without it ffmpeg speaks on our standard error.
    const int messages = memfd_create("ffmpeg-messages", MFD_CLOEXEC);
    std::vector<char*> argv;
    for (const std::string& s : cmd) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) exec_child(argv.data(), fds[0], fds[1], messages, parent);
    close(fds[0]);
    if (pid < 0) {
        const int error = errno;
        close(fds[1]);
        if (messages >= 0) close(messages);
        errno = error;
        return false;
    }
    fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);  // our end only
    child = Child{pid, fds[1], messages};
    return true;
}

// Copies what ffmpeg said to standard error: when it fails, its lines say why.
void show_messages(const Child& child) {
    if (child.messages < 0) return;
    char buffer[4096];
    ssize_t n;
    off_t at = 0;
    while ((n = pread(child.messages, buffer, sizeof buffer, at)) > 0) {
        std::fwrite(buffer, 1, size_t(n), stderr);
        at += n;
    }
    std::fflush(stderr);
}

// Writes all of the frame; false when ffmpeg no longer reads (it exited or failed) or a stop
// signal arrived. The pipe is non-blocking and waited on a tenth of a second at a time, so a
// signal is seen even when ffmpeg has stopped reading.
bool write_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        if (stop_signal()) return false;
        const ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready{fd, POLLOUT, 0};
                poll(&ready, 1, 100);
                continue;
            }
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Waits for ffmpeg; its exit status, or -1 when it did not exit normally.
int finish(Child& child) {
    if (child.input >= 0) close(child.input);
    child.input = -1;
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void release(Child& child) {
    if (child.messages >= 0) close(child.messages);
    child.messages = -1;
}

// A stop signal arrived: ffmpeg is stopped, its partial file removed. The exit status is the
// shell's for a death by that signal.
int interrupted(Child* child, PartFile& part, uint32_t done, uint32_t frames) {
    if (child) {
        kill(child->pid, SIGTERM);
        finish(*child);
        release(*child);  // what it says about being stopped is no news
    }
    part.discard();
    const int s = stop_signal();
    std::fprintf(stderr, "zolm-render: interrupted (%s) after %u of %u frames; no video written\n", strsignal(s),
                 unsigned(done), unsigned(frames));
    return 128 + s;
}

// Whether the music can go into the video, judged as the players judge it, saying plainly
// when the video gets no sound or less sound than picture. from and to: the demo times the
// sound must cover.
bool music_for_video(uint32_t demo_end, uint32_t from, uint32_t to) {
    const MusicCheck music = check_music_file(music_path);
    if (!music.ok) {
        if (access(music_path, F_OK) != 0)
            std::fprintf(stderr, "zolm-render: %s is missing: the video has no sound\n", music_path);
        else
            std::fprintf(stderr, "zolm-render: %s: %s: the video has no sound\n", music_path, music.why.c_str());
        return false;
    }
    if (music.length_ms <= from && from > 0) {
        std::fprintf(stderr, "zolm-render: %s lasts %s s, the range starts at %s s: the video has no sound\n",
                     music_path, seconds_text(music.length_ms).c_str(), seconds_text(from).c_str());
        return false;
    }
    if (music.length_ms < to)
        std::fprintf(stderr, "zolm-render: %s lasts %s s, the %s %s s: the sound stops before the picture\n",
                     music_path, seconds_text(music.length_ms).c_str(), to == demo_end ? "demo" : "range ends at",
                     seconds_text(to).c_str());
    return true;
}

// Whether anything is scheduled: a script without instances would make a video of one black
// frame.
bool demo_has_parts(const char* script) {
    if (scheduled_end() > 0) return true;
    std::fprintf(stderr, "zolm-render: %s schedules no part (no inst line): there is no video to make\n", script);
    return false;
}

}  // namespace

int render_video_main(int argc, char** argv) {
    SequenceArgs args;
    if (!parse_sequence_args(argc, argv, takes_size | takes_range | takes_quality, args))
        return refuse_mode_arguments("video");
    // 4:2:0 video has one colour sample per 2 x 2 pixels.
    if (args.quality != VideoQuality::lossless && (args.size.w % 2 != 0 || args.size.h % 2 != 0)) {
        std::fprintf(stderr, "zolm-render: --size %dx%d: a video's width and height must be even\n", int(args.size.w),
                     int(args.size.h));
        return 1;
    }
    const OutputFormat format = args.quality == VideoQuality::lossless ? OutputFormat::matroska : OutputFormat::mp4;
    if (!check_video_name(args.out, args.quality) || !check_output_path(args.out) ||
        !check_replaceable(args.out, format))
        return 1;
    const std::string ffmpeg = find_ffmpeg();
    if (ffmpeg.empty()) {
        std::fputs("zolm-render: ffmpeg not found on PATH; install it (Debian package ffmpeg) to export video\n",
                   stderr);
        return 1;
    }
    catch_stop_signals({SIGINT, SIGTERM, SIGHUP});
    if (!headless_startup(args.script) || !demo_has_parts(args.script)) return 1;
    const uint32_t demo_end = get_demo_end();
    FrameRange range;
    if (!pick_range(args, demo_end, current_schedule().tempo, range)) return 1;
    const uint32_t frames = range.count;
    const uint32_t first_time = sequence_time(range.first, args.fps);
    const uint32_t last_time = sequence_time(range.first + frames - 1, args.fps);
    const bool with_music = music_for_video(demo_end, first_time, args.to ? last_time : demo_end);
    const std::string out = args.out;
    PartFile part;
    if (stop_signal()) return interrupted(nullptr, part, 0, frames);
    // ffmpeg writes under the temporary name, made new here, so it never writes through a link
    // standing there; it is removed however the export fails.
    if (std::string why; !part.create(out, why)) {
        if (why.rfind(part.name(), 0) == 0)
            std::fprintf(stderr, "zolm-render: %s\n", why.c_str());
        else
            std::fprintf(stderr, "zolm-render: cannot write %s: %s\n", part.name().c_str(), why.c_str());
        return 1;
    }
    const std::string& tmp = part.name();
    signal(SIGPIPE, SIG_IGN);
    Child child;
    if (!spawn(ffmpeg_command(ffmpeg, args, range, demo_end, with_music, tmp), child)) {
        std::fprintf(stderr, "zolm-render: cannot start %s: %s\n", ffmpeg.c_str(), std::strerror(errno));
        return 1;
    }

    // A range starts where the whole video would be: the parts that smear their past frames
    // get the frames before it first.
    if (range.first > 0) warm_up(first_time, args.fps);
    Progress progress(frames);
    uint32_t done = 0;
    for (; done < frames && !stop_signal(); ++done) {
        const uint32_t t = sequence_time(range.first + done, args.fps);
        if (!headless_compose(t)) break;
        const Image& frame = headless_frame_at(args.size);
        if (!write_all(child.input, frame.pixels, size_t(frame.width) * size_t(frame.height) * 4)) break;
        progress.update(done + 1);
    }
    if (stop_signal()) return interrupted(&child, part, done, frames);
    const int status = finish(child);
    const bool failed = done != frames || status != 0;
    if (failed) show_messages(child);
    release(child);
    if (failed) {
        part.discard();
        if (status != 0)
            std::fprintf(stderr, "zolm-render: ffmpeg failed (exit status %d) after %u of %u frames; no video written\n",
                         status, unsigned(done), unsigned(frames));
        else
            std::fprintf(stderr, "zolm-render: stopped after %u of %u frames; no video written\n", unsigned(done),
                         unsigned(frames));
        return 1;
    }
    if (std::string why; !part.commit(why)) {
        std::fprintf(stderr, "zolm-render: cannot rename %s to %s: %s\n", tmp.c_str(), out.c_str(), why.c_str());
        return 1;
    }
    const double spent = progress.seconds_since_start();
    const std::string stretch = args.from || args.to ? ", demo time " + seconds_text(first_time) + " to " +
                                                           seconds_text(last_time) + " s"
                                                     : "";
    std::printf("zolm-render: wrote %s: %u frames at %u fps (%s s%s)%s in %.1f s, %.1f frames per second\n",
                out.c_str(), unsigned(frames), unsigned(args.fps),
                seconds_text(uint64_t(frames) * 1000 / args.fps).c_str(), stretch.c_str(),
                with_music ? " with sound" : "", spent, spent > 0 ? frames / spent : 0.0);
    return 0;
}
