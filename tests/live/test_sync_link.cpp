// test_sync_link.cpp — the live preview as a sync editor's client: the wire, rows and times,
// the saved key lines read back, and the link against a fake editor listening on loopback in
// this process (handshake, each command, bad streams, the editor going away), then the editor
// driving a session.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/startup.h"  // append_script
#include "demo/demo.h"
#include "demo/demoscript.h"
#include "diag/diagnostics.h"
#include "tests/live/stand_ins.h"
#include "tests/support/test_support.h"
#include "tools/live/session.h"
#include "tools/live/sync_link.h"
#include "tools/live/sync_session.h"

namespace {

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::string u32(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string set_key(uint32_t track, uint32_t row, float value, uint8_t mode) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return std::string(1, '\0') + u32(track) + u32(row) + u32(bits) + char(mode);
}
std::string delete_key(uint32_t track, uint32_t row) { return std::string(1, '\1') + u32(track) + u32(row); }
std::string set_row(uint32_t row) { return std::string(1, '\3') + u32(row); }
std::string pause_flag(bool on) { return std::string(1, '\4') + char(on ? 1 : 0); }
const std::string save_tracks(1, '\5');

TEST(SyncWire, DecodesEachCommandAndWaitsForWholeMessages) {
    const struct {
        std::string bytes;
        SyncCommand command;
        uint32_t track, row;
        float value;
        Interpolation mode;
        bool pause;
    } cases[] = {
        {set_key(3, 70000, -2.5f, 2), SyncCommand::set_key, 3, 70000, -2.5f, Interpolation::smooth, false},
        {set_key(0, 1, 0.125f, 3), SyncCommand::set_key, 0, 1, 0.125f, Interpolation::ramp, false},
        {delete_key(0x01020304, 9), SyncCommand::delete_key, 0x01020304, 9, 0, Interpolation::step, false},
        {set_row(0xfffffffe), SyncCommand::set_row, 0, 0xfffffffe, 0, Interpolation::step, false},
        {pause_flag(true), SyncCommand::pause, 0, 0, 0, Interpolation::step, true},
        {std::string("\4\x80", 2), SyncCommand::pause, 0, 0, 0, Interpolation::step, true},
        {pause_flag(false), SyncCommand::pause, 0, 0, 0, Interpolation::step, false},
        {save_tracks, SyncCommand::save_tracks, 0, 0, 0, Interpolation::step, false},
    };
    for (const auto& c : cases) {
        const std::string label = testing::PrintToString(c.bytes);
        SyncMessage m;
        size_t used = 0;
        std::string why;
        for (size_t cut = 0; cut < c.bytes.size(); ++cut)
            EXPECT_EQ(decode_sync_message(c.bytes.substr(0, cut), m, used, why), SyncDecode::need_more) << label << cut;
        ASSERT_EQ(decode_sync_message(c.bytes + set_row(1), m, used, why), SyncDecode::message) << label << why;
        EXPECT_EQ(used, c.bytes.size()) << label;
        EXPECT_EQ(m.command, c.command) << label;
        EXPECT_EQ(m.track, c.track) << label;
        EXPECT_EQ(m.row, c.row) << label;
        EXPECT_EQ(m.value, c.value) << label;
        EXPECT_EQ(m.mode, c.mode) << label;
        EXPECT_EQ(m.pause, c.pause) << label;
    }
}

TEST(SyncWire, RefusesWhatNoEditorSends) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        std::string bytes;
        const char* why;
    } cases[] = {
        {std::string(1, '\x09'), "an unknown command byte 9"},
        {std::string(1, '\2') + u32(1) + "a", "an unknown command byte 2"},  // GET_TRACK goes the other way
        {set_key(0, 0, 1, 4), "an unknown interpolation 4"},
        {set_key(0, 0, nan, 0), "a key that is not a finite number"},
        {set_key(0, 0, std::numeric_limits<float>::infinity(), 0), "a key that is not a finite number"},
    };
    for (const auto& c : cases) {
        SyncMessage m;
        size_t used = 0;
        std::string why;
        EXPECT_EQ(decode_sync_message(c.bytes, m, used, why), SyncDecode::bad) << c.why;
        EXPECT_EQ(why, c.why);
    }
}

