// test_frame_mix.cpp — the fast full-frame mixes give exactly color_mix, in every lane and tail,
// and so do mixes folded into tables, however many.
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

// Hands mixes newest first, as mix_colours_newest_first asks for them, counting the asks.
struct NewestFirst {
    const std::vector<frame_mix::ColourMix>& mixes;
    size_t left;
    size_t asked = 0;
    explicit NewestFirst(const std::vector<frame_mix::ColourMix>& m) : mixes(m), left(m.size()) {}
    bool operator()(frame_mix::ColourMix& m) {
        ++asked;
        if (left == 0) return false;
        m = mixes[--left];
        return true;
    }
};

// Whatever the number of mixes (none, the direct pass's few, one past them, runs that double,
// hundreds), folding them gives the bits of mixing them one after the other, byte 3 included.
TEST(FrameMix, NewestFirstEqualsMixingInOrder) {
    std::mt19937 rng(31);
    const size_t sizes[] = {0, 1, 2, frame_mix::direct_mixes, frame_mix::direct_mixes + 1, 6, 13, 40, 300};
    for (const size_t count : sizes) {
        for (int trial = 0; trial < 40; ++trial) {
            // Faint weights keep many mixes from hiding the ones before them; some trials
            // use every weight, out-of-range ones included.
            const int spread = trial % 2 ? 320 : 12;
            std::vector<frame_mix::ColourMix> mixes(count);
            for (auto& m : mixes) m = {uint32_t(rng()), int(rng() % uint32_t(spread)) - (spread > 12 ? 30 : 0)};
            std::vector<uint32_t> a(37 + rng() % 40);
            for (uint32_t& p : a) p = uint32_t(rng());
            a[0] = 0x00000000u, a[1] = 0xFFFFFFFFu, a[2] = 0x00FFFFFFu;  // the ends of every byte
            std::vector<uint32_t> expected = a;
            frame_mix::mix_colours_reference(expected.data(), mixes.data(), mixes.size(), a.size());
            frame_mix::MixScratch scratch;
            frame_mix::mix_colours_newest_first(a.data(), a.size(), NewestFirst(mixes), scratch);
            ASSERT_EQ(a, expected) << count << " mixes, trial " << trial;
        }
    }
}

// Once the later mixes give one colour whatever the pixel, the earlier ones are not asked
// for: the cost stays with the few that count.
TEST(FrameMix, NewestFirstStopsAskingOnceTheLaterMixesHideEverything) {
    const struct {
        const char* what;
        frame_mix::ColourMix mix;
        size_t most_asked;
    } cases[] = {
        {"full weight", {0x00336699u, 255}, frame_mix::direct_mixes + 1},
        // Weight 0 lowers every byte by one: after 255 of them every byte is 0.
        {"weight 0", {0x00FFFFFFu, 0}, 2 * 255},
    };
    for (const auto& c : cases) {
        const std::vector<frame_mix::ColourMix> mixes(65536, c.mix);
        // Every pixel ends as the one colour: worked out the slow way for the ends of every byte.
        std::vector<uint32_t> ends = {0x00000000u, 0xFFFFFFFFu};
        frame_mix::mix_colours_reference(ends.data(), mixes.data(), mixes.size(), ends.size());
        ASSERT_EQ(ends[0], ends[1]) << c.what;
        std::vector<uint32_t> a = sample_pixels(2500);  // more than the first stretch of a fill
        frame_mix::MixScratch scratch;
        NewestFirst source(mixes);
        frame_mix::mix_colours_newest_first(a.data(), a.size(), source, scratch);
        EXPECT_EQ(a, std::vector<uint32_t>(a.size(), ends[0])) << c.what;
        EXPECT_LE(source.asked, c.most_asked) << c.what;
    }
}

}  // namespace
