// session.cpp — keys, pacing, composition with overlay, screenshots and script watching.
#include "tools/live/session.h"

#include <algorithm>
#include <chrono>  // steady_clock: the cost of composing one frame
#include <cstring>
#include <utility>

#include "app/screen.h"
#include "demo/demo.h"
#include "diag/diagnostics.h"
#include "image/output_file.h"
#include "tools/live/hud.h"
#include "tools/live/listing.h"
#include "tools/live/reload.h"
#include "tools/live/strip.h"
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

// Puts the music where the picture is: position, then paused or playing.
void music_follow(Session& s, uint32_t now) {
    if (s.music.seek) s.music.seek(transport_time(s.transport, now));
    if (s.transport.paused && s.music.pause) s.music.pause();
    if (!s.transport.paused && s.music.resume) s.music.resume();
}

// A jump in demo time (seek, loop restart, new schedule) also replays the history of the parts
// that smear their past frames, so the picture after it is the one continuous play shows.
void jump(Session& s, const Transport& to, uint32_t now, bool in_time_order = false) {
    s.transport = to;
    follow_start(s.follow, now, transport_time(to, now));
    s.dirty = s.recompose = true;
    s.warm_pending = s.warm_pending || !in_time_order;
    music_follow(s, now);
}

// Watches the script files as stamped and the pictures of the schedule now in force.
void watch(Session& s, std::vector<FileStamp> script_stamps) {
    for (const std::string& p : slide_files(current_schedule())) script_stamps.push_back(stamp_file(p));
    s.stamps = std::move(script_stamps);
}

void reload(Session& s, uint32_t now) {
    // Stamped before reading, so that an edit saved while reading is seen at the next check;
    // kept after a failure too, so that the same bad edit is not read again and again.
    std::vector<FileStamp> script_stamps = stamp_script(s.script);
    // Shown on screen until the next reading (a good script may still have drawn warnings),
    // and on the console like every other message, as they arise.
    s.errors.clear();
    s.errors_not_shown = 0;
    const bool ok = reload_script(s.script, [&s](const Diagnostic& d) {
        if (s.errors.size() < max_shown_messages)
            s.errors.push_back(console_line(d));
        else
            ++s.errors_not_shown;
        report(d);
    });
    watch(s, std::move(script_stamps));
    s.dirty = s.recompose = true;
    if (!ok) return;
    if (s.after_read) s.after_read();
    report(Severity::note, Stream::out, "script read again: " + s.script);
    s.spans = instance_spans(current_schedule());
    Transport next = transport_set_end(s.transport, now, get_demo_end());
    if (next.looping && next.loop_end > next.end) next = transport_clear_loop(next);
    jump(s, next, now);
}

void take_screenshot(Session& s, const Image& frame, uint32_t t) {
    const std::string name = screenshot_name(t);
    // A screenshot replaces only an earlier PNG, as zolm-render's pictures do.
    if (const std::string blocked = output_blocked(name, OutputFormat::png); !blocked.empty()) {
        report(Severity::warning, Stream::err, blocked, Prefix::label);
        return;
    }
    if (!save_png(frame, name.c_str())) return;
    s.last_shot = name;
    report(Severity::note, Stream::out, "screenshot " + name);
}

StripLayout strip_of(const Session& s) {
    return strip_layout(s.spans, get_demo_end(), frame_width, frame_height);
}

// The values that tracks move in the instances active at t, at the time each part draws
// with (since its start for a local instance), in the order of the part's table.
std::vector<TrackReading> track_readings(const std::vector<InstanceSpan>& active, uint32_t t) {
    std::vector<TrackReading> readings;
    for (const InstanceSpan& span : active) {
        const unsigned index = unsigned(span.part_index);
        const PartSchedule& ps = part_schedule(current_schedule(), index);
        if (ps.tracks.empty() || index >= registered_parts().size()) continue;
        bool local = false;
        for (size_t j = 0; j < ps.inst_start.size(); ++j)
            if (ps.inst_start[j] == span.start && ps.inst_end[j] == span.end) local = ps.inst_local[j];
        const std::vector<float> values = part_values_at(index, local ? t - span.start : t);
        const PartValueTable& table = registered_parts()[index]->values();
        for (const auto& [value, track] : ps.tracks)
            if (value < table.size()) readings.push_back(TrackReading{span.part, table[value].name, values[value]});
    }
    return readings;
}

