// sync_session.cpp — the sync editor's events applied to the live session.
#include "tools/live/sync_session.h"

#include "demo/demo.h"
#include "diag/diagnostics.h"

namespace {

SyncClock clock_now(const SyncSession& sync) { return sync_clock_of(current_schedule().tempo, sync.rows_per_beat); }

void apply_track(const SyncTrack& t, const SyncClock& clock) {
    set_value_track(t.part_index, t.value_index, sync_track_keys(t, clock));
}

}  // namespace

std::vector<SyncTrack> sync_tracks_of_parts() {
    std::vector<SyncTrack> tracks;
    const auto& parts = registered_parts();
    for (unsigned i = 0; i < parts.size(); ++i) {
        const std::string name = part_name(i);
        if (name.empty()) continue;  // replaced by a later part of that name: scripts cannot key it
        const PartValueTable& table = parts[i]->values();
        for (uint32_t v = 0; v < table.size(); ++v) tracks.push_back(SyncTrack{name, table[v].name, i, v, false, {}});
    }
    return tracks;
}

SyncClock sync_clock_of(const std::vector<TempoMark>& tempo, uint32_t rows_per_beat) {
    SyncClock clock;
    clock.rows_per_beat = rows_per_beat;
    if (!tempo.empty()) {
        clock.bpm = tempo.front().bpm;
        clock.beats_per_bar = tempo.front().beats_per_bar;
    }
    return clock;
}

std::string sync_file_beside(const std::string& script) {
    const size_t slash = script.rfind('/');
    return slash == std::string::npos ? "sync.dsc" : script.substr(0, slash + 1) + "sync.dsc";
}

void sync_apply_tracks(const SyncSession& sync) {
    if (!sync.link || sync.link->state() != SyncState::connected) return;
    const SyncClock clock = clock_now(sync);
    for (const SyncTrack& t : sync.link->tracks())
        if (t.edited) apply_track(t, clock);
}

bool sync_save(const SyncSession& sync) {
    const SyncClock clock = clock_now(sync);
    size_t keys = 0;
    for (const SyncTrack& t : sync.link->tracks())
        if (t.edited) keys += t.keys.size();
    std::string why;
    if (!write_sync_file(sync.save_path, sync_key_lines(sync.link->tracks(), clock), why)) {
        report(Severity::warning, Stream::err, "sync: cannot save " + sync.save_path + ": " + why, Prefix::label);
        return false;
    }
    report(Severity::note, Stream::out, "sync: " + std::to_string(keys) + " keys saved to " + sync.save_path);
    return true;
}

void sync_frame(SyncSession& sync, Session& session, uint32_t now) {
    if (!sync.link) return;
    const SyncEvents events = sync.link->poll();
    const SyncClock clock = clock_now(sync);
    for (const size_t i : events.changed) apply_track(sync.link->tracks()[i], clock);
    if (!events.changed.empty()) session.dirty = session.recompose = true;
    if (events.pause && *events.pause != session.transport.paused) session_command(session, Command::pause, now);
    if (events.row) {
        session_seek(session, sync_row_time(clock, *events.row), now);
        sync.last_row = events.row;
    }
    if (events.save) sync_save(sync);
    if (sync.link->state() != SyncState::connected) {
        sync.last_row.reset();  // told again once connected
        return;
    }
    // The editor's cursor follows the preview: every new row while playing, and seeks by key.
    const uint32_t row = sync_time_row(clock, session_time(session, now));
    if (row != sync.last_row) {
        sync.link->send_row(row);
        sync.last_row = row;
    }
}
