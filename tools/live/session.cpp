// session.cpp — keys, pacing, composition with overlay, screenshots and script watching.
#include "tools/live/session.h"

#include <algorithm>
#include <chrono>  // steady_clock: the cost of composing one frame
#include <cstring>
#include <utility>

#include "demo/demo.h"
#include "image/diagnostics.h"
#include "tools/live/hud.h"
#include "tools/live/reload.h"
#include "tools/live/listing.h"
#include "tools/live/watch.h"
#include "tools/png/png_write.h"

namespace {

constexpr uint32_t frame_gap = 25;         // the demo's pacing: at most one frame per 25 ms
constexpr uint32_t watch_interval = 250;   // how often the files' stamps are compared
constexpr uint32_t paused_refresh = 500;   // a paused picture's status text is redrawn this often
constexpr uint32_t help_shown_for = 8000;  // the key help stays on screen this long after start
// PageUp this soon after an instance start goes on to the start before it: while playing,
// time has always moved past the start just reached by the previous press.
constexpr uint32_t previous_grace = 500;

std::string script;
Music music;
Transport transport;
std::vector<InstanceSpan> spans;
std::vector<FileStamp> stamps;
std::vector<std::string> errors;
std::string last_shot;
uint32_t started = 0;
uint32_t last_check = 0;
uint32_t prev_frame = 0;
bool drawn_once = false;
bool dirty = true;      // something changed since the last frame: show it again
bool recompose = true;  // the picture itself must be composed again (a jump, a new schedule)
// The last composed picture without our text, and its demo time: the text is redrawn over
// this copy, since composing the same time again would move the parts that keep state.
std::vector<uint32_t> composed(frame_pixels);
uint32_t composed_time = 0;
bool show_text = true;
bool shot_pending = false;
bool warm_pending = false;  // the next frame follows a jump in time: replay the parts' history first
double last_cost_ms = 0;

// Puts the music where the picture is: position, then paused or playing.
void music_follow(uint32_t now) {
    if (music.seek) music.seek(transport_time(transport, now));
    if (transport.paused && music.pause) music.pause();
    if (!transport.paused && music.resume) music.resume();
}

// A jump in demo time (seek, loop restart, new schedule) also replays the history of the parts
// that smear their past frames, so the picture after it is the one continuous play shows.
void jump(const Transport& to, uint32_t now, bool in_time_order = false) {
    transport = to;
    dirty = recompose = true;
    warm_pending = warm_pending || !in_time_order;
    music_follow(now);
}

// Watches the script files as stamped and the pictures of the schedule now in force.
void watch(std::vector<FileStamp> script_stamps) {
    for (const std::string& p : slide_files(current_schedule())) script_stamps.push_back(stamp_file(p));
    stamps = std::move(script_stamps);
}

void reload(uint32_t now) {
    // Stamped before reading, so that an edit saved while reading is seen at the next check;
    // kept after a failure too, so that the same bad edit is not read again and again.
    std::vector<FileStamp> script_stamps = stamp_files(script_files(script));
    const ReloadResult r = reload_script(script);
    watch(std::move(script_stamps));
    // Shown on screen until the next reading (a good script may still have drawn warnings),
    // and on the console like every other message.
    errors.clear();
    for (const Diagnostic& d : r.diagnostics) {
        errors.push_back(d.text);
        report(d);
    }
    dirty = recompose = true;
    if (!r.ok) return;
    report(Severity::note, Stream::out, "script read again: " + script);
    spans = instance_spans(current_schedule());
    Transport next = transport_set_end(transport, now, get_demo_end());
    if (next.looping && next.loop_end > next.end) next = transport_clear_loop(next);
    jump(next, now);
}

void take_screenshot(uint32_t t) {
    const std::string name = screenshot_name(t);
    if (!save_png(*fbimg, name.c_str())) return;
    last_shot = name;
    report(Severity::note, Stream::out, "screenshot " + name);
}

void draw_overlay(uint32_t now, uint32_t t) {
    if (show_text) {
        std::vector<ActivePart> active;
        for (const InstanceSpan& s : active_at(spans, t))
            active.push_back(ActivePart{s.part, get_part_param(unsigned(s.part_index), t)});
        std::vector<std::string> lines;
        if (now - started < help_shown_for) lines.push_back(live_help);
        lines.push_back(status_line(t, active, last_cost_ms, transport));
        draw_bottom_lines(*fbimg, lines);
    }
    draw_error_lines(*fbimg, errors);  // errors show even with the status line off
}

// Composes the picture of t (after the parts' history when a jump asked for it) and keeps a
// copy. False when there is no screen.
bool compose(uint32_t t) {
    if (warm_pending) warm_up(t, paced_fps);
    warm_pending = recompose = false;
    const auto begin = std::chrono::steady_clock::now();
    if (run_demo(t)) return false;  // t never passes the end: the transport stops there
    if (!fbimg || !fbimg->pixels) return false;  // no screen installed
    last_cost_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    std::memcpy(composed.data(), fbimg->pixels, sizeof(uint32_t) * frame_pixels);
    composed_time = t;
    return true;
}

// Puts the kept picture back on the screen, for text drawn over it again.
bool show_composed() {
    uint32_t* pixels = current_screen().lock ? current_screen().lock() : nullptr;
    if (!pixels || !fbimg) return false;
    std::memcpy(pixels, composed.data(), sizeof(uint32_t) * frame_pixels);
    fbimg->pixels = fb = cfb = pixels;
    return true;
}

}  // namespace

