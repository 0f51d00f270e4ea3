// sync_session.h — a sync editor driving the live session: the editor's row moves the
// preview, its pause pauses it, its keys go into the schedule in force on the next frame, and
// the preview tells the editor its row while it plays. Also the tracks asked for (every value
// of every registered part) and where the editor's keys are saved. SDL-free; single-threaded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "demo/tempo.h"
#include "tools/live/session.h"
#include "tools/live/sync_link.h"

struct SyncSession {
    SyncLink* link = nullptr;
    uint32_t rows_per_beat = sync_default_rows_per_beat;
    std::string save_path;            // the key lines' file (sync_file_beside)
    std::optional<uint32_t> last_row;  // the row last told to or heard from the editor
};

// One track per value of every registered part, in registration and table order.
std::vector<SyncTrack> sync_tracks_of_parts();
// Rows under the first tempo the script sets, or sync_default_bpm in 4/4 without one.
SyncClock sync_clock_of(const std::vector<TempoMark>& tempo, uint32_t rows_per_beat);
// "sync.dsc" in the script's folder.
std::string sync_file_beside(const std::string& script);

// Puts the tracks the editor edited in force (a reading of the script replaced them).
void sync_apply_tracks(const SyncSession& sync);
// One poll of the link and what it brought, before session_frame.
void sync_frame(SyncSession& sync, Session& session, uint32_t now);
// Writes the edited tracks' key lines to sync.save_path, reporting the outcome.
bool sync_save(const SyncSession& sync);
