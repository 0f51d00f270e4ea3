// test_video.cpp — zolm-render's exports: a short fixture script becomes an MP4 with every
// frame and the faded music; a missing or failing ffmpeg is reported and leaves no file
// behind, a killed export leaves no ffmpeg behind; only an MP4 (or, for a master, a Matroska
// file) is ever replaced; an empty demo is refused; a screenshot named .png is a PNG; ranges,
// qualities and the lossless master come out as asked, with the sound of their stretch; a
// picture sequence holds the frame mode's pictures.
#include <gtest/gtest.h>
#include <fcntl.h>     // open: the killed export's log
#include <signal.h>    // kill
#include <sys/stat.h>  // mkfifo
#include <sys/wait.h>  // waitpid
#include <unistd.h>    // fork, exec

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/content/content_fixture.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using content_test::run;
using content_test::tool;

namespace {

// Four seconds: a tunnel crossfading into the radial part, a flash and a slide.
constexpr const char* kFixtureScript =
    "inst tunnel 0 2000\n"
    "inst radial 1000 4000\n"
    "flash r1g1b1 1000 200\n"
    "slide data/slide_end.ppm 0 500 500 0 0 100 100\n";
constexpr int kDemoEndMs = 4000;
constexpr int kFps = 10;

// A run folder with the fixture script and the generated data (shared, not copied).
std::string fixture_run_dir() {
    const std::string dir = zt::scratch_dir();
    zt::write_file(dir + "/demoscript", kFixtureScript);
    fs::create_directory_symlink(content_test::generated_dir() + "/data", dir + "/data");
    return dir;
}

// Puts an executable bin/ffmpeg running script into dir; the returned prefix runs a command
// with it first on PATH.
std::string stand_in_ffmpeg(const std::string& dir, const std::string& script) {
    fs::create_directory(dir + "/bin");
    zt::write_file(dir + "/bin/ffmpeg", "#!/bin/sh\n" + script);
    fs::permissions(dir + "/bin/ffmpeg", fs::perms::owner_all);
    return "env PATH='" + dir + "/bin':/usr/bin:/bin ";
}

std::string probe(const std::string& file, const std::string& query) {
    std::string out;
    run("ffprobe -v error " + query + " -of csv=p=0 '" + file + "'", &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
    return out;
}

// Root mean square of mono 16-bit samples [from, to) seconds.
double rms(const std::string& pcm, double from, double to) {
    const auto* s = reinterpret_cast<const int16_t*>(pcm.data());
    const size_t n = pcm.size() / 2, a = std::min(n, size_t(from * 44100)), b = std::min(n, size_t(to * 44100));
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
    return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
}

TEST(VideoExport, RendersEveryFrameWithTheFadedMusic) {
    if (!content_test::on_path("ffmpeg") || !content_test::on_path("ffprobe"))
        GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg); make test installs it";
    const std::string dir = fixture_run_dir();
    std::string out;
    ASSERT_EQ(run("cd '" + dir + "' && " + tool("zolm-render") + " video out.mp4 --fps " + std::to_string(kFps), &out),
              0)
        << out;
    const int frames = kDemoEndMs * kFps / 1000 + 1;  // 0, 100, ..., 4000 ms: the demo end included
    EXPECT_NE(out.find(std::to_string(frames) + " frames at 10 fps"), std::string::npos) << out;

    const std::string file = dir + "/out.mp4";
    EXPECT_EQ(probe(file, "-count_frames -select_streams v:0 -show_entries stream=nb_read_frames"),
              std::to_string(frames));
    EXPECT_EQ(probe(file, "-select_streams v:0 -show_entries stream=width,height"), "640,480");
    EXPECT_EQ(probe(file, "-select_streams a -show_entries stream=codec_type"), "audio");
    EXPECT_FALSE(fs::exists(file + ".part"));

    // The sound fades with the picture over the last two seconds: full before, silent at the end.
    ASSERT_EQ(run("ffmpeg -v error -i '" + file + "' -map 0:a -ac 1 -ar 44100 -f s16le '" + dir + "/audio.raw'"), 0);
    const std::string pcm = zt::read_file(dir + "/audio.raw");
    const double before = rms(pcm, 1.0, 2.0), last = rms(pcm, 3.9, 4.0);
    EXPECT_GT(before, 300.0);
    EXPECT_LT(last, before / 8);
}

TEST(VideoExport, MissingFfmpegIsReportedBeforeAnyWork) {
    const std::string dir = fixture_run_dir();
    std::string out;
    EXPECT_EQ(run("cd '" + dir + "' && env PATH=" + dir + "/nothing " + tool("zolm-render") + " video out.mp4", &out),
              1);
    EXPECT_NE(out.find("ffmpeg not found"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(dir + "/out.mp4"));
}

// An ffmpeg that writes a little and dies: the broken pipe is an error, and neither the
// truncated file nor anything under the final name is left.
TEST(VideoExport, AFailingEncoderLeavesNoFileAndSaysWhy) {
    const std::string dir = fixture_run_dir();
    const std::string path = stand_in_ffmpeg(dir,
                                             "for a; do last=$a; done\n"
                                             "head -c 1000 /dev/zero > \"$last\"\n"
                                             "echo 'Conversion failed!' >&2\n"
                                             "exit 3\n");
    std::string out;
    EXPECT_EQ(run("cd '" + dir + "' && " + path + tool("zolm-render") + " video out.mp4", &out), 1);
    EXPECT_NE(out.find("Conversion failed!\nzolm-render: ffmpeg failed (exit status 3)"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(dir + "/out.mp4"));
    EXPECT_FALSE(fs::exists(dir + "/out.mp4.part"));
}

// Screenshots: a name ending in .png gets a PNG of the frame, any other name a PPM.
TEST(FrameExport, WritesPngByName) {
    const std::string dir = fixture_run_dir();
    std::string out;
    ASSERT_EQ(run("cd '" + dir + "' && " + tool("zolm-render") + " frame 1500 shot.png", &out), 0) << out;
    const std::string png = zt::read_file(dir + "/shot.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The IHDR chunk comes first: width and height, big-endian.
    const auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
    };
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(16), 640u);
    EXPECT_EQ(be32(20), 480u);
}

// The slimy part smears its last 110 frames, so a frame alone differs from the export's frame
// at the same time. The frame mode replays the history first (here it reaches back across a
// crossfade into the part's earlier instance) and must give the export's frame exactly;
// --cold keeps the single composition. The export's raw frames are caught by a stand-in
// ffmpeg that keeps only the frame asked for.
TEST(FrameExport, EqualsTheVideoExportsFrameAndColdDoesNot) {
    constexpr int kFrameFps = 20, kTime = 6500, kIndex = kTime * kFrameFps / 1000;
    constexpr size_t kFrameBytes = 640 * 480 * 4;
    const std::string dir = zt::scratch_dir();
    zt::write_file(dir + "/demoscript",
                   "inst slimy 0 4000 local\ninst radial 3500 4500\ninst slimy 4500 7000 local\n");
    fs::create_directory_symlink(content_test::generated_dir() + "/data", dir + "/data");
    const std::string path = stand_in_ffmpeg(dir, "for a; do last=$a; done\n"
                                                  "dd bs=" + std::to_string(kFrameBytes) + " skip=" +
                                                      std::to_string(kIndex) +
                                                      " count=1 iflag=fullblock of=\"$last\" 2>/dev/null\n"
                                                      "cat > /dev/null\n");
    const std::string render = "cd '" + dir + "' && " + tool("zolm-render");
    std::string out;
    ASSERT_EQ(run(path + "sh -c \"" + render + " video out.mp4 --fps " + std::to_string(kFrameFps) + "\"", &out), 0)
        << out;
    const std::string raw = zt::read_file(dir + "/out.mp4");
    ASSERT_EQ(raw.size(), kFrameBytes);
    std::string exported;  // B, G, R, x in memory: as R, G, B like a PPM
    for (size_t p = 0; p < raw.size(); p += 4) exported += {raw[p + 2], raw[p + 1], raw[p]};

    const std::string cmd = render + " frame " + std::to_string(kTime) + " ";
    ASSERT_EQ(run(cmd + "warm.ppm --fps " + std::to_string(kFrameFps), &out), 0) << out;
    ASSERT_EQ(run(cmd + "cold.ppm --cold --fps " + std::to_string(kFrameFps), &out), 0) << out;
    const std::string header = "P6\n640 480\n255\n";
    const std::string warm = zt::read_file(dir + "/warm.ppm"), cold = zt::read_file(dir + "/cold.ppm");
    ASSERT_EQ(warm.substr(0, header.size()), header);
    EXPECT_TRUE(warm.substr(header.size()) == exported) << "the frame differs from the export's";
    EXPECT_EQ(cold.size(), warm.size());
    EXPECT_FALSE(cold == warm) << "a cold frame has no past frames to smear";
}

// A mistyped name must not destroy the script, a picture or the music: only a name ending in
// .mp4 is taken, and a file already there only when it is an MP4 itself.
TEST(VideoExport, ReplacesNothingButAnMp4) {
    const std::string dir = zt::scratch_dir();
    zt::write_file(dir + "/demoscript", kFixtureScript);
    // data/ of its own, with a copy of the music: were the music overwritten, the shared data
    // would stay intact.
    fs::create_directory(dir + "/data");
    for (const fs::directory_entry& e : fs::directory_iterator(content_test::generated_dir() + "/data")) {
        const fs::path to = dir + "/data/" + e.path().filename().string();
        if (e.path().filename() == "music.ogg")
            fs::copy_file(e.path(), to);
        else
            fs::create_symlink(e.path(), to);
    }
    const std::string mp4 = std::string("\0\0\0\x18" "ftypisom", 12) + "rest of a video";
    zt::write_file(dir + "/x.ppm", "P6\n1 1\n255\nabc");
    zt::write_file(dir + "/notes.mp4", "not a video\n");
    zt::write_file(dir + "/X.MP4", mp4);
    ASSERT_EQ(mkfifo((dir + "/pipe.mp4").c_str(), 0600), 0);
    const std::string music = zt::read_file(dir + "/data/music.ogg");
    const std::string path = stand_in_ffmpeg(dir, "for a; do last=$a; done\n"
                                                  "cat > /dev/null\n"
                                                  "echo encoded > \"$last\"\n");
    zt::write_file(dir + "/notes.mkv", "not a video\n");
    zt::write_file(dir + "/master.mkv", std::string("\x1A\x45\xDF\xA3", 4) + "rest of a master");
    const struct {
        const char* name;
        const char* refusal;  // the whole output, or null when the export goes ahead
        const char* quality = "";
    } cases[] = {
        {"demoscript", "zolm-render: demoscript: the video is an MP4; name it .mp4\n"},
        {"x.ppm", "zolm-render: x.ppm: the video is an MP4; name it .mp4\n"},
        {"x.avi", "zolm-render: x.avi: the video is an MP4; name it .mp4\n"},
        {"data/music.ogg", "zolm-render: data/music.ogg: the video is an MP4; name it .mp4\n"},
        {"notes.mp4", "zolm-render: notes.mp4 exists and is not an MP4 video; it is left as it is\n"},
        {"pipe.mp4", "zolm-render: pipe.mp4 exists and is not an MP4 video; it is left as it is\n"},
        {"X.MP4", nullptr},
        {"new.Mp4", nullptr},
        // A master replaces only a Matroska file, and a normal export never one.
        {"X.MP4", "zolm-render: X.MP4: the lossless master is a Matroska file; name it .mkv\n", " --quality lossless"},
        {"notes.mkv", "zolm-render: notes.mkv exists and is not a Matroska video; it is left as it is\n",
         " --quality lossless"},
        {"master.mkv", "zolm-render: master.mkv: the video is an MP4; name it .mp4\n"},
        {"master.mkv", nullptr, " --quality lossless"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + c.quality);
        const std::string file = dir + "/" + c.name;
        const std::string before = fs::is_regular_file(file) ? zt::read_file(file) : "";
        std::string out;
        // timeout: a FIFO opened for its header would block forever.
        const int status =
            run("cd '" + dir + "' && " + path + "timeout 120 " + tool("zolm-render") + " video " + c.name + c.quality, &out);
        if (c.refusal) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(out, c.refusal);
            if (fs::is_regular_file(file)) {
                EXPECT_EQ(zt::read_file(file), before);
            }
        } else {
            EXPECT_EQ(status, 0) << out;
            EXPECT_EQ(zt::read_file(file), "encoded\n");
        }
    }
    EXPECT_EQ(zt::read_file(dir + "/data/music.ogg"), music);
    EXPECT_EQ(zt::read_file(dir + "/demoscript"), kFixtureScript);
}

// A script that schedules no part would make a video of one black frame: refused before
// ffmpeg is started (the stand-in would leave a mark).
TEST(VideoExport, AnEmptyDemoIsRefused) {
    const std::string dir = fixture_run_dir();
    zt::write_file(dir + "/demoscript", "flash r1g1b1 1000 200\nslide data/slide_end.ppm 0 500 500 0 0 100 100\n");
    const std::string path = stand_in_ffmpeg(dir, "touch started\ncat > /dev/null\n");
    std::string out;
    EXPECT_EQ(run("cd '" + dir + "' && " + path + tool("zolm-render") + " video out.mp4", &out), 1);
    EXPECT_NE(out.find("zolm-render: demoscript schedules no part (no inst line): there is no video to make\n"),
              std::string::npos)
        << out;
    EXPECT_FALSE(fs::exists(dir + "/started"));
    EXPECT_FALSE(fs::exists(dir + "/out.mp4"));
}

// The processes whose command line has path as one of its arguments.
std::vector<pid_t> processes_naming(const std::string& path) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(it->path() / "cmdline", std::ios::binary);
        const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t start = 0;
        for (size_t nul; (nul = cmdline.find('\0', start)) != std::string::npos; start = nul + 1)
            if (cmdline.compare(start, nul - start, path) == 0) found.push_back(pid_t(std::stoi(name)));
    }
    return found;
}