void draw_overlay(Session& s, Image& frame, uint32_t now, uint32_t t) {
    // The text stands above the strip when that is shown.
    Image above = frame;
    if (s.show_strip) {
        const StripLayout strip = strip_of(s);
        draw_strip(frame, strip, current_schedule(), s.spans, t, s.transport);
        above.height = strip.top;
    }
    if (s.show_text) {
        std::vector<ActivePart> active;
        const std::vector<InstanceSpan> spans = active_at(s.spans, t);
        for (const InstanceSpan& span : spans)
            active.push_back(ActivePart{span.part, get_part_param(unsigned(span.part_index), t)});
        std::vector<std::string> lines;
        if (now - s.started < help_shown_for) lines = wrap_text(live_help, frame_width - 6);
        for (const std::string& l : wrap_text(values_line(track_readings(spans, t)), frame_width - 6))
            lines.push_back(l);
        lines.push_back(status_line(t, active, s.last_cost_ms, s.transport, bar_beat_label(current_schedule().tempo, t)));
        draw_bottom_lines(above, lines);
    }
    draw_error_lines(frame, s.errors, s.errors_not_shown);  // errors show even with the status line off
}

// The screen's pixels (null when there is none); it stays locked, as the loop unlocks and
// flips after the overlay is drawn.
uint32_t* lock_screen() { return current_screen().lock ? current_screen().lock() : nullptr; }

// Composes the picture of t onto pixels (after the parts' history when a jump asked for it)
// and keeps a copy. False when t is past the end (the transport stops there, so never).
bool compose(Session& s, uint32_t* pixels, uint32_t t) {
    if (s.warm_pending) warm_up(t, paced_fps);
    s.warm_pending = s.recompose = false;
    const auto begin = std::chrono::steady_clock::now();
    FrameTarget target(pixels);
    if (run_demo(target, t).over) return false;
    s.last_cost_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    std::memcpy(s.composed.data(), pixels, sizeof(uint32_t) * frame_pixels);
    s.composed_time = t;
    return true;
}

// Puts the kept picture back on the screen, for text drawn over it again.
void show_composed(const Session& s, uint32_t* pixels) {
    std::memcpy(pixels, s.composed.data(), sizeof(uint32_t) * frame_pixels);
}

}  // namespace

void session_start(Session& s, const std::string& path, const Music& hooks, uint32_t now,
                   std::vector<FileStamp> read_stamps) {
    s.script = path;
    s.music = hooks;
    s.transport = transport_start(now, get_demo_end());
    s.follow = SoundFollow{};
    follow_start(s.follow, now);
    s.spans = instance_spans(current_schedule());
    watch(s, std::move(read_stamps));
    s.started = s.last_check = now;
    s.drawn_once = false;
    s.dirty = s.recompose = true;
    s.show_text = true;
    s.show_strip = false;
    s.shot_pending = false;
    s.warm_pending = false;
    s.errors.clear();
    s.errors_not_shown = 0;
    s.last_shot.clear();
    music_follow(s, now);  // the music started before the parts' last steps: line it up with 0
    report(Severity::note, Stream::out, live_help);
}

