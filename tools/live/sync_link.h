// sync_link.h — the live preview as a client of a sync editor: the tracker-style editors demo
// authors key values in (rows per beat, keys typed into a grid) drive the preview's time and
// send keys over TCP, and the preview asks for one editor track per part value.
//
// The wire: the client sends "hello, synctracker!", the editor answers "hello, demo!"; then
// messages of one command byte and big-endian fields (the SyncCommand list below). Tracks are
// numbered in the order the client asks for them.
//
// The pure parts (message coding, rows and times, the key lines saved) are free functions;
// SyncLink holds the socket, non-blocking, polled once per frame: an editor that is not there,
// goes away or sends garbage costs one message (through report()) and the link goes idle until
// connect() is called again. Single-threaded. SDL-free.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "demo/tracks.h"  // Interpolation: the editor's four, in the same order

constexpr const char* sync_client_greeting = "hello, synctracker!";
constexpr const char* sync_server_greeting = "hello, demo!";
constexpr uint16_t sync_default_port = 1338;
constexpr uint32_t sync_default_rows_per_beat = 8;
// The tempo rows follow when the script sets none: a common tracker tempo.
constexpr double sync_default_bpm = 125;

enum class SyncCommand : uint8_t {
    set_key = 0,      // editor: track u32, row u32, value (float bits) u32, interpolation u8
    delete_key = 1,   // editor: track u32, row u32
    get_track = 2,    // client: name length u32, name bytes
    set_row = 3,      // both ways: row u32
    pause = 4,        // editor: flag u8 (non-zero: pause)
    save_tracks = 5,  // editor: no fields
};

// One message from the editor.
struct SyncMessage {
    SyncCommand command = SyncCommand::set_row;
    uint32_t track = 0;
    uint32_t row = 0;
    float value = 0;
    Interpolation mode = Interpolation::step;
    bool pause = false;
};

enum class SyncDecode { message, need_more, bad };
// Decodes the message at the front of data. message: out is set and used is its length;
// need_more: the message is not whole yet; bad: why says what is wrong (an unknown command
// byte, an interpolation past the four, a value that is not a finite number).
SyncDecode decode_sync_message(const std::string& data, SyncMessage& out, size_t& used, std::string& why);

std::string encode_get_track(const std::string& name);
std::string encode_set_row(uint32_t row);

// Rows and demo time: row 0 is demo time 0 and a row lasts a beat / rows_per_beat under one
// tempo (tempo changes later in the script are not followed).
struct SyncClock {
    double bpm = sync_default_bpm;
    uint32_t beats_per_bar = 4;
    uint32_t rows_per_beat = sync_default_rows_per_beat;
};
// The demo ms a row starts at, rounded to the ms as the script reader rounds bar:beat times.
uint32_t sync_row_time(const SyncClock& clock, uint32_t row);
// The row showing at demo time t: the last row starting at or before t.
uint32_t sync_time_row(const SyncClock& clock, uint32_t t);
// The row as a bar:beat time token ("5:1", "5:2.5") under clock's tempo, read from tframe 0.
std::string sync_row_bar_beat(const SyncClock& clock, uint32_t row);

// One editor track: the part value it stands for, its keys by row.
struct SyncKey {
    uint32_t row = 0;
    float value = 0;
    Interpolation mode = Interpolation::step;
};
struct SyncTrack {
    std::string part;   // "tunnel"
    std::string value;  // "speed"
    unsigned part_index = 0;
    uint32_t value_index = 0;
    bool edited = false;        // the editor set or deleted a key on it: its keys replace the script's
    std::vector<SyncKey> keys;  // row order, one per row
};
// The editor's name of a track: "<part>:<value>" (editors group tracks by the prefix).
std::string sync_track_name(const SyncTrack& track);

// The track's keys as the timeline holds them (times through clock).
Track sync_track_keys(const SyncTrack& track, const SyncClock& clock);

// The script text saved for the edited tracks: a comment, "tframe 0" and the tempo (so that
// the bar:beat times read alike wherever the file is included), then one key line per key.
std::string sync_key_lines(const std::vector<SyncTrack>& tracks, const SyncClock& clock);
// Writes text to path through a temporary file renamed into place; false with why.
bool write_sync_file(const std::string& path, const std::string& text, std::string& why);

// Where the editor listens (the command line reads "[host][:port]" into it).
struct SyncAddress {
    std::string host = "localhost";
    uint16_t port = sync_default_port;
};
std::string sync_address_text(const SyncAddress& address);

enum class SyncState { idle, connecting, greeting, connected };

// What one poll brought, in arrival order reduced to what a frame needs.
struct SyncEvents {
    std::optional<uint32_t> row;    // the editor's last SET_ROW
    std::optional<bool> pause;      // the editor's last PAUSE
    bool save = false;              // SAVE_TRACKS arrived
    std::vector<size_t> changed;    // tracks whose keys changed (each once)
};

class SyncLink {
public:
    SyncLink(SyncAddress address, std::vector<SyncTrack> tracks);
    ~SyncLink();
    SyncLink(const SyncLink&) = delete;
    SyncLink& operator=(const SyncLink&) = delete;

    // Starts connecting (dropping a connection there was); the outcome shows in later polls.
    void connect();
    // Reads and sends what it can without waiting.
    SyncEvents poll();
    // Tells the editor the row shown; queued, sent by poll.
    void send_row(uint32_t row);

    SyncState state() const { return state_; }
    const std::vector<SyncTrack>& tracks() const { return tracks_; }
    const SyncAddress& address() const { return address_; }

private:
    void drop(const std::string& message);
    void advance_connect();
    bool flush();
    bool receive(SyncEvents& events);
    bool apply(const SyncMessage& m, SyncEvents& events);

    SyncAddress address_;
    std::vector<SyncTrack> tracks_;
    SyncState state_ = SyncState::idle;
    int fd_ = -1;
    std::string in_, out_;
};