// Polls until pred holds or the limit passes; whether it held.
template <typename Pred>
bool wait_for(Pred pred, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// SIGKILL gives the program no chance to stop ffmpeg, which then used to run on by itself.
// The stand-in reads nothing and never ends on its own: only its parent's death ends it.
TEST(VideoExport, AKilledExportTakesFfmpegWithIt) {
    const std::string dir = fixture_run_dir();
    stand_in_ffmpeg(dir, "while :; do sleep 1; done\n");
    const std::string out = dir + "/out.mp4", part = out + ".part";  // absolute: unique to this test
    const std::string program = tool("zolm-render"), env_path = "PATH=" + dir + "/bin:/usr/bin:/bin",
                      log = dir + "/log.txt";
    const char* const argv[] = {program.c_str(), "video", out.c_str(), "--fps", "10", nullptr};
    const char* const envp[] = {env_path.c_str(), nullptr};
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (chdir(dir.c_str()) != 0 || fd < 0) _exit(127);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        execve(argv[0], const_cast<char* const*>(argv), const_cast<char* const*>(envp));
        _exit(127);
    }
    const bool started = wait_for([&] { return !processes_naming(part).empty(); }, std::chrono::seconds(300));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(started) << "ffmpeg was never started: " << zt::read_file(log);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const bool gone = wait_for([&] { return processes_naming(part).empty(); }, std::chrono::seconds(10));
    EXPECT_TRUE(gone) << "ffmpeg outlived the killed export";
    for (const pid_t left : processes_naming(part)) kill(left, SIGKILL);  // not to outlive a failed test
    EXPECT_FALSE(fs::exists(out));
}

