// test_sound_follow.cpp — the picture follows the heard music while the device keeps pace and
// the system clock while it does not, with one warning, and never jumps back on recovery.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "app/sound_follow.h"

namespace {

// A sound device that plays at pace(now) times real time (0: stalled). A move of the music is
// heard only after the buffers already queued, as with the real mixer.
struct FakeDevice {
    double position = 0;     // ms of music heard
    uint32_t hold_until = 0; // a moved music is held at its new position until then
    static constexpr uint32_t queued_ms = 70;
};

TEST(SoundFollow, FollowsTheSoundOnlyWhileTheDeviceKeepsPace) {
    constexpr uint32_t tick = 10, run_ms = 6000;
    const struct {
        const char* name;
        double (*pace)(uint32_t now);  // null: no music plays
        int warnings;
        int seeks;
        bool on_sound_at_end;  // the demo time is the heard position at the end
        // How far the demo may end behind the system clock: up to two pace windows held on each
        // stall before it is seen, and the queued sound after each move of the music.
        uint32_t max_lag;
    } cases[] = {
        {"keeps pace", [](uint32_t) { return 1.0; }, 0, 0, true, tick},
        {"a little slow: still the sound", [](uint32_t) { return 0.8; }, 0, 0, true, run_ms / 5 + tick},
        {"no music", nullptr, 0, 0, false, 0},
        {"stalled from the start", [](uint32_t) { return 0.0; }, 1, 0, false, 2 * pace_window_ms},
        {"stalls after a second", [](uint32_t now) { return now < 1000 ? 1.0 : 0.0; }, 1, 0, false, 2 * pace_window_ms},
        {"runs at a third", [](uint32_t) { return 1.0 / 3; }, 1, 0, false, 2 * pace_window_ms},
        {"stalls and recovers", [](uint32_t now) { return now >= 1000 && now < 2500 ? 0.0 : 1.0; }, 1, 1, true,
         2 * pace_window_ms + FakeDevice::queued_ms},
        {"stalls twice: one warning",
         [](uint32_t now) { return (now >= 1000 && now < 2000) || (now >= 3000 && now < 4000) ? 0.0 : 1.0; }, 1, 2,
         true, 2 * (2 * pace_window_ms + FakeDevice::queued_ms)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundFollow follow;
        follow_start(follow, 0);
        FakeDevice device;
        int warnings = 0, seeks = 0;
        uint32_t demo = 0;
        std::optional<uint32_t> last_heard;
        for (uint32_t now = 0; now <= run_ms; now += tick) {
            const std::optional<uint32_t> heard =
                c.pace ? std::optional<uint32_t>(uint32_t(device.position)) : std::nullopt;
            const FollowStep step = follow_step(follow, now, heard);
            last_heard = heard;
            ASSERT_GE(step.demo, demo) << "the picture went back at " << now;
            ASSERT_LE(step.demo, now) << "ahead of the system clock at " << now;
            demo = step.demo;
            warnings += step.warn;
            if (step.seek) {
                ++seeks;
                EXPECT_EQ(*step.seek, step.demo) << "the music moves to the picture";
                device.position = *step.seek;
                device.hold_until = now + FakeDevice::queued_ms;
            }
            if (c.pace && now >= device.hold_until) device.position += c.pace(now) * tick;  // the tick plays
        }
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(seeks, c.seeks);
        EXPECT_EQ(last_heard && demo == *last_heard, c.on_sound_at_end) << "demo " << demo;
        EXPECT_GE(demo, run_ms - c.max_lag) << "the demo fell behind the clock";
    }
}

// A jump (the live preview's seek) restarts the watch: the held position after it is no stall.
TEST(SoundFollow, AJumpStartsTheWatchAfresh) {
    SoundFollow follow;
    follow_start(follow, 0);
    for (uint32_t now = 0; now <= 1000; now += 10) follow_step(follow, now, now);
    follow_start(follow, 1000, 30000);  // moved to 30 s; the new sound is heard 70 ms later
    for (uint32_t now = 1000; now <= 2000; now += 10) {
        const uint32_t heard = now < 1070 ? 30000 : 30000 + now - 1070;
        const FollowStep step = follow_step(follow, now, heard);
        EXPECT_FALSE(step.warn) << now;
        EXPECT_EQ(step.demo, heard) << now;
    }
}

}  // namespace
