// test_render_output.cpp — zolm-render checks where it writes and what range it renders before
// it renders, picks the picture format by the name's extension, and never leaves a truncated
// picture behind; no writer follows a link under its temporary name or replaces what it should
// not.
#include <gtest/gtest.h>

#include <sys/stat.h>  // mkfifo

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "image/image.h"
#include "tests/app/fixture.h"
#include "tests/support/test_support.h"
#include "tools/png/png_write.h"

namespace {

// In a folder without any data: every refusal comes before the start-up would fail.
TEST(RenderOutput, BadOutputsAreRefusedBeforeRendering) {
    const std::string dir = zt::scratch_dir();
    std::filesystem::create_directory(dir + "/folder.ppm");
    std::filesystem::create_directory(dir + "/folder.mp4");
    std::filesystem::create_directories(dir + "/full/sub");
    zt::write_file(dir + "/file.txt", "");
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"frame 0 out.jpg", "zolm-render: out.jpg: name the picture .png or .ppm\n"},
        {"frame 0 out", "zolm-render: out: name the picture .png or .ppm\n"},
        {"frame 0 .png/x", "zolm-render: .png/x: name the picture .png or .ppm\n"},
        {"frame 0 folder.ppm", "zolm-render: folder.ppm is a folder, not a file name\n"},
        {"frame 0 nowhere/out.ppm", "zolm-render: cannot write nowhere/out.ppm: the folder nowhere does not exist\n"},
        {"frame 0 folder.ppm/x/out.png",
         "zolm-render: cannot write folder.ppm/x/out.png: the folder folder.ppm/x does not exist\n"},
        {"profile chart.ppm", "zolm-render: chart.ppm: the chart is a PNG; name it .png\n"},
        {"profile nowhere/chart.png",
         "zolm-render: cannot write nowhere/chart.png: the folder nowhere does not exist\n"},
        {"video folder.mp4", "zolm-render: folder.mp4 is a folder, not a file name\n"},
        {"video nowhere/out.mp4", "zolm-render: cannot write nowhere/out.mp4: the folder nowhere does not exist\n"},
        // A picture sequence goes into a new or empty folder only, so no other file mixes with it.
        {"frames file.txt", "zolm-render: file.txt exists and is not a folder\n"},
        {"frames full", "zolm-render: full is not empty; give a new or empty folder for the frames\n"},
        {"frames nowhere/seq", "zolm-render: cannot make nowhere/seq: the folder nowhere does not exist\n"},
    };
    for (const auto& c : cases) {
        const fx::Run r = fx::run_in(dir, "zolm-render", c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
    }
}