TEST(VideoExport, BadArgumentsPrintTheUsage) {
    std::string out;
    EXPECT_EQ(run(tool("zolm-render") + " video", &out), 1);
    EXPECT_NE(out.find("usage: zolm-render video <out.mp4> [--fps N]"), std::string::npos) << out;
    EXPECT_EQ(run(tool("zolm-render") + " video out.mp4 --fps 0", &out), 1);
}

// --size 1080p: the frame is doubled into the middle of a 1920 x 1080 picture (pillar bars
// left and right, bands of 60 rows above and below). The frame mode's picture is exactly
// that; the video's frame is within the codec's loss of it.
TEST(VideoExport, EnlargedByWholePixelsForSharing) {
    if (!content_test::on_path("ffmpeg") || !content_test::on_path("ffprobe"))
        GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg); make test installs it";
    constexpr int kTime = 1500, kIndex = kTime * kFps / 1000;
    const std::string dir = fixture_run_dir();
    const std::string render = "cd '" + dir + "' && " + tool("zolm-render");
    const std::string fps = " --fps " + std::to_string(kFps);
    std::string out;
    ASSERT_EQ(run(render + " video big.mp4 --size 1080p" + fps, &out), 0) << out;
    EXPECT_EQ(probe(dir + "/big.mp4", "-select_streams v:0 -show_entries stream=width,height"), "1920,1080");
    ASSERT_EQ(run(render + " frame " + std::to_string(kTime) + " small.ppm" + fps, &out), 0) << out;
    ASSERT_EQ(run(render + " frame " + std::to_string(kTime) + " big.ppm --size 1080p" + fps, &out), 0) << out;
    ASSERT_EQ(run("ffmpeg -v error -i '" + dir + "/big.mp4' -vf 'select=eq(n\\," + std::to_string(kIndex) +
                      ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + dir + "/decoded.rgb'",
                  &out),
              0)
        << out;

    const std::string small = zt::read_file(dir + "/small.ppm").substr(15);  // after "P6\n640 480\n255\n"
    const std::string big_file = zt::read_file(dir + "/big.ppm");
    const std::string header = "P6\n1920 1080\n255\n";
    ASSERT_EQ(big_file.substr(0, header.size()), header);
    const std::string big = big_file.substr(header.size()), decoded = zt::read_file(dir + "/decoded.rgb");
    ASSERT_EQ(small.size(), size_t(640 * 480 * 3));
    ASSERT_EQ(big.size(), size_t(1920 * 1080 * 3));
    ASSERT_EQ(decoded.size(), big.size());
    size_t wrong = 0;
    double picture_error = 0, border_error = 0;
    for (int y = 0; y < 1080; ++y) {
        for (int x = 0; x < 1920; ++x) {
            const bool inside = x >= 320 && x < 1600 && y >= 60 && y < 1020;
            for (int c = 0; c < 3; ++c) {
                const size_t at = (size_t(y) * 1920 + size_t(x)) * 3 + size_t(c);
                const uint8_t want = inside ? uint8_t(small[(size_t((y - 60) / 2) * 640 + size_t((x - 320) / 2)) * 3 + size_t(c)]) : 0;
                wrong += uint8_t(big[at]) != want;
                (inside ? picture_error : border_error) += std::abs(int(uint8_t(decoded[at])) - int(want));
            }
        }
    }
    EXPECT_EQ(wrong, 0u) << "the frame mode's picture is not the doubled frame in the middle";
    EXPECT_LT(picture_error / (1280.0 * 960 * 3), 2.0) << "mean difference of the video's picture";
    EXPECT_LT(border_error / ((1920.0 * 1080 - 1280.0 * 960) * 3), 1.0) << "mean level of the video's bars";
}