void session_command(Session& s, Command command, uint32_t now) {
    const uint32_t t = transport_time(s.transport, now);
    s.dirty = true;
    switch (command) {
    case Command::pause: jump(s, transport_toggle_pause(s.transport, now), now, true); break;
    case Command::back: jump(s, transport_step(s.transport, now, -1000), now); break;
    case Command::forward: jump(s, transport_step(s.transport, now, 1000), now); break;
    case Command::back_far: jump(s, transport_step(s.transport, now, -10000), now); break;
    case Command::forward_far: jump(s, transport_step(s.transport, now, 10000), now); break;
    case Command::home: jump(s, transport_seek(s.transport, now, 0), now); break;
    case Command::previous_part:
        jump(s, transport_seek(s.transport, now, previous_start(s.spans, t > previous_grace ? t - previous_grace : 0)), now);
        break;
    case Command::next_part:
        if (const auto next = next_start(s.spans, t)) jump(s, transport_seek(s.transport, now, *next), now);
        break;
    case Command::loop:
        if (s.transport.looping) s.transport = transport_clear_loop(s.transport);
        else if (const auto end = next_end(s.spans, t)) s.transport = transport_set_loop(s.transport, now, *end);
        break;
    case Command::screenshot: s.shot_pending = true; break;
    case Command::toggle_text: s.show_text = !s.show_text; break;
    case Command::toggle_strip: s.show_strip = !s.show_strip; break;
    }
}

bool session_click(Session& s, int x, int y, uint32_t now) {
    if (!s.show_strip) return false;
    const std::optional<uint32_t> target = strip_time_at(strip_of(s), x, y);
    if (!target) return false;
    session_seek(s, *target, now);
    return true;
}

void session_seek(Session& s, uint32_t target, uint32_t now) {
    s.dirty = true;
    jump(s, transport_seek(s.transport, now, target), now);
}

// While playing, the demo time follows the music being heard (the transport's own clock and
// the sound card's may drift apart, and sound lags its mixing), unless the device stops
// keeping pace: the transport's clock then runs on, and the music is moved to it on recovery.
void follow_music(Session& s, uint32_t now) {
    uint32_t heard = 0;
    if (s.transport.paused || !s.music.heard || !s.music.heard(heard)) return;
    const FollowStep step = follow_step(s.follow, now, heard);
    if (step.warn) report(Severity::warning, Stream::err, sound_stall_warning, Prefix::label);
    if (step.seek && s.music.seek) s.music.seek(*step.seek);
    s.transport = transport_seek(s.transport, now, step.demo);
}

bool session_frame(Session& s, uint32_t now) {
    follow_music(s, now);
    // Stopping at the end keeps time in order; a loop restart does not.
    if (const auto moved = transport_advance(s.transport, now)) jump(s, *moved, now, moved->paused);
    if (now - s.last_check >= watch_interval) {
        s.last_check = now;
        if (!changed_files(s.stamps).empty()) reload(s, now);
    }
    if (s.drawn_once && now - s.prev_frame < frame_gap) return false;
    const uint32_t t = transport_time(s.transport, now);
    const bool fresh = !s.drawn_once || s.recompose || t != s.composed_time;
    const bool refresh = s.transport.paused && now - s.prev_frame >= paused_refresh;  // the status text
    if (!fresh && !s.dirty && !refresh) return false;
    s.drawn_once = true;
    s.dirty = false;
    s.prev_frame = now;
    uint32_t* pixels = lock_screen();
    if (!pixels) return false;  // no screen installed
    if (fresh && !compose(s, pixels, t)) return false;
    if (!fresh) show_composed(s, pixels);
    // The end fade lowers the volume; computed from t so that seeking back restores it.
    if (s.music.volume) s.music.volume(255 - end_fade_weight(get_demo_end(), t));
    Image frame{frame_width, frame_height, pixels};
    if (s.shot_pending) take_screenshot(s, frame, t);  // the demo's picture, without our text
    s.shot_pending = false;
    draw_overlay(s, frame, now, t);
    return true;
}

uint32_t session_idle_for(const Session& s, uint32_t now) {
    if (!s.drawn_once) return 0;
    const auto left = [&](uint32_t interval, uint32_t since) { return interval - std::min(interval, now - since); };
    const bool waiting = s.transport.paused && !s.dirty && !s.recompose;
    return std::min(left(waiting ? paused_refresh : frame_gap, s.prev_frame), left(watch_interval, s.last_check));
}

uint32_t session_time(const Session& s, uint32_t now) { return transport_time(s.transport, now); }