TEST(SyncWire, EncodesTheClientsMessages) {
    EXPECT_EQ(encode_get_track("tunnel:speed"), std::string("\2\0\0\0\x0c", 5) + "tunnel:speed");
    EXPECT_EQ(encode_set_row(0x01020304), std::string("\3\1\2\3\4", 5));
}

// Rows start where the script reader puts the same bar:beat time, at two tempos; every time
// falls in the row that starts last at or before it.
TEST(SyncClockTest, RowsAndTimesAtTwoTempos) {
    const struct {
        SyncClock clock;
        std::vector<std::pair<uint32_t, uint32_t>> row_times;
        std::vector<std::pair<uint32_t, const char*>> bar_beats;
    } cases[] = {
        {SyncClock{125, 4, 8}, {{0, 0}, {1, 60}, {8, 480}, {32, 1920}, {100000, 6000000}}, {{0, "1:1"}, {36, "2:1.5"}, {31, "1:4.875"}}},
        {SyncClock{90, 3, 3}, {{1, 222}, {2, 444}, {3, 667}, {9, 2000}}, {{1, "1:1.333333333"}, {10, "2:1.333333333"}, {8, "1:3.666666667"}}},
    };
    for (const auto& c : cases) {
        for (const auto& [row, ms] : c.row_times) EXPECT_EQ(sync_row_time(c.clock, row), ms) << c.clock.bpm << " " << row;
        for (const auto& [row, text] : c.bar_beats) EXPECT_EQ(sync_row_bar_beat(c.clock, row), text);
        for (uint32_t row = 0; row < 2000; ++row) {
            const uint32_t start = sync_row_time(c.clock, row), next = sync_row_time(c.clock, row + 1);
            EXPECT_EQ(sync_time_row(c.clock, start), row) << c.clock.bpm;
            EXPECT_EQ(sync_time_row(c.clock, next - 1), row) << c.clock.bpm;
        }
    }
}

// The key lines saved, read by the script reader, give the tracks the editor's keys give.
TEST(SyncSave, KeyLinesReadBackToTheSameTracks) {
    live_test::register_stand_ins();
    std::vector<SyncTrack> tracks = sync_tracks_of_parts();
    ASSERT_GE(tracks.size(), 3u);
    const SyncTrack& unedited = tracks[0];
    tracks[1].edited = true;
    tracks[1].keys = {{0, 4, Interpolation::smooth}, {37, -1.5e-7f, Interpolation::ramp}, {1000, 123456.7f, Interpolation::step}};
    tracks[2].edited = true;
    tracks[2].keys = {{5, 1e9f, Interpolation::linear}, {6, 0.1f, Interpolation::step}};
    for (const SyncClock& clock : {SyncClock{125, 4, 8}, SyncClock{90, 3, 3}, SyncClock{137.5, 7, 6}}) {
        const std::string path = zt::scratch_dir() + "/sync.dsc";
        std::string why;
        ASSERT_TRUE(write_sync_file(path, sync_key_lines(tracks, clock), why)) << why;
        EXPECT_FALSE(exists(path + ".part"));
        std::vector<Diagnostic> said;
        const ScriptReading r = read_demo_script(path, registered_names(), collect_into(said), registered_value_tables());
        ASSERT_TRUE(r.ok) << zt::read_file(path);
        for (const Diagnostic& d : said) EXPECT_NE(d.severity, Severity::error) << console_line(d);
        for (const SyncTrack* t : {&tracks[1], &tracks[2]}) {
            const auto& keyed = part_schedule(r.schedule, t->part_index).tracks;
            ASSERT_EQ(keyed.count(t->value_index), 1u) << sync_track_name(*t);
            EXPECT_EQ(keyed.at(t->value_index), sync_track_keys(*t, clock)) << zt::read_file(path);
        }
        EXPECT_EQ(part_schedule(r.schedule, unedited.part_index).tracks.count(unedited.value_index), 0u);
    }
}

using Clock = std::chrono::steady_clock;