// Each preset as ffprobe sees it: the frames of its range, its size, codecs, pixel format and
// container; the three H.264 levels differ in how much of the picture they keep.
TEST(VideoExport, PresetsComeOutAsAsked) {
    if (!content_test::on_path("ffmpeg") || !content_test::on_path("ffprobe"))
        GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg); make test installs it";
    const std::string dir = fixture_run_dir();
    const struct {
        const char* args;
        const char* file;
        int frames;
        const char* size;
        const char* video;  // codec, pixel format
        const char* audio;
        const char* container;
    } cases[] = {
        {"range.mp4 --from 1000 --to 2s --fps 10", "range.mp4", 11, "640,480", "h264,yuv420p", "aac", "mov,mp4"},
        {"low.mp4 --quality low --to 1000 --fps 10", "low.mp4", 11, "640,480", "h264,yuv420p", "aac", "mov,mp4"},
        {"medium.mp4 --quality medium --to 1000 --fps 10", "medium.mp4", 11, "640,480", "h264,yuv420p", "aac", "mov,mp4"},
        {"high.mp4 --quality high --to 1000 --fps 10", "high.mp4", 11, "640,480", "h264,yuv420p", "aac", "mov,mp4"},
        // RGB as rendered, so odd sides are fine; the range ends at the demo end.
        {"master.mkv --quality lossless --from 3.5s --fps 10 --size 641x481", "master.mkv", 6, "641,481", "ffv1,bgr0",
         "flac", "matroska"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        ASSERT_EQ(run("cd '" + dir + "' && " + tool("zolm-render") + " video " + c.args, &out), 0) << out;
        const std::string file = dir + "/" + c.file;
        EXPECT_EQ(probe(file, "-count_frames -select_streams v:0 -show_entries stream=nb_read_frames"),
                  std::to_string(c.frames));
        EXPECT_EQ(probe(file, "-select_streams v:0 -show_entries stream=width,height"), c.size);
        EXPECT_EQ(probe(file, "-select_streams v:0 -show_entries stream=codec_name,pix_fmt"), c.video);
        EXPECT_EQ(probe(file, "-select_streams a -show_entries stream=codec_name"), c.audio);
        EXPECT_NE(probe(file, "-show_entries format=format_name").find(c.container), std::string::npos);
        EXPECT_NEAR(std::stod(probe(file, "-show_entries format=duration")), c.frames / 10.0, 0.05);
    }
    const auto bytes = [&](const char* name) { return fs::file_size(dir + "/" + name); };
    EXPECT_LT(bytes("low.mp4"), bytes("medium.mp4"));
    EXPECT_LT(bytes("medium.mp4"), bytes("high.mp4"));
}