void session_start(const std::string& path, const Music& hooks, uint32_t now) {
    script = path;
    music = hooks;
    transport = transport_start(now, get_demo_end());
    spans = instance_spans(current_schedule());
    watch(stamp_files(script_files(script)));
    started = last_check = now;
    drawn_once = false;
    dirty = recompose = true;
    show_text = true;
    shot_pending = false;
    warm_pending = false;
    errors.clear();
    last_shot.clear();
    music_follow(now);  // the music started before the parts' last steps: line it up with 0
    report(Severity::note, Stream::out, live_help);
}

void session_command(Command command, uint32_t now) {
    const uint32_t t = transport_time(transport, now);
    dirty = true;
    switch (command) {
    case Command::pause: jump(transport_toggle_pause(transport, now), now, true); break;
    case Command::back: jump(transport_step(transport, now, -1000), now); break;
    case Command::forward: jump(transport_step(transport, now, 1000), now); break;
    case Command::back_far: jump(transport_step(transport, now, -10000), now); break;
    case Command::forward_far: jump(transport_step(transport, now, 10000), now); break;
    case Command::home: jump(transport_seek(transport, now, 0), now); break;
    case Command::previous_part:
        jump(transport_seek(transport, now, previous_start(spans, t > previous_grace ? t - previous_grace : 0)), now);
        break;
    case Command::next_part:
        if (const auto next = next_start(spans, t)) jump(transport_seek(transport, now, *next), now);
        break;
    case Command::loop:
        if (transport.looping) transport = transport_clear_loop(transport);
        else if (const auto end = next_end(spans, t)) transport = transport_set_loop(transport, now, *end);
        break;
    case Command::screenshot: shot_pending = true; break;
    case Command::toggle_text: show_text = !show_text; break;
    }
}

// While playing, the demo time follows the music being heard (the transport's own clock and
// the sound card's may drift apart, and sound lags its mixing).
void follow_music(uint32_t now) {
    uint32_t heard = 0;
    if (!transport.paused && music.heard && music.heard(heard))
        transport = transport_seek(transport, now, heard);
}

bool session_frame(uint32_t now) {
    follow_music(now);
    // Stopping at the end keeps time in order; a loop restart does not.
    if (const auto moved = transport_advance(transport, now)) jump(*moved, now, moved->paused);
    if (now - last_check >= watch_interval) {
        last_check = now;
        if (!changed_files(stamps).empty()) reload(now);
    }
    if (drawn_once && now - prev_frame < frame_gap) return false;
    const uint32_t t = transport_time(transport, now);
    const bool fresh = !drawn_once || recompose || t != composed_time;
    const bool refresh = transport.paused && now - prev_frame >= paused_refresh;  // the status text
    if (!fresh && !dirty && !refresh) return false;
    drawn_once = true;
    dirty = false;
    prev_frame = now;
    if (!(fresh ? compose(t) : show_composed())) return false;
    // The end fade lowers the volume; computed from t so that seeking back restores it.
    if (music.volume) music.volume(255 - end_fade_weight(get_demo_end(), t));
    if (shot_pending) take_screenshot(t);  // the demo's picture, without our text
    shot_pending = false;
    draw_overlay(now, t);
    return true;
}

uint32_t session_idle_for(uint32_t now) {
    if (!drawn_once) return 0;
    const auto left = [&](uint32_t interval, uint32_t since) { return interval - std::min(interval, now - since); };
    const bool waiting = transport.paused && !dirty && !recompose;
    return std::min(left(waiting ? paused_refresh : frame_gap, prev_frame), left(watch_interval, last_check));
}

uint32_t session_time(uint32_t now) { return transport_time(transport, now); }
const Transport& session_transport() { return transport; }
const std::vector<std::string>& session_errors() { return errors; }
const std::string& session_last_screenshot() { return last_shot; }