// A sync editor in this process: listens on 127.0.0.1 at a port of the system's choosing and
// takes one client at a time.
class FakeEditor {
public:
    FakeEditor() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(listener_, 4), 0);
        socklen_t size = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
    }
    ~FakeEditor() {
        hang_up();
        ::close(listener_);
    }
    uint16_t port() const { return port_; }
    void stop_listening() {
        ::close(listener_);
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    }
    // Accepts a waiting client, if there is one.
    bool try_accept() {
        pollfd p{listener_, POLLIN, 0};
        if (client_ >= 0 || ::poll(&p, 1, 0) <= 0) return client_ >= 0;
        client_ = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        return client_ >= 0;
    }
    void send(const std::string& bytes) { ASSERT_EQ(::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
    // Reads what the client sent; true once the client has closed.
    bool read_available() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
            if (n > 0) received.append(buffer, size_t(n));
            if (n == 0) return true;
            if (n < 0) return false;
        }
    }
    void hang_up() {
        if (client_ >= 0) ::close(client_);
        client_ = -1;
    }
    int client() const { return client_; }

    std::string received;

private:
    int listener_ = -1;
    int client_ = -1;
    uint16_t port_ = 0;
};

// The link's tracks: three values of the stand-ins.
std::vector<SyncTrack> three_tracks() {
    return {SyncTrack{"tunnel", "speed", 1, 0, false, {}}, SyncTrack{"radial", "speed", 2, 0, false, {}},
            SyncTrack{"slimy", "speed", 0, 0, false, {}}};
}

std::string get_tracks(const std::vector<SyncTrack>& tracks) {
    std::string bytes;
    for (const SyncTrack& t : tracks) bytes += encode_get_track(sync_track_name(t));
    return bytes;
}

class SyncLinkTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = set_diagnostic_sink(collect_into(said)); }
    void TearDown() override { set_diagnostic_sink(previous_); }

    // Polls the link (gathering its events) and the editor until done holds; false after 10 s.
    bool wait_for(SyncLink& link, const std::function<bool()>& done) {
        return wait_steps(
            [&] {
                const SyncEvents e = link.poll();
                if (e.row) events.row = e.row;
                if (e.pause) events.pause = e.pause;
                events.save = events.save || e.save;
                events.changed.insert(events.changed.end(), e.changed.begin(), e.changed.end());
            },
            done);
    }
    // The same with the session's frame polling the link.
    bool wait_frames(SyncSession& sync, Session& session, const uint32_t& now, const std::function<bool()>& done) {
        return wait_steps([&] { sync_frame(sync, session, now); }, done);
    }
    bool wait_steps(const std::function<void()>& step, const std::function<bool()>& done) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            step();
            if (editor.try_accept()) closed = editor.read_available();
            if (done()) return true;
            pollfd p{editor.client() >= 0 ? editor.client() : -1, POLLIN, 0};
            ::poll(&p, 1, 5);  // a wake-up for the editor's side; the link is polled again regardless
        }
        return false;
    }

    // Connects link and answers its greeting; true once it has asked for every track.
    bool handshake(SyncLink& link) {
        editor.received.clear();
        link.connect();
        const std::string greeting = sync_client_greeting;
        if (!wait_for(link, [&] { return editor.received == greeting; })) return false;
        editor.received.clear();
        editor.send(sync_server_greeting);
        const std::string asked = get_tracks(link.tracks());
        return wait_for(link, [&] { return editor.received == asked && link.state() == SyncState::connected; });
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const Diagnostic& d : said) out.push_back(console_line(d));
        return out;
    }

    FakeEditor editor;
    SyncEvents events;
    bool closed = false;
    std::vector<Diagnostic> said;
    DiagnosticSink previous_;
};

TEST_F(SyncLinkTest, HandshakeAsksForEveryTrackInOrder) {
    SyncLink link(SyncAddress{"127.0.0.1", editor.port()}, three_tracks());
    EXPECT_EQ(link.state(), SyncState::idle);
    ASSERT_TRUE(handshake(link)) << testing::PrintToString(editor.received);
    EXPECT_EQ(lines(), (std::vector<std::string>{"sync: connected to the editor at 127.0.0.1:" +
                                                 std::to_string(editor.port()) + " (3 tracks)"}));
}

