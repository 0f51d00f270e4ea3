// test_end_to_end.cpp — both authoring front ends run headless in a demo folder: zolm-live
// driven by injected keys, and the profile chart of zolm-render.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <png.h>  // reading back the PNGs the front ends wrote
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "tests/app/fixture.h"
#include "tests/support/test_support.h"
#include "tools/overlay/chart.h"

namespace {

struct Png {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

Png read_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Png out;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_BGRA;  // little-endian words of 0xAARRGGBB
    std::vector<uint32_t> pixels(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return out;
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    out.width = int(image.width);
    out.height = int(image.height);
    out.pixels = std::move(pixels);
    return out;
}

TEST(EndToEnd, LiveFollowsInjectedKeys) {
    const std::string dir = zt::scratch_dir();
    fx::write_demo_folder(dir, nullptr);
    fx::write_ogg(dir + "/data/music.ogg");
    zt::write_file(dir + "/cut", "inst tunnel 0 10s\ninst radial 8s 20s\nparam radial 9s 2\n");
    // Pause, back to 0, to the next instance start, shot; +1 s, +10 s, shot; a loop, the
    // text off, a shot of the frame without text, quit.
    const fx::Run run = fx::run_in(dir, "zolm-live",
                                   "cut --keys=space,home,pagedown,s,right,shift+right,s,l,f1,left,s,escape");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Space pause"), std::string::npos);  // the key help on start
    for (const char* name : {"shot-0008000.png", "shot-0019000.png", "shot-0018000.png"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(run.out.find(std::string("screenshot ") + name), std::string::npos) << run.out;
        const Png shot = read_png(dir + "/" + name);
        EXPECT_EQ(shot.width, 640);
        EXPECT_EQ(shot.height, 480);
    }
}

// --at starts the preview there: the first screenshot is of that time or just after (while it
// plays), and a time past the end shows the end; bars and beats count under the script's tempo.
TEST(EndToEnd, LiveStartsAtTheTimeAsked) {
    const std::string dir = zt::scratch_dir();
    fx::write_demo_folder(dir, nullptr);
    zt::write_file(dir + "/cut", "inst tunnel 0 10s\ninst radial 8s 20s\n");
    const auto shot_time = [](const std::string& out) -> long {
        const size_t at = out.find("screenshot shot-");
        return at == std::string::npos ? -1 : std::stol(out.substr(at + 16, 7));
    };
    fx::Run run = fx::run_in(dir, "zolm-live", "cut -m --at 8s --keys=space,s,escape");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GE(shot_time(run.out), 8000) << run.out;
    EXPECT_LT(shot_time(run.out), 20000) << run.out;  // not at the end: it started at 8 s, not before
    run = fx::run_in(dir, "zolm-live", "--at=99000 -m cut --keys=s,escape");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(shot_time(run.out), 20000) << run.out;
    // Bars and beats under the script's tempo (a beat of 240 ms: 17:3 is 15840 ms); without one
    // they are refused once the script is read.
    zt::write_file(dir + "/beat", "bpm 250\ninst tunnel 0 10s\ninst radial 8s 20s\n");
    run = fx::run_in(dir, "zolm-live", "beat -m --at 17:3 --keys=space,s,escape");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GE(shot_time(run.out), 15840) << run.out;
    EXPECT_LT(shot_time(run.out), 20000) << run.out;
    run = fx::run_in(dir, "zolm-live", "cut -m --at 17:3 --keys=escape");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("--at 17:3: bars and beats need the script to set a tempo (a bpm line)"), std::string::npos)
        << run.err;
}

// A loopback port nothing listens on: one the system handed out, closed again.
uint16_t unused_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Without its sync editor the preview plays on, saying so at the start and again on C.
TEST(EndToEnd, LivePlaysOnWithoutItsSyncEditor) {
    const std::string dir = zt::scratch_dir();
    fx::write_demo_folder(dir, nullptr);
    zt::write_file(dir + "/cut", "inst tunnel 0 10s\n");
    const std::string where = "127.0.0.1:" + std::to_string(unused_port());
    const fx::Run run = fx::run_in(dir, "zolm-live", "cut -m --sync=" + where + " --keys=c,s,escape");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string warning = "WARNING: sync: no editor at " + where + " (Connection refused); press C to connect again\n";
    EXPECT_EQ(run.err, warning + warning);
    EXPECT_NE(run.out.find("screenshot shot-"), std::string::npos) << run.out;
}

TEST(EndToEnd, ProfileChartsTheScriptsInstances) {
    const std::string dir = zt::scratch_dir();
    fx::write_demo_folder(dir, "inst tunnel 0 2s\ninst radial 1s 3s\ninst tunnel 2500 3s\n");
    const fx::Run run = fx::run_in(dir, "zolm-render", "profile chart.png --fps 10");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("31 frames"), std::string::npos) << run.out;  // 0, 100, ..., 3000 ms
    EXPECT_NE(run.out.find("slowest frames:"), std::string::npos);

    const std::vector<InstanceSpan> spans = {
        {"tunnel", 1, 0, 2000}, {"radial", 2, 1000, 3000}, {"tunnel", 1, 2500, 3000}};
    const ChartLayout layout = chart_layout({}, spans, 3000);  // lanes and time axis only
    const Png chart = read_png(dir + "/chart.png");
    ASSERT_EQ(chart.width, layout.width);
    ASSERT_EQ(chart.height, layout.height);
    for (const InstanceSpan& s : spans) {
        SCOPED_TRACE(s.part + " " + std::to_string(s.start));
        const int y = lane_top(layout, s.part_index) + 2;
        EXPECT_EQ(chart.at(chart_x(layout, s.start) + 1, y), part_color(s.part_index) & 0xFFFFFF);
        EXPECT_EQ(chart.at(chart_x(layout, s.end) - 1, y), part_color(s.part_index) & 0xFFFFFF);
    }
    EXPECT_NE(chart.at(chart_x(layout, 2250), lane_top(layout, 1) + 2), part_color(1) & 0xFFFFFF);
}

}  // namespace
