// test_signals.cpp — SIGINT and SIGTERM end the player and the live preview in order (exit
// status 0), also during the start-up and while the sound device stalls, and a stopped video
// export leaves neither ffmpeg nor its partial file behind.
//
// The programs run as children of the test in small demo folders; a signal is sent once the
// child shows (in /proc) that it catches it. Waits are bounded so a hang fails the test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/fixture.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Starts build/<program> in dir with SDL's dummy drivers, output into dir/stdout.txt (or
// stdout_fd when given) and dir/stderr.txt; path, when given, replaces PATH; env is set last
// (over the drivers).
pid_t spawn(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
            const std::string& path = "", const Environment& env = {}, int stdout_fd = -1) {
    const std::string exe = std::string(ZOLM_BIN_DIR) + "/" + program;
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(dir.c_str()) != 0 || !std::freopen("stderr.txt", "w", stderr)) _exit(126);
    if (stdout_fd >= 0 ? dup2(stdout_fd, STDOUT_FILENO) < 0 : !std::freopen("stdout.txt", "w", stdout)) _exit(126);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!path.empty()) setenv("PATH", path.c_str(), 1);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Polls until done() holds or about two minutes pass.
bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 2400; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// Whether the process has a handler installed for the signal.
bool catches(pid_t pid, int signal_number) {
    const std::string status = zt::read_file("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("SigCgt:");
    if (at == std::string::npos) return false;
    const unsigned long long mask = std::strtoull(status.c_str() + at + 7, nullptr, 16);
    return (mask >> (signal_number - 1)) & 1;
}

// The child's wait status; on a hang it is killed and -1 returned.
int wait_for(pid_t pid) {
    int status = 0;
    if (eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; })) return status;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

struct SignalCase {
    const char* program;
    std::vector<std::string> args;
    int signal_number;
    const char* playing = "";  // on standard output once the start-up is over and frames are drawn
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.program << " signal " << c.signal_number; }

class StopSignal : public testing::TestWithParam<SignalCase> {};

// The schedule is ten minutes long: only the signal can end the run this soon.
TEST_P(StopSignal, EndsThePlayerLikeEscapeWithStatus0) {
    const SignalCase& c = GetParam();
    const std::string dir = zt::scratch_dir();
    fx::write_demo_folder(dir, "inst tunnel 0 600000\n");
    const pid_t pid = spawn(dir, c.program, c.args);
    const bool playing = eventually([&] {
        return catches(pid, c.signal_number) && zt::read_file(dir + "/stdout.txt").find(c.playing) != std::string::npos;
    });
    kill(pid, c.signal_number);
    ASSERT_TRUE(playing) << zt::read_file(dir + "/stdout.txt");
    const int status = wait_for(pid);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << zt::read_file(dir + "/stderr.txt");
    EXPECT_EQ(WEXITSTATUS(status), 0) << zt::read_file(dir + "/stderr.txt");
}

INSTANTIATE_TEST_SUITE_P(
    PlayerAndPreview, StopSignal,
    // The player's frame-rate line comes after two seconds of demo time; the preview shows
    // its keys once its session starts.
    testing::Values(SignalCase{"zolm", {"-w", "-m"}, SIGINT, "fps: "}, SignalCase{"zolm", {"-w", "-m"}, SIGTERM, "fps: "},
                    SignalCase{"zolm-live", {"-m"}, SIGINT, "Space pause"},
                    SignalCase{"zolm-live", {"-m"}, SIGTERM, "Space pause"}),
    [](const testing::TestParamInfo<SignalCase>& info) {
        return std::string(info.param.program[4] == '-' ? "live" : "demo") +
               (info.param.signal_number == SIGINT ? "_SIGINT" : "_SIGTERM");
    });

// A pipe whose buffer is full: whoever writes to write_end waits until read_end is read.
struct FullPipe {
    int read_end = -1, write_end = -1;
};

FullPipe full_pipe() {
    int fds[2];
    if (pipe(fds) != 0) return {};
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const char byte = 'x';
    while (write(fds[1], &byte, 1) == 1) {
    }
    fcntl(fds[1], F_SETFL, 0);  // the child's writes wait (the flag belongs to the pipe end, not to us)
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    return {fds[0], fds[1]};
}

// Reads what is there without waiting.
void drain(int fd) {
    char block[4096];
    while (read(fd, block, sizeof block) > 0) {
    }
}

class StartUpSignal : public testing::TestWithParam<SignalCase> {};