TEST_F(SyncLinkTest, EachCommandArrivesWhateverHowItIsSplit) {
    SyncLink link(SyncAddress{"127.0.0.1", editor.port()}, three_tracks());
    ASSERT_TRUE(handshake(link));
    // One write holding several messages, the last one cut in the middle.
    const std::string first = set_key(1, 8, 2.5f, 2) + set_key(1, 4, 1, 0) + set_key(1, 8, 3, 1) + set_row(16);
    const std::string second = delete_key(1, 4) + set_key(0, 2, -1, 3) + pause_flag(true) + save_tracks;
    editor.send(first + second.substr(0, 3));
    ASSERT_TRUE(wait_for(link, [&] { return events.row.has_value(); }));
    EXPECT_FALSE(events.pause.has_value());
    editor.send(second.substr(3));
    ASSERT_TRUE(wait_for(link, [&] { return events.save; }));
    EXPECT_EQ(events.row, 16u);
    EXPECT_EQ(events.pause, true);
    const SyncTrack& t = link.tracks()[1];
    ASSERT_EQ(t.keys.size(), 1u);  // row 8 replaced, row 4 deleted
    EXPECT_EQ(t.keys[0].row, 8u);
    EXPECT_EQ(t.keys[0].value, 3.0f);
    EXPECT_EQ(t.keys[0].mode, Interpolation::linear);
    EXPECT_TRUE(t.edited);
    EXPECT_EQ(link.tracks()[0].keys.size(), 1u);
    EXPECT_FALSE(link.tracks()[2].edited);
    // The preview's row goes the other way.
    editor.received.clear();
    link.send_row(0x00010203);
    ASSERT_TRUE(wait_for(link, [&] { return editor.received == set_row(0x00010203); }));
    EXPECT_EQ(link.state(), SyncState::connected);
}

// A bad stream drops the link with one message; the editor sees it close.
TEST_F(SyncLinkTest, GarbageDropsTheLinkWithOneMessage) {
    const struct {
        std::string bytes;
        bool greet;
        std::string said;
    } cases[] = {
        {set_row(3) + "\x07", true, "sent an unknown command byte 7; disconnected"},
        {set_key(1, 0, 1, 9), true, "sent an unknown interpolation 9; disconnected"},
        {set_key(3, 0, 1, 0), true, "sent a key for track 3 of 3; disconnected"},
        {"HTTP/1.1 400", false, "is no sync editor (it did not answer the greeting)"},
    };
    for (const auto& c : cases) {
        said.clear();
        SyncLink link(SyncAddress{"127.0.0.1", editor.port()}, three_tracks());
        if (c.greet) ASSERT_TRUE(handshake(link));
        else {
            editor.received.clear();
            link.connect();
            ASSERT_TRUE(wait_for(link, [&] { return editor.received.size() >= 19; }));
        }
        said.clear();
        closed = false;
        editor.send(c.bytes);
        ASSERT_TRUE(wait_for(link, [&] { return closed; })) << c.said;
        EXPECT_EQ(link.state(), SyncState::idle);
        ASSERT_EQ(said.size(), 1u) << c.said;
        EXPECT_EQ(said[0].severity, Severity::warning);
        EXPECT_NE(said[0].message.find(c.said), std::string::npos) << said[0].message;
        EXPECT_NE(said[0].message.find("press C to connect again"), std::string::npos) << said[0].message;
        editor.hang_up();
    }
}

