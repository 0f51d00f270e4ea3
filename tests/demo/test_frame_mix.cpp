// test_frame_mix.cpp — the fast full-frame mixes give exactly color_mix, in every lane and tail.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "demo/frame_mix.h"
#include "image/color.h"

namespace {

// Pixels covering extreme and mixed byte values, including a set fourth byte.
std::vector<uint32_t> sample_pixels(size_t n) {
    std::vector<uint32_t> p(n);
    uint32_t x = 0x12345678u;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        p[i] = i % 5 == 0 ? 0xFFFFFFFFu : (i % 7 == 0 ? 0u : x);
    }
    return p;
}

TEST(FrameMix, CrossfadeMatchesColorMix) {
    for (size_t n : {1u, 4u, 7u, 37u}) {  // whole vectors and scalar tails
        for (int w : {-3, 0, 1, 127, 254, 255, 300}) {
            std::vector<uint32_t> a = sample_pixels(n), b = sample_pixels(n + 3);
            b.erase(b.begin(), b.begin() + 3);
            std::vector<uint32_t> expected(n);
            for (size_t i = 0; i < n; ++i) expected[i] = color_mix(a[i], b[i], w);
            frame_mix::mix_frames(a.data(), b.data(), w, n);
            EXPECT_EQ(a, expected) << "n " << n << " w " << w;
        }
    }
}

TEST(FrameMix, ColourMixesApplyInOrderAcrossGroups) {
    // Eleven mixes: more than one pass's worth, so the grouping must keep the order.
    std::vector<frame_mix::ColourMix> mixes;
    for (int k = 0; k < 11; ++k)
        mixes.push_back({k % 2 ? 0x00FFFFFFu : 0x00102030u * uint32_t(k), (k * 61) % 300 - 20});
    for (size_t count : {size_t(0), size_t(1), size_t(3), mixes.size()}) {
        for (size_t n : {3u, 8u, 13u}) {
            std::vector<uint32_t> a = sample_pixels(n), expected = a;
            for (uint32_t& p : expected)
                for (size_t k = 0; k < count; ++k) p = color_mix(p, mixes[k].colour, mixes[k].weight);
            frame_mix::mix_colours(a.data(), mixes.data(), count, n);
            EXPECT_EQ(a, expected) << "count " << count << " n " << n;
        }
    }
}

TEST(FrameMix, FastPathsEqualThePlainReferenceOnRandomInputs) {
    std::mt19937 rng(14);
    const auto pixels = [&](size_t n) {
        std::vector<uint32_t> p(n);
        for (uint32_t& v : p) v = uint32_t(rng());
        return p;
    };
    for (int trial = 0; trial < 300; ++trial) {
        const size_t n = rng() % 70;
        const int w = int(rng() % 320) - 30;  // out-of-range weights included
        std::vector<uint32_t> a = pixels(n), expected = a;
        const std::vector<uint32_t> b = pixels(n);
        frame_mix::mix_frames(a.data(), b.data(), w, n);
        frame_mix::mix_frames_reference(expected.data(), b.data(), w, n);
        ASSERT_EQ(a, expected) << "crossfade, trial " << trial;

        std::vector<frame_mix::ColourMix> mixes(rng() % 20);
        for (auto& m : mixes) m = {uint32_t(rng()), int(rng() % 320) - 30};
        a = pixels(n);
        expected = a;
        frame_mix::mix_colours(a.data(), mixes.data(), mixes.size(), n);
        frame_mix::mix_colours_reference(expected.data(), mixes.data(), mixes.size(), n);
        ASSERT_EQ(a, expected) << "colour mixes, trial " << trial;
    }
}

}  // namespace
