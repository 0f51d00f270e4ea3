// test_support.cpp — scratch folders, file helpers, golden-frame comparison and the sink tests hand to parts.
#include "tests/support/test_support.h"

#include "tests/support/frame_png.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace zt {
namespace {

// Gives tests their folders and files, and compares a drawn frame with its stored picture.
// expect_golden loads the stored frame and hands both to expect_frames_equal, which on a mismatch
// writes the expected, actual and difference pictures to a failures folder under the build
// directory. Pictures and scratch files go to the build tree; the source tree is written to only
// when golden frames are being updated.
std::string build_path(const std::string& sub) {
    fs::path p = fs::path(ZOLM_BIN_DIR) / sub;
    fs::create_directories(p);
    return p.string();
}

// Red where the frames differ (brightness by the largest byte difference), dimmed grey elsewhere.
Image diff_image(const Image& a, const Image& b, std::vector<uint32_t>& store) {
    // The returned image points into store, so the caller has to keep store alive and unchanged
    // while using it.
    store.assign(size_t(a.width) * a.height, 0);
    for (size_t i = 0; i < store.size(); ++i) {
        const uint32_t pa = a.pixels[i], pb = b.pixels[i];
        if (pa == pb) {
            // Dividing the sum of three bytes by 12 gives a quarter of their average, so the grey
            // stays at 63 or below and the red stands out.
            const uint32_t g = (((pa >> 16) & 255) + ((pa >> 8) & 255) + (pa & 255)) / 12;
            store[i] = g << 16 | g << 8 | g;
            continue;
        }
        int worst = 0;
        // Covers all four bytes, so pixels that differ only in the fourth one are marked as well.
        for (int s = 0; s < 32; s += 8) {
            const int d = std::abs(int((pa >> s) & 255) - int((pb >> s) & 255));
            worst = std::max(worst, d);
        }
        // Starts at 128 so that a difference of 1 is still visible; a difference of 255 gives 255.
        store[i] = uint32_t(128 + worst / 2) << 16;
    }
    return Image{a.width, a.height, store.data()};
}

}  // namespace

const DiagnosticSink& process_sink() {
    static const DiagnosticSink sink = [](const Diagnostic& d) { report(d); };
    return sink;
}

std::string scratch_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
    // Names of parameterised tests contain slashes, which would otherwise create nested folders.
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path p = fs::path(ZOLM_BIN_DIR) / "scratch" / name;
    // Empties the folder left by an earlier run. A second call within the same test also deletes
    // what that test has written, so the path should be fetched once and kept.
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // A failed ASSERT leaves only this function; the calling test carries on.
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// A missing file reads as an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}


void expect_frames_equal(const Image& expected, const Image& actual, const std::string& name) {
    // The sizes have to match before the loop, which uses one index for both pixel arrays.
    ASSERT_EQ(expected.width, actual.width) << name;
    ASSERT_EQ(expected.height, actual.height) << name;
    const size_t n = size_t(actual.width) * actual.height;
    std::ostringstream first;
    size_t differing = 0;
    for (size_t i = 0; i < n; ++i) {
        if (expected.pixels[i] == actual.pixels[i]) continue;
        if (differing < 8) {
            char line[128];
            // The index is split into column and row: with a width of 320, index 645 is pixel (5,
            // 2).
            std::snprintf(line, sizeof line, "  (%zu, %zu): expected %08" PRIX32 ", got %08" PRIX32 "\n",
                          i % size_t(actual.width), i / size_t(actual.width), expected.pixels[i],
                          actual.pixels[i]);
            first << line;
        }
        ++differing;
    }
    if (differing == 0) return;
    const std::string dir = build_path("failures");
    std::vector<uint32_t> store;
    const Image diff = diff_image(expected, actual, store);
    write_frame_png(expected, dir + "/" + name + ".expected.png");
    write_frame_png(actual, dir + "/" + name + ".actual.png");
    write_frame_png(diff, dir + "/" + name + ".diff.png");
    ADD_FAILURE() << name << ": " << differing << " pixels differ; first ones:\n"
                  << first.str() << "pictures in " << dir << "/" << name
                  << ".{expected,actual,diff}.png";
}

void expect_golden(const Image& frame, const std::string& name) {
    const std::string golden = std::string(ZOLM_SOURCE_DIR) + "/tests/golden/" + name + ".png";
    const char* update = std::getenv("UPDATE_GOLDEN");
    // Only the exact value 1 turns updating on. The frame is then stored without being compared,
    // so the test passes whatever was drawn, provided the write succeeds.
    if (update && std::string(update) == "1") {
        EXPECT_TRUE(write_frame_png(frame, golden)) << "cannot write " << golden;
        return;
    }
    Frame expected;
    if (!read_frame_png(golden, expected)) {
        // A new test still fails without its golden picture, but leaves the drawn frame here to be
        // looked at.
        const std::string actual = build_path("failures") + "/" + name + ".actual.png";
        write_frame_png(frame, actual);
        ADD_FAILURE() << name << ": no readable golden frame " << golden << "; the frame drawn is in "
                      << actual << " (UPDATE_GOLDEN=1 make test-release writes the golden frames)";
        return;
    }
    expect_frames_equal(expected.view(), frame, name);
}

}  // namespace zt
