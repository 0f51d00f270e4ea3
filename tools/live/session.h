// session.h — the live front end's logic between the SDL loop and the timeline: the keys'
// commands, frame pacing, composition with the status overlay, screenshots, and watching the
// script (and its includes and pictures) to read it again when it changes.
//
// SDL-free: the loop hands in the millisecond clock and the commands, and gets the music
// moved through the hooks of a Music record. Frames are drawn on the screen installed with
// set_screen (app/screen.h), which the loop unlocks and flips after session_frame. A session's state is one Session value that the
// front end owns and passes in; single-threaded. Call order: stamp_script, the demo's start-up
// (script read, parts initialised), then session_start, then session_command and
// session_frame from the loop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/screen.h"
#include "app/sound_follow.h"
#include "demo/demo.h"  // frame_pixels
#include "image/image.h"
#include "tools/live/transport.h"
#include "tools/live/watch.h"
#include "tools/overlay/chart.h"  // InstanceSpan

enum class Command {
    pause,          // Space: pause or resume
    back,           // Left: -1 s
    forward,        // Right: +1 s
    back_far,       // Shift+Left: -10 s
    forward_far,    // Shift+Right: +10 s
    home,           // Home: to 0
    previous_part,  // PageUp: the previous instance start (more than 0.5 s back)
    next_part,      // PageDown: the next instance start
    loop,           // L: loop to the next instance end, or clear the loop
    screenshot,     // S: PNG of the next frame, named by demo time
    toggle_text,    // F1: the status line on or off
    toggle_strip,   // T: the timeline strip on or off
};

// What moves the music along with the picture; null hooks (music off) are skipped.
struct Music {
    void (*seek)(uint32_t ms) = nullptr;  // play from ms (also while paused: position only)
    void (*pause)() = nullptr;
    void (*resume)() = nullptr;
    void (*volume)(int volume) = nullptr;  // 0..255
    // The position (ms) of the music being heard, false when none plays. While it plays
    // the picture follows it, so a seek shows its first picture when its sound arrives.
    bool (*heard)(uint32_t& ms) = nullptr;
};

// The most messages of one reading of the script shown on screen: a few screenfuls of bad
// lines would hide the picture (and be held in memory); the rest are counted.
constexpr size_t max_shown_messages = 20;

// One live session. The functions below keep its fields; the front end and the tests read them
// (the transport, the lines shown in red, the last screenshot).
struct Session {
    std::string script;
    Music music;
    Transport transport;
    SoundFollow follow;  // whether the picture follows the heard music or the clock (a stalled device)
    std::vector<InstanceSpan> spans;  // the schedule in force, for PageUp/PageDown, L and the status line
    std::vector<FileStamp> stamps;    // the script, its includes and the slides' pictures as last read
    // Lines shown in red at the top: what the last reading of the script reported (errors of a
    // rejected script, or warnings), the first max_shown_messages of it, and how many more
    // messages there were (the console has them all).
    std::vector<std::string> errors;
    uint64_t errors_not_shown = 0;
    std::string last_shot;  // the last screenshot written; "" before the first
    uint32_t started = 0;
    uint32_t last_check = 0;
    uint32_t prev_frame = 0;
    bool drawn_once = false;
    bool dirty = true;      // something changed since the last frame: show it again
    bool recompose = true;  // the picture itself must be composed again (a jump, a new schedule)
    // The last composed picture without our text, and its demo time: the text is redrawn over
    // this copy, since composing the same time again would move the parts that keep state.
    std::vector<uint32_t> composed = std::vector<uint32_t>(frame_pixels);
    uint32_t composed_time = 0;
    bool show_text = true;
    bool show_strip = false;  // the timeline strip along the bottom (tools/live/strip.h)
    bool shot_pending = false;
    bool warm_pending = false;  // the next frame follows a jump in time: replay the parts' history first
    double last_cost_ms = 0;
    // Called after each reading of the script that was put in force: what the front end laid
    // over the schedule (a sync editor's tracks) goes back on it.
    std::function<void()> after_read;
};

// Begins playing demo time 0 at clock reading now; watches script and what it pulls in.
// read_stamps are the stamps of the script and its includes (stamp_script) taken before the
// start-up read them: a file saved while the parts were being initialised then differs from
// them and is read again at the first check. The slides' pictures are stamped here, just after
// the start-up's last step read them.
void session_start(Session& session, const std::string& script, const Music& music, uint32_t now,
                   std::vector<FileStamp> read_stamps);
void session_command(Session& session, Command command, uint32_t now);
// Jumps to demo time target (clamped to the demo end) as the seek keys do: the music follows
// and the parts' history is replayed. zolm-live --at starts this way.
void session_seek(Session& session, uint32_t target, uint32_t now);

// A click at frame point (x, y): on the timeline strip, while it is shown, seeks to the time
// under it as session_seek does. True when the click was the strip's.
bool session_click(Session& session, int x, int y, uint32_t now);

// One pass of the loop: follows the loop and the end, re-reads the script when it changed
// (checked a few times a second), and shows a frame at most every 25 ms. The picture is
// composed only for a new demo time, after a jump or a new schedule; otherwise (a key while
// paused, the paused status text twice a second) the last picture is shown again with fresh
// text. True when a frame was drawn: the screen then holds it with the overlay.
bool session_frame(Session& session, uint32_t now);
// How long the loop may sleep from clock reading now before session_frame has work to do
// (a frame due, a paused refresh, a file check); commands end the wait early.
uint32_t session_idle_for(const Session& session, uint32_t now);

// The demo time shown at clock reading now.
uint32_t session_time(const Session& session, uint32_t now);
