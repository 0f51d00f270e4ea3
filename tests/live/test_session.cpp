// test_session.cpp — the live session between loop and timeline: the music follows the
// transport, frames are paced, and an edited script is picked up (or refused) between frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/startup.h"  // append_script
#include "demo/demo.h"
#include "diag/diagnostics.h"
#include "tests/live/stand_ins.h"
#include "tests/support/test_support.h"
#include "tools/live/session.h"
#include "tools/overlay/font.h"  // line_height

namespace {

std::vector<uint32_t> screen(frame_pixels);
uint32_t* lock_screen() { return screen.data(); }

std::vector<std::string> calls;  // what the music hooks were asked to do, in order
void seek(uint32_t ms) { calls.push_back("seek " + std::to_string(ms)); }
void pause() { calls.push_back("pause"); }
void resume() { calls.push_back("resume"); }
int last_volume = -1;
void volume(int v) { last_volume = v; }

// Whether the status text is on the screen: lit font pixels in the bottom rows.
bool status_shown() {
    for (size_t i = size_t(frame_width) * (frame_height - 20); i < screen.size(); ++i)
        if (screen[i] == 0xFFF0F0F0u) return true;
    return false;
}

TEST(Session, MusicFollowsTheTransportAndEditsArePickedUp) {
    live_test::register_stand_ins();
    Session session;
    set_screen(Screen{lock_screen, nullptr, nullptr});
    const std::string script = zt::scratch_dir() + "/demoscript";
    zt::write_file(script, "inst tunnel 0 10s\ninst radial 8s 20s\n");
    play_schedule(Schedule{}, SlideCache{});
    ASSERT_TRUE(append_script(script.c_str()));
    end_demo_at(scheduled_end());

    uint32_t now = 5000;  // the clock does not start at 0
    session_start(session, script, Music{seek, pause, resume, volume}, now, stamp_script(script));
    EXPECT_EQ(calls, (std::vector<std::string>{"seek 0", "resume"}));

    calls.clear();
    session_command(session, Command::pause, now += 100);
    session_command(session, Command::next_part, now);
    session_command(session, Command::forward_far, now);
    session_command(session, Command::forward, now);
    EXPECT_EQ(calls, (std::vector<std::string>{"seek 100", "pause", "seek 8000", "pause", "seek 18000", "pause",
                                               "seek 19000", "pause"}));
    EXPECT_EQ(session_time(session, now + 5000), 19000u);

    EXPECT_TRUE(session_frame(session, now));
    EXPECT_FALSE(session_frame(session, now + 24));  // frames stay 25 ms apart
    EXPECT_EQ(last_volume, 128);  // halfway through the end fade of a 20 s demo
    EXPECT_FALSE(session_frame(session, now += 25));  // paused and unchanged: not composed again
    session_command(session, Command::home, now);
    EXPECT_TRUE(session_frame(session, now += 25));
    EXPECT_EQ(last_volume, 255);  // seeking back out of the fade restores the volume
    EXPECT_TRUE(status_shown());
    session_command(session, Command::toggle_text, now);
    EXPECT_TRUE(session_frame(session, now += 25));
    EXPECT_FALSE(status_shown());
    session_command(session, Command::toggle_text, now);

    // A lengthened schedule is read between frames; the loop then runs to the next end.
    zt::write_file(script, "inst tunnel 0 10s\ninst radial 8s 30s\nInst x\n");
    session_frame(session, now += 300);
    EXPECT_EQ(session.errors,
              (std::vector<std::string>{"WARNING: ignoring unknown command Inst", script + ":3: Inst x"}));
    EXPECT_EQ(session.transport.end, 30000u);
    session_command(session, Command::previous_part, now);
    session_command(session, Command::forward_far, now);
    session_command(session, Command::loop, now);
    EXPECT_TRUE(session.transport.looping);
    EXPECT_EQ(session.transport.loop_end, 30000u);  // next instance end after 10 s

    // A bad edit is refused and shown; the schedule and the transport stay.
    const Schedule before = current_schedule();
    zt::write_file(script, "inst tunnel 0\n");
    session_frame(session, now += 300);
    ASSERT_FALSE(session.errors.empty());
    EXPECT_EQ(session.errors[0], "ERROR: inst command does not take 2 arguments");
    EXPECT_EQ(current_schedule(), before);
    EXPECT_EQ(session.transport.end, 30000u);
    EXPECT_EQ(session_time(session, now), 10000u);
    session_frame(session, now += 300);  // the same bad file is not read again
    // Fixing it clears the message.
    zt::write_file(script, "inst tunnel 0 10s\n");
    session_frame(session, now += 300);
    EXPECT_TRUE(session.errors.empty());
    EXPECT_EQ(session.transport.end, 10000u);
    EXPECT_FALSE(session.transport.looping);  // its end lay beyond the new demo end
    play_schedule(Schedule{}, SlideCache{});
}

// Whether a line of red text stands in line slot i of the messages' band at the top.
bool message_line_shown(size_t i) {
    const size_t top = 3 + i * size_t(line_height);  // the band's padding, then whole lines
    for (size_t p = top * frame_width; p < (top + line_height) * frame_width; ++p)
        if (screen[p] == 0xFFFF5050u) return true;
    return false;
}

// A script of many bad lines: the console gets every message in order, the screen the first
// max_shown_messages of them and a line counting the rest.
TEST(Session, ShowsTheFirstMessagesAndCountsTheRest) {
    live_test::register_stand_ins();
    set_screen(Screen{lock_screen, nullptr, nullptr});
    const std::string script = zt::scratch_dir() + "/demoscript";
    const struct {
        size_t unknown_lines;  // each gives a warning and its place line
        uint64_t more;
    } cases[] = {{max_shown_messages / 2, 0}, {max_shown_messages / 2 + 3, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unknown_lines);
        Session session;
        play_schedule(Schedule{}, SlideCache{});
        zt::write_file(script, "inst tunnel 0 10s\n");
        ASSERT_TRUE(append_script(script.c_str()));
        end_demo_at(scheduled_end());
        uint32_t now = 0;
        session_start(session, script, Music{}, now, stamp_script(script));
        std::string text = "inst tunnel 0 10s\n";
        for (size_t i = 0; i < c.unknown_lines; ++i) text += "bogus " + std::to_string(i) + "\n";
        zt::write_file(script, text);

        const DiagnosticCapture console;
        ASSERT_TRUE(session_frame(session, now += 300));
        std::vector<std::string> said;
        for (const Diagnostic& d : console.diagnostics()) said.push_back(console_line(d));
        ASSERT_EQ(said.size(), 2 * c.unknown_lines + 1);  // then "script read again"
        EXPECT_EQ(said[0], "WARNING: ignoring unknown command bogus");
        EXPECT_EQ(said[2 * c.unknown_lines - 1], script + ":" + std::to_string(c.unknown_lines + 1) + ": bogus " +
                                                     std::to_string(c.unknown_lines - 1));
        const size_t shown = std::min(2 * c.unknown_lines, max_shown_messages);
        EXPECT_EQ(session.errors, std::vector<std::string>(said.begin(), said.begin() + ptrdiff_t(shown)));
        EXPECT_EQ(session.errors_not_shown, c.more);
        EXPECT_TRUE(message_line_shown(shown - 1));
        EXPECT_EQ(message_line_shown(shown), c.more > 0) << "the count of the rest";
    }
    play_schedule(Schedule{}, SlideCache{});
}

// The start-up reads the script seconds before the session starts: an edit saved in between
// (here to an included file, between the reading and session_start) is read at the first check.
TEST(Session, AnEditSavedDuringTheStartUpIsRead) {
    live_test::register_stand_ins();
    Session session;
    set_screen(Screen{lock_screen, nullptr, nullptr});
    const std::string dir = zt::scratch_dir();
    const std::string script = dir + "/demoscript", part = dir + "/part.dsc";
    zt::write_file(part, "inst radial 8s 20000\n");
    zt::write_file(script, "inst tunnel 0 10s\ninclude " + part + "\n");
    play_schedule(Schedule{}, SlideCache{});
    std::vector<FileStamp> read_stamps = stamp_script(script);
    ASSERT_TRUE(append_script(script.c_str()));
    end_demo_at(scheduled_end());
    zt::write_file(part, "inst radial 8s 30s\n");  // a new size: seen even within the clock's resolution

    uint32_t now = 5000;
    session_start(session, script, Music{}, now, std::move(read_stamps));
    EXPECT_EQ(session.transport.end, 20000u);
    session_frame(session, now += 250);
    EXPECT_EQ(session.transport.end, 30000u);
    EXPECT_TRUE(session.errors.empty());
    play_schedule(Schedule{}, SlideCache{});
}

// The sound device's heard position, as the heard hook reports it; a seek moves it at once.
uint32_t device_heard = 0;
bool heard(uint32_t& ms) {
    ms = device_heard;
    return true;
}
void device_seek(uint32_t ms) {
    seek(ms);
    device_heard = ms;
}

// A stalled device: the picture goes on by the clock with one warning; when the device plays
// again the music is moved to the picture, which never goes back.
TEST(Session, ThePictureGoesOnWhileTheSoundStallsAndTheMusicCatchesUp) {
    live_test::register_stand_ins();
    Session session;
    set_screen(Screen{lock_screen, nullptr, nullptr});
    play_schedule(Schedule{}, SlideCache{});
    add_part_inst("tunnel", 0, 60000, false);
    end_demo_at(scheduled_end());
    const DiagnosticCapture said;
    const auto warnings = [&] {
        std::vector<std::string> texts;
        for (const Diagnostic& d : said.diagnostics())
            if (d.severity == Severity::warning) texts.push_back(d.message);
        return texts;
    };
    uint32_t now = 5000;
    const std::string script = zt::scratch_dir() + "/demoscript";
    session_start(session, script, Music{device_seek, pause, resume, volume, heard}, now, stamp_script(script));
    calls.clear();
    device_heard = 700;  // it stalls at 0.7 s
    uint32_t shown = 0;
    const auto play_until = [&](uint32_t end, bool device_plays) {
        for (; now < end; now += 25) {
            session_frame(session, now);
            ASSERT_GE(session_time(session, now), shown) << "the picture went back";
            shown = session_time(session, now);
            if (device_plays) device_heard += 25;
        }
    };
    play_until(7000, false);
    EXPECT_GE(shown, 1500u) << "the picture goes on";
    EXPECT_EQ(warnings(), std::vector<std::string>{sound_stall_warning});
    EXPECT_TRUE(calls.empty());

    play_until(7500, true);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("seek ", 0), 0u);
    EXPECT_GT(std::stoul(calls[0].substr(5)), 1500u) << "moved to where the picture is";
    EXPECT_EQ(session_time(session, now), device_heard) << "on the sound again";
    EXPECT_EQ(warnings().size(), 1u);
    play_schedule(Schedule{}, SlideCache{});
}