// A bad demo time, frame rate or size is named with the reason, then the mode's usage follows.
TEST(RenderOutput, BadTimesFrameRatesAndSizesSayWhy) {
    const std::string dir = zt::scratch_dir();
    const std::string frame = "usage: zolm-render frame <time> <out.ppm|out.png> [--fps N] [--cold] [--size WxH|1080p|4k] "
                              "[script]\n",
                      video = "usage: zolm-render video <out.mp4> [--fps N] [--size WxH|1080p|4k] [--from T] [--to T] "
                              "[--quality low|medium|high|lossless] [script]\n",
                      frames = "usage: zolm-render frames <folder> [--fps N] [--size WxH|1080p|4k] [--from T] [--to T] "
                               "[script]\n",
                      profile = "usage: zolm-render profile <out.png> [--fps N] [script]\n";
    const std::string times = "in ms (1500), seconds (1.5s), or, under the script's tempo, bars and beats from 1:1 "
                              "(17:3, 17:3.5) or beats (12b)\n";
    const struct {
        const char* args;
        std::string err;
    } cases[] = {
        {"frame 1.5 out.png", "zolm-render: 1.5: the time is " + times + frame},
        {"frame -40 out.png", "zolm-render: -40: the time is " + times + frame},
        {"frame 4294967296 out.png", "zolm-render: 4294967296: the time is " + times + frame},
        {"frame out.png", "zolm-render: out.png: the time is " + times + frame},
        {"frame 0:1 out.png", "zolm-render: 0:1: the time is " + times + frame},
        {"frame 100 out.png --fps 0", "zolm-render: --fps 0: must be a whole number from 1 to 1000\n" + frame},
        {"frame 100 out.png --fps", "zolm-render: --fps needs a number from 1 to 1000\n" + frame},
        {"video out.mp4 --fps 1001", "zolm-render: --fps 1001: must be a whole number from 1 to 1000\n" + video},
        {"video --fps x out.mp4", "zolm-render: --fps x: must be a whole number from 1 to 1000\n" + video},
        {"profile chart.png --fps 2.5", "zolm-render: --fps 2.5: must be a whole number from 1 to 1000\n" + profile},
        {"profile chart.png --fps", "zolm-render: --fps needs a number from 1 to 1000\n" + profile},
        {"frame 100 out.png --size", "zolm-render: --size needs WxH (e.g. 1920x1080), 1080p or 4k\n" + frame},
        {"frame 100 out.png --size 1920", "zolm-render: --size 1920: give WxH (e.g. 1920x1080), 1080p or 4k\n" + frame},
        {"video out.mp4 --size 8k", "zolm-render: --size 8k: give WxH (e.g. 1920x1080), 1080p or 4k\n" + video},
        {"video out.mp4 --size 639x480", "zolm-render: --size 639x480: must be from 640x480 to 7680x4320\n" + video},
        {"frame 100 out.png --size 7680x4321", "zolm-render: --size 7680x4321: must be from 640x480 to 7680x4320\n" + frame},
        {"video out.mp4 --size 4294967295x480", "zolm-render: --size 4294967295x480: must be from 640x480 to 7680x4320\n" + video},
        // 4:2:0 video needs even sides; a picture does not.
        {"video out.mp4 --size 1921x1080", "zolm-render: --size 1921x1080: a video's width and height must be even\n"},
        {"profile chart.png --size 4k", "zolm-render: unknown option '--size'\n" + profile},
        // Ranges and qualities, where a mode takes them.
        {"video out.mp4 --from", "zolm-render: --from needs a time, " + times + video},
        {"video out.mp4 --to 1.5", "zolm-render: --to 1.5: the time is " + times + video},
        {"frames seq --from -1", "zolm-render: --from -1: the time is " + times + frames},
        {"frames seq --to 1:2:3", "zolm-render: --to 1:2:3: the time is " + times + frames},
        {"video out.mp4 --from 3s --to 2999", "zolm-render: --from 3000 ms comes after --to 2999 ms\n" + video},
        {"video out.mp4 --quality", "zolm-render: --quality needs low, medium, high or lossless\n" + video},
        {"video out.mp4 --quality best", "zolm-render: --quality best: the quality is low, medium, high or lossless\n" + video},
        {"frames seq --quality high", "zolm-render: unknown option '--quality'\n" + frames},
        {"profile chart.png --from 1s", "zolm-render: unknown option '--from'\n" + profile},
        {"frame 100 out.png --to 1s", "zolm-render: unknown option '--to'\n" + frame},
        // A lossless master is a Matroska file; the normal export stays an MP4.
        {"video out.mp4 --quality lossless", "zolm-render: out.mp4: the lossless master is a Matroska file; name it .mkv\n"},
        {"video out.mkv", "zolm-render: out.mkv: the video is an MP4; name it .mp4\n"},
        {"video out.mkv --quality high", "zolm-render: out.mkv: the video is an MP4; name it .mp4\n"},
    };
    for (const auto& c : cases) {
        const fx::Run r = fx::run_in(dir, "zolm-render", c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
    }
    // The ends of the range are taken, and sizes in any case: the start-up is reached and fails
    // for want of data.
    for (const char* args : {"frame 0 out.png --fps 1", "frame 0 out.png --fps 1000", "frame 0 out.png --size 1921x1081",
                             "frame 0 out.png --size 4K", "frame 0 out.png --size 1080P", "video out.mp4 --size 1920X1080",
                             "frame 0 out.png --size 7680x4320",
                             "frames seq --from 1.5s --to 1.5s", "frame 17:3 out.png", "frame 1.5s out.png",
                             "video out.mp4 --from 2:1 --to 1:1"}) {
        const fx::Run r = fx::run_in(dir, "zolm-render", args);
        EXPECT_NE(r.err.find("zolm-render: start-up failed\n"), std::string::npos) << args << ": " << r.err;
    }
}

// What only the demo can tell: a range past its end, or one between two frames.
TEST(RenderOutput, RangesOutsideTheDemoOrWithoutAFrameAreRefused) {
    const std::string dir = zt::scratch_dir();
    fx::write_demo_folder(dir, "inst radial 0 1000\n");
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"frames a --from 1001", "zolm-render: --from 1001 ms is past the end of the demo (1000 ms)\n"},
        {"frames b --to 5s", "zolm-render: --to 5000 ms is past the end of the demo (1000 ms)\n"},
        {"frames c --from 301 --to 399 --fps 10", "zolm-render: no frame lies from 301 to 399 ms at 10 fps (one every 100 ms)\n"},
    };
    for (const auto& c : cases) {
        const fx::Run r = fx::run_in(dir, "zolm-render", c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
    }
}

