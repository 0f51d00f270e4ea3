// test_transport.cpp — play, pause, seek, loop and instance navigation with made-up clocks.
#include <gtest/gtest.h>

#include "tools/live/transport.h"

namespace {

constexpr uint32_t demo_end = 60000;

TEST(Transport, PlaysWithTheClockAndStopsAtTheEnd) {
    const Transport tr = transport_start(1000, demo_end);
    EXPECT_EQ(transport_time(tr, 1000), 0u);
    EXPECT_EQ(transport_time(tr, 3500), 2500u);
    EXPECT_EQ(transport_time(tr, 1000 + demo_end + 5000), demo_end);  // clamped, never past the end

    const auto stopped = transport_advance(tr, 1000 + demo_end + 5000);
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(stopped->paused);
    EXPECT_EQ(transport_time(*stopped, 999999), demo_end);
    EXPECT_FALSE(transport_advance(tr, 2000));  // nothing to do mid-demo
}

TEST(Transport, FollowsAClockThatWrapsAround) {
    const Transport tr = transport_start(0xFFFFFF00u, demo_end);
    EXPECT_EQ(transport_time(tr, 0x100u), 0x200u);
}

TEST(Transport, PauseFreezesAndResumeGoesOnFromThere) {
    Transport tr = transport_start(0, demo_end);
    tr = transport_toggle_pause(tr, 4000);
    EXPECT_TRUE(tr.paused);
    EXPECT_EQ(transport_time(tr, 9000), 4000u);
    EXPECT_FALSE(transport_advance(tr, 9000));
    tr = transport_toggle_pause(tr, 9000);
    EXPECT_FALSE(tr.paused);
    EXPECT_EQ(transport_time(tr, 9500), 4500u);
}

TEST(Transport, SeeksLandOnTheRequestedTime) {
    struct Case {
        const char* what;
        bool paused;
        uint32_t now_time;  // demo time when the key is pressed
        int64_t step;       // relative seek, or ...
        int64_t target;     // ... absolute seek when >= 0
        uint32_t expected;
    };
    const Case cases[] = {
        {"right", false, 5000, 1000, -1, 6000},
        {"left", true, 5000, -1000, -1, 4000},
        {"shift right", true, 5000, 10000, -1, 15000},
        {"shift left", false, 25000, -10000, -1, 15000},
        {"left stops at 0", true, 500, -1000, -1, 0},
        {"right stops at the end", true, 59500, 10000, -1, demo_end},
        {"home", false, 33333, 0, 0, 0},
        {"absolute", true, 100, 0, 42424, 42424},
        {"absolute past the end", true, 100, 0, 90000, demo_end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t now = 7777;
        Transport tr = transport_seek(transport_start(0, demo_end), now, c.now_time);
        if (c.paused) tr = transport_toggle_pause(tr, now);
        tr = c.target >= 0 ? transport_seek(tr, now, uint32_t(c.target)) : transport_step(tr, now, c.step);
        EXPECT_EQ(transport_time(tr, now), c.expected);
        EXPECT_EQ(tr.paused, c.paused);
        // A playing transport moves on from the landing point; a paused one stays.
        EXPECT_EQ(transport_time(tr, now + 100), c.paused ? c.expected : std::min(c.expected + 100, demo_end));
    }
}

TEST(Transport, LoopsBackKeepingTheOvershoot) {
    Transport tr = transport_seek(transport_start(0, demo_end), 0, 5000);
    tr = transport_set_loop(tr, 0, 8000);
    ASSERT_TRUE(tr.looping);
    EXPECT_EQ(tr.loop_start, 5000u);
    EXPECT_FALSE(transport_advance(tr, 2999));

    const auto wrapped = transport_advance(tr, 3300);  // 8300: 300 ms past the loop end
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(transport_time(*wrapped, 3300), 5300u);
    EXPECT_TRUE(wrapped->looping);

    const auto far = transport_advance(tr, 3000 + 3000 * 4 + 10);  // several lengths late
    ASSERT_TRUE(far);
    EXPECT_EQ(transport_time(*far, 3000 + 3000 * 4 + 10), 5010u);

    EXPECT_FALSE(transport_clear_loop(*wrapped).looping);
    EXPECT_FALSE(transport_set_loop(tr, 0, 5000).looping);  // an end not after now clears
}

TEST(Transport, ANewEndClampsTheCurrentTime) {
    Transport tr = transport_seek(transport_start(0, demo_end), 0, 50000);
    tr = transport_set_end(tr, 0, 20000);
    EXPECT_EQ(transport_time(tr, 0), 20000u);
    EXPECT_EQ(tr.end, 20000u);
}

TEST(Transport, NavigatesBetweenInstances) {
    const std::vector<InstanceSpan> spans = {
        {"slimy", 0, 4000, 12000}, {"tunnel", 1, 0, 10000}, {"radial", 2, 8000, 20000}};
    struct Case {
        uint32_t t;
        uint32_t previous;
        std::optional<uint32_t> next_start, next_end;
    };
    const Case cases[] = {
        {0, 0, 4000, 10000},
        {4000, 0, 8000, 10000},  // standing on a start: the one before
        {4001, 4000, 8000, 10000},
        {10000, 8000, std::nullopt, 12000},
        {20000, 8000, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(previous_start(spans, c.t), c.previous);
        EXPECT_EQ(next_start(spans, c.t), c.next_start);
        EXPECT_EQ(next_end(spans, c.t), c.next_end);
    }
}

}  // namespace