// A signal during the start-up ends the program there, before the music is opened, with the
// status of a stop later on. The program's first start-up message ("allocating: ...", written
// at once) goes into a full pipe, so the start-up cannot get past it before the signal is sent;
// the pipe is read only then.
TEST_P(StartUpSignal, EndsTheStartUpBeforeTheMusicWithStatus0) {
    const SignalCase& c = GetParam();
    const std::string dir = zt::scratch_dir();
    fx::write_demo_folder(dir, "inst tunnel 0 600000\n");
    fx::write_ogg(dir + "/data/music.ogg");
    const FullPipe out = full_pipe();
    ASSERT_GE(out.read_end, 0);
    // The disk driver creates its file when the music opens the device.
    const pid_t pid = spawn(dir, c.program, c.args, "",
                            {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", dir + "/sound.raw"}}, out.write_end);
    close(out.write_end);
    ASSERT_TRUE(eventually([&] { return catches(pid, c.signal_number); }));
    kill(pid, c.signal_number);
    int status = 0;
    const bool ended = eventually([&] {
        drain(out.read_end);
        return waitpid(pid, &status, WNOHANG) == pid;
    });
    close(out.read_end);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    const std::string err = zt::read_file(dir + "/stderr.txt");
    ASSERT_TRUE(ended) << err;
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_FALSE(fs::exists(dir + "/sound.raw")) << "the music was started: the start-up ran to its end";
}

INSTANTIATE_TEST_SUITE_P(
    PlayerAndPreview, StartUpSignal,
    testing::Values(SignalCase{"zolm", {"-w"}, SIGINT}, SignalCase{"zolm", {"-w"}, SIGTERM},
                    SignalCase{"zolm-live", {}, SIGINT}, SignalCase{"zolm-live", {}, SIGTERM}),
    [](const testing::TestParamInfo<SignalCase>& info) {
        return std::string(info.param.program[4] == '-' ? "live" : "demo") +
               (info.param.signal_number == SIGINT ? "_SIGINT" : "_SIGTERM");
    });

std::string keys_then_screenshot(int frames) {
    std::string keys = "--keys=";
    for (int i = 0; i < frames; ++i) keys += "wait,";
    return keys + "s";
}

// A sound device that takes one buffer and then sleeps for a day (SDL's disk writer): the heard
// music never moves, yet the picture must go on by the system clock, with one warning, and
// SIGTERM must end the program (its fade and its closing of the device included).
TEST(StalledSoundDevice, ThePictureGoesOnAndSIGTERMEndsIt) {
    const struct {
        const char* program;
        std::vector<std::string> args;
        const char* drawing;  // on standard output once frames have gone on for a while
    } cases[] = {
        {"zolm", {"-w"}, "fps: "},  // the frame-rate line comes after two seconds of demo time
        // The hidden key switch pushes one key per frame drawn: a screenshot after 40 of them.
        {"zolm-live", {keys_then_screenshot(40)}, "screenshot shot-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string dir = zt::scratch_dir() + "/" + c.program;
        fx::write_demo_folder(dir, "inst tunnel 0 600000\n");
        fx::write_ogg(dir + "/data/music.ogg");
        const pid_t pid = spawn(dir, c.program, c.args, "",
                                {{"SDL_AUDIODRIVER", "disk"},
                                 {"SDL_DISKAUDIODELAY", "86400000"},
                                 {"SDL_DISKAUDIOFILE", dir + "/sound.raw"}});
        const auto shows = [&](const char* file, const char* text) {
            return zt::read_file(dir + "/" + file).find(text) != std::string::npos;
        };
        const bool going_on =
            eventually([&] { return shows("stdout.txt", c.drawing) && shows("stderr.txt", "WARNING: the sound device"); });
        kill(pid, SIGTERM);
        const int status = wait_for(pid);
        const std::string err = zt::read_file(dir + "/stderr.txt");
        EXPECT_TRUE(going_on) << zt::read_file(dir + "/stdout.txt") << err;
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << err;
        EXPECT_EQ(WEXITSTATUS(status), 0) << err;
        const size_t warning = err.find("WARNING: the sound device is not keeping up; the picture follows the system clock");
        EXPECT_NE(warning, std::string::npos) << err;
        EXPECT_EQ(err.find("WARNING: the sound device", warning + 1), std::string::npos) << "said once: " << err;
    }
}

class VideoSignal : public testing::TestWithParam<int> {};

// An encoder that takes no frames: the export blocks writing the first one until the signal.
TEST_P(VideoSignal, StopsFfmpegAndRemovesThePartialFile) {
    const int signal_number = GetParam();
    const std::string dir = zt::scratch_dir();
    fx::write_demo_folder(dir, "inst tunnel 0 60000\n");
    fs::create_directory(dir + "/bin");
    zt::write_file(dir + "/bin/ffmpeg",
                   "#!/bin/sh\n"
                   "for a; do last=$a; done\n"
                   "echo $$ > ffmpeg.pid\n"
                   "head -c 1000 /dev/zero > \"$last\"\n"
                   "exec sleep 300\n");
    fs::permissions(dir + "/bin/ffmpeg", fs::perms::owner_all);
    const pid_t pid = spawn(dir, "zolm-render", {"video", "out.mp4"}, dir + "/bin:/usr/bin:/bin");
    ASSERT_TRUE(eventually([&] { return fs::exists(dir + "/out.mp4.part") && fs::exists(dir + "/ffmpeg.pid"); }));
    kill(pid, signal_number);
    const int status = wait_for(pid);
    const std::string err = zt::read_file(dir + "/stderr.txt");
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number) << err;
    EXPECT_NE(err.find("zolm-render: interrupted ("), std::string::npos) << err;
    EXPECT_NE(err.find("; no video written\n"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir + "/out.mp4.part"));
    EXPECT_FALSE(fs::exists(dir + "/out.mp4"));
    const pid_t ffmpeg = pid_t(std::atoi(zt::read_file(dir + "/ffmpeg.pid").c_str()));
    ASSERT_GT(ffmpeg, 0);
    EXPECT_NE(kill(ffmpeg, 0), 0) << "ffmpeg still runs";
    if (kill(ffmpeg, 0) == 0) kill(ffmpeg, SIGKILL);  // not left behind by a failing run
}

INSTANTIATE_TEST_SUITE_P(EachSignal, VideoSignal, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT    ? "SIGINT"
                                                : info.param == SIGTERM ? "SIGTERM"
                                                                        : "SIGHUP");
                         });

}  // namespace