// A range's sound is the demo's sound at the range's times: music that starts at 1 s is heard
// 0.4 s into a range from 0.6 s, and the end fade is in a range only where the range reaches
// into it (the demo fades over its last two seconds, 2 s to 4 s).
TEST(VideoExport, ARangeHasTheSoundOfItsStretch) {
    if (!content_test::on_path("ffmpeg") || !content_test::on_path("ffprobe"))
        GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg); make test installs it";
    const std::string dir = zt::scratch_dir();
    zt::write_file(dir + "/demoscript", kFixtureScript);
    fs::create_directory(dir + "/data");
    for (const fs::directory_entry& e : fs::directory_iterator(content_test::generated_dir() + "/data"))
        if (e.path().filename() != "music.ogg") fs::create_symlink(e.path(), dir + "/data/" + e.path().filename().string());
    std::string out;
    // Silence, then from 1 s a steady tone at half scale, to past the demo end.
    ASSERT_EQ(run("ffmpeg -v error -f lavfi -i 'aevalsrc=if(gte(t\\,1)\\,0.5*sin(2*PI*440*t)\\,0):s=44100:d=4.5' "
                  "-c:a libvorbis '" + dir + "/data/music.ogg'", &out), 0) << out;
    const double full = 0.5 * 32767 / std::sqrt(2.0);  // the tone's level
    const struct {
        const char* range;
        double from, to;  // seconds into the video
        double low, high;  // its level, as a share of the tone's
    } cases[] = {
        {"--from 600 --to 1800", 0.0, 0.35, 0.0, 0.05},   // before the music starts
        {"--from 600 --to 1800", 0.45, 0.8, 0.85, 1.1},   // the tone, from 1 s of the demo on
        {"--from 600 --to 1800", 1.1, 1.2, 0.85, 1.1},    // not faded: the range ends before the fade
        {"--from 2500", 0.0, 0.1, 0.6, 0.85},             // three quarters into the fade's level
        {"--from 2500", 1.35, 1.45, 0.0, 0.15},           // nearly silent at the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.range) + " at " + std::to_string(c.from) + " s");
        const std::string video = dir + "/range.mp4", raw = dir + "/audio.raw";
        fs::remove(video);
        ASSERT_EQ(run("cd '" + dir + "' && " + tool("zolm-render") + " video range.mp4 --fps 10 " + c.range, &out), 0) << out;
        ASSERT_EQ(run("ffmpeg -v error -y -i '" + video + "' -map 0:a -ac 1 -ar 44100 -f s16le '" + raw + "'"), 0);
        const double level = rms(zt::read_file(raw), c.from, c.to) / full;
        EXPECT_GE(level, c.low);
        EXPECT_LE(level, c.high);
    }
}