TEST(Session, PageUpRightAfterAStartGoesToTheOneBefore) {
    live_test::register_stand_ins();
    Session session;
    set_screen(Screen{lock_screen, nullptr, nullptr});
    play_schedule(Schedule{}, SlideCache{});
    add_part_inst("tunnel", 0, 4000, false);
    add_part_inst("radial", 3000, 9000, false);
    add_part_inst("slimy", 6000, 9000, false);
    end_demo_at(scheduled_end());
    uint32_t now = 0;
    const std::string script = zt::scratch_dir() + "/demoscript";
    session_start(session, script, Music{}, now, stamp_script(script));
    struct Case {
        uint32_t from;  // demo time when PageUp is pressed, playing
        uint32_t to;
    };
    const Case cases[] = {{6700, 6000}, {6400, 3000}, {3500, 0}, {300, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        session_command(session, Command::home, now);
        now += c.from;
        session_command(session, Command::previous_part, now);
        EXPECT_EQ(session_time(session, now), c.to);
    }
    play_schedule(Schedule{}, SlideCache{});
}

// The picture is composed once per demo time: after a jump the part with a history (the
// "slimy" stand-in, two frames) first gets the two paced frames before the new time; playing
// on and pausing keep time in order and replay nothing; while paused a key or the status
// refresh shows the kept picture again with fresh text, and the loop may sleep in between.
TEST(Session, PicturesAreComposedOncePerTimeAndAfterAJumpWithTheirHistory) {
    live_test::register_stand_ins();
    Session session;
    set_screen(Screen{lock_screen, nullptr, nullptr});
    play_schedule(Schedule{}, SlideCache{});
    add_part_inst("slimy", 0, 10000, false);
    end_demo_at(scheduled_end());
    uint32_t now = 0;
    const std::string script = zt::scratch_dir() + "/demoscript";
    session_start(session, script, Music{}, now, stamp_script(script));
    live_test::slimy_runs.clear();
    live_test::slimy_forgets = 0;
    const struct {
        const char* label;
        std::optional<Command> command;
        uint32_t later;  // ms on the clock before the step
        bool shown;
        std::vector<uint32_t> runs;
        uint32_t idle;  // session_idle_for just after the step
    } steps[] = {
        {"first frame", std::nullopt, 0, true, {0}, 25},
        {"too soon", std::nullopt, 10, false, {}, 15},
        {"seek", Command::forward, 15, true, {975, 1000, 1025}, 25},
        {"playing on", std::nullopt, 25, true, {1050}, 25},
        {"pause", Command::pause, 25, true, {1075}, 175},  // the file check at 250 comes first
        {"paused, nothing new", std::nullopt, 25, false, {}, 150},
        {"text off while paused", Command::toggle_text, 25, true, {}, 125},
        {"text back on", Command::toggle_text, 25, true, {}, 100},
        {"paused refresh", std::nullopt, 500, true, {}, 250},
        {"home: nothing before 0", Command::home, 25, true, {0}, 225},
    };
    for (const auto& step : steps) {
        now += step.later;
        if (step.command) session_command(session, *step.command, now);
        live_test::slimy_runs.clear();
        EXPECT_EQ(session_frame(session, now), step.shown) << step.label;
        EXPECT_EQ(live_test::slimy_runs, step.runs) << step.label;
        EXPECT_EQ(session_idle_for(session, now), step.idle) << step.label;
    }
    EXPECT_EQ(live_test::slimy_forgets, 1);  // only home had fewer than two frames before it
    play_schedule(Schedule{}, SlideCache{});
}

// zolm-live --at: the session starts at a given time as a seek puts it there: the music
// follows, the first picture comes with its history, and a time past the end stops at the end.
TEST(Session, StartsAtAGivenTimeAsASeekWould) {
    live_test::register_stand_ins();
    play_schedule(Schedule{}, SlideCache{});
    add_part_inst("slimy", 0, 10000, false);
    end_demo_at(scheduled_end());
    const struct {
        uint32_t at;
        uint32_t shown;
        std::vector<uint32_t> runs;
    } cases[] = {{8000, 8000, {7950, 7975, 8000}}, {0, 0, {0}}, {99000, 10000, {9950, 9975}}};  // the instance has ended at the demo end
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        Session session;
        set_screen(Screen{lock_screen, nullptr, nullptr});
        const uint32_t now = 3000;
        const std::string script = zt::scratch_dir() + "/demoscript";
        session_start(session, script, Music{seek, pause, resume, volume}, now, stamp_script(script));
        calls.clear();
        live_test::slimy_runs.clear();
        session_seek(session, c.at, now);
        EXPECT_EQ(calls, (std::vector<std::string>{"seek " + std::to_string(c.shown), "resume"}));
        EXPECT_EQ(session_time(session, now), c.shown);
        EXPECT_TRUE(session_frame(session, now));
        EXPECT_EQ(live_test::slimy_runs, c.runs);
    }
    play_schedule(Schedule{}, SlideCache{});
}

}  // namespace
