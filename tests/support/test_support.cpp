// test_support.cpp — scratch folders, file helpers and golden-frame comparison for the tests.
#include "tests/support/test_support.h"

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

std::string build_path(const std::string& sub) {
    fs::path p = fs::path(ZOLM_BIN_DIR) / sub;
    fs::create_directories(p);
    return p.string();
}

// Red where the frames differ (brightness by the largest byte difference), dimmed grey elsewhere.
Image diff_image(const Image& a, const Image& b, std::vector<uint32_t>& store) {
    store.assign(size_t(a.width) * a.height, 0);
    for (size_t i = 0; i < store.size(); ++i) {
        const uint32_t pa = a.pixels[i], pb = b.pixels[i];
        if (pa == pb) {
            const uint32_t g = (((pa >> 16) & 255) + ((pa >> 8) & 255) + (pa & 255)) / 12;
            store[i] = g << 16 | g << 8 | g;
            continue;
        }
        int worst = 0;
        for (int s = 0; s < 32; s += 8) {
            const int d = std::abs(int((pa >> s) & 255) - int((pb >> s) & 255));
            worst = std::max(worst, d);
        }
        store[i] = uint32_t(128 + worst / 2) << 16;
    }
    return Image{a.width, a.height, store.data()};
}

}  // namespace

std::string scratch_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path p = fs::path(ZOLM_BIN_DIR) / "scratch" / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

uint64_t frame_checksum(const uint32_t* pixels, size_t count) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < count; ++i) {
        for (int s = 0; s < 32; s += 8) {
            h ^= (pixels[i] >> s) & 255;
            h *= 1099511628211ull;
        }
    }
    return h;
}

void expect_frames_equal(const Image& expected, const Image& actual, const std::string& name) {
    ASSERT_EQ(expected.width, actual.width) << name;
    ASSERT_EQ(expected.height, actual.height) << name;
    const size_t n = size_t(actual.width) * actual.height;
    std::ostringstream first;
    size_t differing = 0;
    for (size_t i = 0; i < n; ++i) {
        if (expected.pixels[i] == actual.pixels[i]) continue;
        if (differing < 8) {
            char line[128];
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
    save_image(expected, (dir + "/" + name + ".expected.ppm").c_str());
    save_image(actual, (dir + "/" + name + ".actual.ppm").c_str());
    save_image(diff, (dir + "/" + name + ".diff.ppm").c_str());
    ADD_FAILURE() << name << ": " << differing << " pixels differ; first ones:\n"
                  << first.str() << "pictures in " << dir << "/" << name
                  << ".{expected,actual,diff}.ppm";
}

void expect_golden(const Image& frame, const std::string& name, uint64_t expected) {
    const size_t n = size_t(frame.width) * frame.height;
    const uint64_t got = frame_checksum(frame.pixels, n);
    // The cache keeps all four bytes of every pixel (a PPM would drop the fourth).
    const std::string cached = build_path("golden") + "/" + name + ".frame";
    const std::string bytes(reinterpret_cast<const char*>(frame.pixels), n * 4);
    if (got == expected) {
        write_file(cached, bytes);
        return;
    }
    const std::string ref = fs::exists(cached) ? read_file(cached) : std::string();
    if (ref.size() == bytes.size() &&
        frame_checksum(reinterpret_cast<const uint32_t*>(ref.data()), n) == expected) {
        std::vector<uint32_t> pixels(n);
        std::memcpy(pixels.data(), ref.data(), ref.size());
        expect_frames_equal(Image{frame.width, frame.height, pixels.data()}, frame, name);
        return;
    }
    const std::string dir = build_path("failures");
    save_image(frame, (dir + "/" + name + ".actual.ppm").c_str());
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%016" PRIx64, got);
    ADD_FAILURE() << name << ": frame checksum " << hex << " differs from the expected one; frame in "
                  << dir << "/" << name << ".actual.ppm (no cached expected frame to diff against)";
}

}  // namespace zt