// A script named after the mode's arguments is the one rendered; bars and beats resolve under
// its tempo once it is read, to the very frame of the same time in ms.
TEST(RenderOutput, AnotherScriptAndTimesInBarsAndBeats) {
    const std::string dir = zt::scratch_dir();
    fx::write_demo_folder(dir, "inst radial 0 1000\n");  // no tempo
    zt::write_file(dir + "/alt", "bpm 125\ninst tunnel 0 3000\n");  // a beat is 480 ms
    const std::string no_tempo = "bars and beats need the script to set a tempo (a bpm line); without one the time "
                                 "is in ms (1500) or seconds (1.5s)\n";
    const struct {
        const char* args;
        std::string err;
    } refused[] = {
        {"frame 1:3 a.png", "zolm-render: 1:3: " + no_tempo},
        {"frames a --from 2b", "zolm-render: --from 2b: " + no_tempo},
        {"frame 1:5 a.png alt", "zolm-render: 1:5: past the last beat of a bar of 4 beats\n"},
        {"frames b --from 1:3 --to 1b alt", "zolm-render: --from 960 ms comes after --to 480 ms\n"},
        {"frames c alt --to 7:1", "zolm-render: --to 11520 ms is past the end of the demo (3000 ms)\n"},
    };
    for (const auto& c : refused) {
        const fx::Run r = fx::run_in(dir, "zolm-render", c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
    }
    for (const char* args : {"frame 1:3 beat.png alt", "frame 960 ms.png alt",
                             "frame 2500 late.png alt", "frames seq --from 1:3 --to 2:1 --fps 10 alt"}) {
        const fx::Run r = fx::run_in(dir, "zolm-render", args);
        EXPECT_EQ(r.status, 0) << args << ": " << r.err;
    }
    const std::string ms = zt::read_file(dir + "/ms.png");
    EXPECT_EQ(zt::read_file(dir + "/beat.png"), ms);
    EXPECT_NE(zt::read_file(dir + "/late.png"), ms);
    // 960 to 1920 ms at 10 fps: frames 10 to 19, as the same range in ms gives them.
    EXPECT_TRUE(std::filesystem::exists(dir + "/seq/frame-000010.png"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/seq/frame-000019.png"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir + "/seq"), std::filesystem::directory_iterator()), 10);
}

TEST(RenderOutput, FormatFollowsTheExtensionInAnyCaseAndAFailedWriteKeepsTheOldFile) {
    const std::string dir = zt::scratch_dir();
    fx::write_demo_folder(dir, "inst radial 0 1000\n");
    fx::Run r = fx::run_in(dir, "zolm-render", "frame 500 SHOT.PNG");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(zt::read_file(dir + "/SHOT.PNG").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    r = fx::run_in(dir, "zolm-render", "frame 500 shot.Ppm");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(zt::read_file(dir + "/shot.Ppm").substr(0, 15), "P6\n640 480\n255\n");

    // A file-size limit (SIGXFSZ ignored, so the write fails) stands in for a full disk.
    const std::string previous = "P6\n1 1\n255\nabc";  // a picture: only a PPM is replaced by one
    zt::write_file(dir + "/shot.ppm", previous);
    r = fx::run_in(dir, "zolm-render", "frame 500 shot.ppm", "trap '' XFSZ && ulimit -f 200");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "save_image failed: File too large\nzolm-render: cannot write shot.ppm\n");
    EXPECT_EQ(zt::read_file(dir + "/shot.ppm"), previous);
    EXPECT_FALSE(std::filesystem::exists(dir + "/shot.ppm.part"));
}

// The video export judges data/music.ogg as the players do and says what the video's sound
// will be, for the whole demo or a range; an encoder stand-in takes the frames, so only that
// judgement is tested.
TEST(RenderOutput, VideoSaysWhenItHasNoSoundOrLessSoundThanPicture) {
    const std::string dir = zt::scratch_dir();
    fx::write_demo_folder(dir, "inst radial 0 1000\n");
    std::filesystem::create_directory(dir + "/bin");
    zt::write_file(dir + "/bin/ffmpeg",
                   "#!/bin/sh\n"
                   "for a; do last=$a; done\n"
                   "cat > /dev/null\n"
                   "echo encoded > \"$last\"\n");
    std::filesystem::permissions(dir + "/bin/ffmpeg", std::filesystem::perms::owner_all);
    const std::string music = dir + "/data/music.ogg";
    const struct {
        const char* name;
        void (*make)(const std::string& path);
        const char* note;  // the line on standard error before the progress
        bool with_sound;
        const char* range = "";
    } cases[] = {
        {"missing", [](const std::string&) {}, "zolm-render: data/music.ogg is missing: the video has no sound\n",
         false},
        {"a WAV file", [](const std::string& p) { zt::write_file(p, "RIFF\x24\x00\x00\x00WAVEfmt "); },
         "zolm-render: data/music.ogg: not an Ogg Vorbis file: the video has no sound\n", false},
        {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0600); },
         "zolm-render: data/music.ogg: is a FIFO, not a regular file: the video has no sound\n", false},
        {"shorter than the demo", fx::write_ogg,
         "zolm-render: data/music.ogg lasts 0.100 s, the demo 1.000 s: the sound stops before the picture\n", true},
        {"shorter than the range", fx::write_ogg,
         "zolm-render: data/music.ogg lasts 0.100 s, the range ends at 0.500 s: the sound stops before the picture\n",
         true, " --to 500"},
        {"over before the range", fx::write_ogg,
         "zolm-render: data/music.ogg lasts 0.100 s, the range starts at 0.500 s: the video has no sound\n", false,
         " --from 500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(music);
        std::filesystem::remove(dir + "/out.mp4");  // the stand-in's file is no MP4 to replace
        c.make(music);
        const fx::Run r =
            fx::run_in(dir, "zolm-render", std::string("video out.mp4 --fps 10") + c.range,
                       "export PATH='" + dir + "/bin':/usr/bin:/bin");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.rfind(c.note, 0), 0u) << r.err;
        EXPECT_EQ(r.out.find(" with sound ") != std::string::npos, c.with_sound) << r.out;
        EXPECT_EQ(zt::read_file(dir + "/out.mp4"), "encoded\n");
    }
}

// Every writer against what may stand under its names: a link under "<name>.part" to a file
// (once followed, and the file replaced), a folder there, a FIFO or a text file under the name
// itself, and a killed run's leftover "<name>.part". zolm-render replaces only a file of the
// format it writes and refuses before rendering; the library writers and the data generator
// replace any regular file but never a FIFO; nothing is ever written through the link.
TEST(RenderOutput, NoWriterFollowsALinkOrReplacesWhatItShouldNot) {
    namespace fs = std::filesystem;
    const std::string dir = zt::scratch_dir();
    fx::write_demo_folder(dir, "inst radial 0 1000\n");
    fs::create_directory(dir + "/bin");
    zt::write_file(dir + "/bin/ffmpeg", "#!/bin/sh\nfor a; do last=$a; done\ncat > /dev/null\necho encoded > \"$last\"\n");
    fs::permissions(dir + "/bin/ffmpeg", fs::perms::owner_all);
    std::vector<uint32_t> pixels(4 * 3, 0x336699);
    const Image image{4, 3, pixels.data()};
    struct Result {
        int status;
        std::string err;
    };
    // The in-process writers: status 0 or 1, and what they said on standard error.
    const auto in_process = [](const std::function<bool()>& write) {
        testing::internal::CaptureStderr();
        const bool ok = write();
        return Result{ok ? 0 : 1, testing::internal::GetCapturedStderr()};
    };
    const auto program = [&](const std::string& name, const std::string& args, const std::string& env = "") {
        const fx::Run r = fx::run_in(dir, name, args, "", env);
        return Result{r.status, r.err};
    };
    using Says = std::function<std::string(const std::string& path, const std::string& reason)>;
    const Says render_says = [](const std::string&, const std::string& reason) { return "zolm-render: " + reason + "\n"; };
    const struct {
        const char* name;
        std::string out;  // in the case's own folder
        std::function<Result(const std::string& folder, const std::string& out)> write;
        bool relative;               // messages name the output as given, relative to dir
        Says says;                   // its line for a refusal
        const char* not_its_format;  // null: a regular file is replaced
        const char* writes;          // the first bytes of its file
        bool says_more = false;      // its refusal is one line of several (its other files go on)
    } writers[] = {
        {"frame .png", "shot.png", [&](const std::string&, const std::string& o) { return program("zolm-render", "frame 500 " + o); },
         true, render_says, "not a PNG picture", "\x89PNG"},
        {"frame .ppm", "shot.ppm", [&](const std::string&, const std::string& o) { return program("zolm-render", "frame 500 " + o); },
         true, render_says, "not a PPM picture", "P6\n"},
        {"profile", "chart.png", [&](const std::string&, const std::string& o) { return program("zolm-render", "profile " + o); },
         true, render_says, "not a PNG picture", "\x89PNG"},
        {"video", "out.mp4",
         [&](const std::string&, const std::string& o) {
             return program("zolm-render", "video " + o + " --fps 10", "PATH='" + dir + "/bin':/usr/bin:/bin");
         },
         true, render_says, "not an MP4 video", "encoded"},
        {"save_image", "lib.ppm",
         [&](const std::string&, const std::string& o) {
             return in_process([&] { return save_image(image, (dir + "/" + o).c_str(), print_diagnostic); });
         },
         false, [](const std::string&, const std::string& reason) { return "save_image failed: " + reason + "\n"; }, nullptr,
         "P6\n"},
        {"save_png", "lib.png",
         [&](const std::string&, const std::string& o) { return in_process([&] { return save_png(image, (dir + "/" + o).c_str()); }); },
         false, [](const std::string& o, const std::string& reason) { return "save_png(" + o + "): " + reason + "\n"; }, nullptr,
         "\x89PNG"},
        {"data generator", "data/zolm.ppm",
         [&](const std::string& folder, const std::string&) { return program("zolm-mkdata", dir + "/" + folder + " --bars 1"); },
         false, [](const std::string&, const std::string& reason) { return "zolm-mkdata: " + reason + "\n"; }, nullptr, "P6\n",
         true},
    };
    enum Outcome { refused_part_link, refused_part_folder, refused_fifo, refused_text, written };
    const struct {
        const char* name;
        void (*make)(const std::string& out);  // absolute
        Outcome outcome;
    } obstacles[] = {
        {".part links to a file", [](const std::string& o) { fs::create_symlink("victim.txt", o + ".part"); }, refused_part_link},
        {".part links to nothing yet", [](const std::string& o) { fs::create_symlink("new.txt", o + ".part"); }, refused_part_link},
        {".part is a folder", [](const std::string& o) { fs::create_directory(o + ".part"); }, refused_part_folder},
        {"a FIFO under the name", [](const std::string& o) { ASSERT_EQ(mkfifo(o.c_str(), 0600), 0); }, refused_fifo},
        {"a text file under the name", [](const std::string& o) { zt::write_file(o, "notes\n"); }, refused_text},
        // A killed run's leftover, hard-linked to the victim: its name goes, the victim stays.
        {"a stale regular .part", [](const std::string& o) { fs::create_hard_link(fs::path(o).parent_path() / "victim.txt", o + ".part"); }, written},
    };
    int n = 0;
    for (const auto& w : writers) {
        for (const auto& ob : obstacles) {
            SCOPED_TRACE(std::string(w.name) + ", " + ob.name);
            const std::string folder = "case" + std::to_string(n++), out = folder + "/" + w.out, abs = dir + "/" + out;
            const std::string beside = fs::path(abs).parent_path().string();  // where the victim lies
            fs::create_directories(beside);
            zt::write_file(beside + "/victim.txt", "precious\n");
            ob.make(abs);
            const Result r = w.write(folder, out);
            EXPECT_EQ(zt::read_file(beside + "/victim.txt"), "precious\n");
            EXPECT_FALSE(fs::exists(beside + "/new.txt"));

            const Outcome outcome = ob.outcome == refused_text && !w.not_its_format ? written : ob.outcome;
            if (outcome == written) {
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(zt::read_file(abs).rfind(w.writes, 0), 0u);
                EXPECT_FALSE(fs::exists(fs::symlink_status(abs + ".part")));
                continue;
            }
            const std::string named = w.relative ? out : abs;
            const std::string what = outcome == refused_part_link     ? ".part exists and is a symbolic link"
                                     : outcome == refused_part_folder ? ".part exists and is a folder"
                                                                      : std::string(" exists and is ") +
                                                                            (w.not_its_format ? w.not_its_format : "a FIFO");
            const std::string line = w.says(abs, named + what + "; it is left as it is");
            EXPECT_EQ(r.status, 1);
            if (w.says_more) {
                EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
            } else {
                EXPECT_EQ(r.err, line);
            }
            // What stood in the way is still there.
            if (outcome == refused_part_link) {
                EXPECT_TRUE(fs::is_symlink(abs + ".part"));
            } else if (outcome == refused_part_folder) {
                EXPECT_TRUE(fs::is_directory(abs + ".part"));
            } else if (outcome == refused_fifo) {
                EXPECT_TRUE(fs::is_fifo(abs));
            } else {
                EXPECT_EQ(zt::read_file(abs), "notes\n");
            }
        }
    }
}

// A picture sequence goes into a new or empty folder, so nothing can stand under a frame's
// temporary name when it starts; a link there is refused with the folder, never followed.
TEST(RenderOutput, FramesLeaveALinkInTheirFolderAlone) {
    namespace fs = std::filesystem;
    const std::string dir = zt::scratch_dir();
    fx::write_demo_folder(dir, "inst radial 0 1000\n");
    zt::write_file(dir + "/victim.txt", "precious\n");
    fs::create_directory(dir + "/seq");
    fs::create_symlink("../victim.txt", dir + "/seq/frame-000000.png.part");
    const fx::Run r = fx::run_in(dir, "zolm-render", "frames seq --fps 10");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zolm-render: seq is not empty; give a new or empty folder for the frames\n");
    EXPECT_EQ(zt::read_file(dir + "/victim.txt"), "precious\n");
    EXPECT_TRUE(fs::is_symlink(dir + "/seq/frame-000000.png.part"));
}

}  // namespace