TEST_F(SyncLinkTest, TheEditorGoingAwayAndComingBack) {
    SyncLink link(SyncAddress{"127.0.0.1", editor.port()}, three_tracks());
    ASSERT_TRUE(handshake(link));
    editor.send(set_key(2, 1, 5, 0));
    ASSERT_TRUE(wait_for(link, [&] { return !link.tracks()[2].keys.empty(); }));
    said.clear();
    editor.hang_up();
    ASSERT_TRUE(wait_for(link, [&] { return link.state() == SyncState::idle; }));
    EXPECT_EQ(lines(), (std::vector<std::string>{"WARNING: sync: the editor at 127.0.0.1:" + std::to_string(editor.port()) +
                                                 " closed the connection; press C to connect again"}));
    // Connecting again asks for the tracks again, which start empty until the editor sends keys.
    ASSERT_TRUE(handshake(link));
    EXPECT_TRUE(link.tracks()[2].keys.empty());
    EXPECT_FALSE(link.tracks()[2].edited);
    // No editor listening: one message, and the link stays idle.
    editor.hang_up();
    ASSERT_TRUE(wait_for(link, [&] { return link.state() == SyncState::idle; }));
    editor.stop_listening();
    said.clear();
    link.connect();
    ASSERT_TRUE(wait_for(link, [&] { return link.state() == SyncState::idle; }));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(console_line(said[0]), "WARNING: sync: no editor at 127.0.0.1:" + std::to_string(editor.port()) +
                                         " (Connection refused); press C to connect again");
}

std::vector<uint32_t> screen(frame_pixels);
uint32_t* lock_screen() { return screen.data(); }

// The editor drives a session: its row seeks, its pause pauses, its keys are in force on the
// next frame and stay in force when the script is read again, and its save writes sync.dsc.
TEST_F(SyncLinkTest, TheEditorDrivesTheSession) {
    live_test::register_stand_ins();
    set_screen(Screen{lock_screen, nullptr, nullptr});
    const std::string dir = zt::scratch_dir(), script = dir + "/demoscript";
    zt::write_file(script, "bpm 120\ninst tunnel 0 20s\nkey tunnel.speed 0 7\n");
    play_schedule(Schedule{}, SlideCache{});
    ASSERT_TRUE(append_script(script.c_str()));
    end_demo_at(scheduled_end());

    SyncLink link(SyncAddress{"127.0.0.1", editor.port()}, sync_tracks_of_parts());
    SyncSession sync{&link, 4, sync_file_beside(script), {}};
    EXPECT_EQ(sync.save_path, dir + "/sync.dsc");
    Session session;
    uint32_t now = 1000;
    session_start(session, script, Music{}, now, stamp_script(script));
    session.after_read = [&sync] { sync_apply_tracks(sync); };
    ASSERT_TRUE(handshake(link));
    size_t tunnel = 0;
    while (sync_track_name(link.tracks()[tunnel]) != "tunnel:speed") ++tunnel;

    // 120 BPM, 4 rows a beat: a row is 125 ms.
    const unsigned part = registered_names().at("tunnel");
    editor.send(pause_flag(true) + set_row(40) + set_key(uint32_t(tunnel), 8, 2, 1) + set_key(uint32_t(tunnel), 16, 4, 0));
    ASSERT_TRUE(wait_frames(sync, session, now, [&] {
        return session.transport.paused && session_time(session, now) == 5000;
    }));
    ASSERT_TRUE(wait_frames(sync, session, now, [&] {
        return part_values_at(part, 1500) == std::vector<float>{3};
    }));
    EXPECT_EQ(part_values_at(part, 0), std::vector<float>{1});  // the editor's keys replace the script's 7
    // A reading of the script keeps them.
    zt::write_file(script, "bpm 120\ninst tunnel 0 30s\nkey tunnel.speed 0 9\n");
    session_frame(session, now += 1000);
    EXPECT_EQ(session.transport.end, 30000u);
    EXPECT_EQ(part_values_at(part, 1500), std::vector<float>{3});

    // Playing, the preview tells the editor its row.
    editor.received.clear();
    editor.send(pause_flag(false));
    ASSERT_TRUE(wait_frames(sync, session, now, [&] {
        return !session.transport.paused;
    }));
    now += 250;
    ASSERT_TRUE(wait_frames(sync, session, now, [&] {
        return editor.received == set_row(42);
    })) << testing::PrintToString(editor.received);

    editor.send(save_tracks);
    ASSERT_TRUE(wait_frames(sync, session, now, [&] {
        return exists(sync.save_path);
    }));
    EXPECT_NE(zt::read_file(sync.save_path).find("key tunnel.speed 1:3 2 linear\nkey tunnel.speed 2:1 4 step\n"),
              std::string::npos)
        << zt::read_file(sync.save_path);
    set_screen(Screen{});
    play_schedule(Schedule{}, SlideCache{});
}

}  // namespace