// The picture sequence of a range holds the frame mode's pictures of those times, the first
// one included (the slime part's history before the range is replayed), and the lossless master
// of the same range decodes to the frame mode's pixels exactly.
TEST(FrameSequence, HoldsTheFrameModesPicturesAndTheMasterDecodesToThem) {
    if (!content_test::on_path("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg); make test installs it";
    const std::string dir = zt::scratch_dir();
    zt::write_file(dir + "/demoscript",
                   "inst slimy 0 4000 local\ninst radial 3500 4500\ninst slimy 4500 7000 local\n");
    fs::create_directory_symlink(content_test::generated_dir() + "/data", dir + "/data");
    const std::string render = "cd '" + dir + "' && " + tool("zolm-render");
    std::string out;
    ASSERT_EQ(run(render + " frames seq --from 6400 --to 6.5s --fps 20", &out), 0) << out;
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir + "/seq")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame-000128.png", "frame-000129.png", "frame-000130.png"}));
    ASSERT_EQ(run(render + " frame 6400 first.png --fps 20", &out), 0) << out;
    EXPECT_TRUE(zt::read_file(dir + "/seq/frame-000128.png") == zt::read_file(dir + "/first.png"));

    ASSERT_EQ(run(render + " video master.mkv --quality lossless --from 6400 --to 6500 --fps 20", &out), 0) << out;
    ASSERT_EQ(run(render + " frame 6500 last.ppm --fps 20", &out), 0) << out;
    ASSERT_EQ(run("ffmpeg -v error -i '" + dir + "/master.mkv' -vf 'select=eq(n\\,2)' -frames:v 1 -f rawvideo "
                  "-pix_fmt rgb24 '" + dir + "/last.rgb'", &out), 0) << out;
    const std::string header = "P6\n640 480\n255\n";
    const std::string ppm = zt::read_file(dir + "/last.ppm");
    ASSERT_EQ(ppm.substr(0, header.size()), header);
    EXPECT_TRUE(ppm.substr(header.size()) == zt::read_file(dir + "/last.rgb")) << "the master's last frame differs";
}

}  // namespace
