// sync_link.cpp — the sync editor's wire, rows and times, the saved key lines, and the socket.
#include "tools/live/sync_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "diag/diagnostics.h"
#include "image/output_file.h"

namespace {

// The script reader refuses key numbers beyond this; an editor may send any float.
constexpr float max_saved_value = 1e9f;
// At most this much is read in one poll, so that a flooding editor cannot stall the frame.
constexpr size_t max_read_per_poll = 64u << 10;

uint32_t read_u32(const std::string& d, size_t at) {
    return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 | uint32_t(uint8_t(d[at + 2])) << 8 |
           uint32_t(uint8_t(d[at + 3]));
}

void put_u32(std::string& d, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) d.push_back(char(uint8_t(v >> shift)));
}

// The length of each command's message, command byte included; 0 for one the editor never sends.
size_t message_length(uint8_t command) {
    switch (SyncCommand(command)) {
    case SyncCommand::set_key: return 14;
    case SyncCommand::delete_key: return 9;
    case SyncCommand::set_row: return 5;
    case SyncCommand::pause: return 2;
    case SyncCommand::save_tracks: return 1;
    case SyncCommand::get_track: return 0;
    }
    return 0;
}

// "2.5" for 2.5, "3" for 3: up to nine decimals, trailing zeros dropped.
std::string decimal(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9f", v);
    std::string s = text;
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string key_number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(v));
    return text;
}

void warn(const std::string& message) { report(Severity::warning, Stream::err, message, Prefix::label); }

}  // namespace

SyncDecode decode_sync_message(const std::string& data, SyncMessage& out, size_t& used, std::string& why) {
    if (data.empty()) return SyncDecode::need_more;
    const uint8_t command = uint8_t(data[0]);
    const size_t length = message_length(command);
    if (length == 0) {
        why = "an unknown command byte " + std::to_string(command);
        return SyncDecode::bad;
    }
    if (data.size() < length) return SyncDecode::need_more;
    SyncMessage m;
    m.command = SyncCommand(command);
    if (length >= 9) {
        m.track = read_u32(data, 1);
        m.row = read_u32(data, 5);
    }
    if (m.command == SyncCommand::set_row) m.row = read_u32(data, 1);
    if (m.command == SyncCommand::pause) m.pause = data[1] != 0;
    if (m.command == SyncCommand::set_key) {
        const uint32_t bits = read_u32(data, 9);
        std::memcpy(&m.value, &bits, sizeof bits);
        const uint8_t mode = uint8_t(data[13]);
        if (!std::isfinite(m.value)) {
            why = "a key that is not a finite number";
            return SyncDecode::bad;
        }
        if (mode > uint8_t(Interpolation::ramp)) {
            why = "an unknown interpolation " + std::to_string(mode);
            return SyncDecode::bad;
        }
        m.mode = Interpolation(mode);
    }
    out = m;
    used = length;
    return SyncDecode::message;
}

std::string encode_get_track(const std::string& name) {
    std::string d(1, char(SyncCommand::get_track));
    put_u32(d, uint32_t(name.size()));
    return d + name;
}

std::string encode_set_row(uint32_t row) {
    std::string d(1, char(SyncCommand::set_row));
    put_u32(d, row);
    return d;
}

uint32_t sync_row_time(const SyncClock& c, uint32_t row) {
    const double ms = double(row) / c.rows_per_beat * (60000.0 / c.bpm);
    return ms >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(std::llround(ms));
}

uint32_t sync_time_row(const SyncClock& c, uint32_t t) {
    // The estimate from the exact row length, then corrected for the rounding of row starts.
    uint64_t row = uint64_t(std::floor(double(t) * c.bpm * c.rows_per_beat / 60000.0));
    row = std::min<uint64_t>(row, UINT32_MAX);
    while (row > 0 && sync_row_time(c, uint32_t(row)) > t) --row;
    while (row < UINT32_MAX && sync_row_time(c, uint32_t(row + 1)) <= t) ++row;
    return uint32_t(row);
}

std::string sync_row_bar_beat(const SyncClock& c, uint32_t row) {
    const uint64_t beats = row / c.rows_per_beat;
    const uint64_t bar = beats / c.beats_per_bar + 1;
    const double beat = double(beats % c.beats_per_bar) + 1 + double(row % c.rows_per_beat) / c.rows_per_beat;
    return std::to_string(bar) + ":" + decimal(beat);
}

std::string sync_track_name(const SyncTrack& t) { return t.part + ":" + t.value; }

Track sync_track_keys(const SyncTrack& t, const SyncClock& c) {
    Track keys;
    for (const SyncKey& k : t.keys) keys.push_back(TrackKey{sync_row_time(c, k.row), k.value, k.mode});
    return keys;
}

std::string sync_key_lines(const std::vector<SyncTrack>& tracks, const SyncClock& c) {
    std::string text = "# Track keys saved from the sync editor by zolm-live; replaced on every save.\n";
    text += "tframe 0\nbpm " + decimal(c.bpm) + " " + std::to_string(c.beats_per_bar) + "\n";
    for (const SyncTrack& t : tracks) {
        if (!t.edited) continue;
        for (const SyncKey& k : t.keys)
            text += "key " + t.part + "." + t.value + " " + sync_row_bar_beat(c, k.row) + " " + key_number(k.value) +
                    " " + interpolation_name(k.mode) + "\n";
    }
    return text;
}

bool write_sync_file(const std::string& path, const std::string& text, std::string& why) {
    PartFile file;
    if (!file.create(path, why)) return false;
    const int fd = file.take_fd();
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = std::strerror(errno);
            ::close(fd);
            file.discard();
            return false;
        }
        done += size_t(n);
    }
    if (::close(fd) != 0) {
        why = std::strerror(errno);
        file.discard();
        return false;
    }
    return file.commit(why);
}

std::string sync_address_text(const SyncAddress& a) { return a.host + ":" + std::to_string(a.port); }

SyncLink::SyncLink(SyncAddress address, std::vector<SyncTrack> tracks)
    : address_(std::move(address)), tracks_(std::move(tracks)) {}

SyncLink::~SyncLink() {
    if (fd_ >= 0) ::close(fd_);
}

void SyncLink::drop(const std::string& message) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    state_ = SyncState::idle;
    in_.clear();
    out_.clear();
    warn("sync: " + message + "; press C to connect again");
}

void SyncLink::connect() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    in_.clear();
    out_.clear();
    state_ = SyncState::idle;
    // The editor sends every track's keys again in answer to the tracks asked for.
    for (SyncTrack& t : tracks_) {
        t.keys.clear();
        t.edited = false;
    }
    // Editors listen on IPv4; the name is looked up at once (a local name answers at once).
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string where = sync_address_text(address_);
    if (const int e = getaddrinfo(address_.host.c_str(), std::to_string(address_.port).c_str(), &hints, &found)) {
        drop("cannot find " + where + ": " + gai_strerror(e));
        return;
    }
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int result = fd_ < 0 ? -1 : ::connect(fd_, found->ai_addr, found->ai_addrlen);
    const int error = errno;
    freeaddrinfo(found);
    if (result != 0 && error != EINPROGRESS) {
        drop("no editor at " + where + " (" + std::strerror(error) + ")");
        return;
    }
    state_ = SyncState::connecting;
    out_ = sync_client_greeting;
}

// A connection in progress either completes (the greeting goes out) or fails.
void SyncLink::advance_connect() {
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0) return;
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    if (error != 0) {
        drop("no editor at " + sync_address_text(address_) + " (" + std::strerror(error) + ")");
        return;
    }
    state_ = SyncState::greeting;
}

bool SyncLink::flush() {
    while (!out_.empty()) {
        const ssize_t n = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            drop("the connection to the editor at " + sync_address_text(address_) + " failed (" + std::strerror(errno) +
                 ")");
            return false;
        }
        out_.erase(0, size_t(n));
    }
    return true;
}

void SyncLink::send_row(uint32_t row) {
    if (state_ == SyncState::connected) out_ += encode_set_row(row);
}

SyncEvents SyncLink::poll() {
    SyncEvents events;
    if (state_ == SyncState::connecting) advance_connect();
    if (state_ == SyncState::idle || state_ == SyncState::connecting) return events;
    if (!flush()) return events;
    if (receive(events)) flush();
    return events;
}

// Reads what has arrived and acts on each whole message; false once the link is dropped.
bool SyncLink::receive(SyncEvents& events) {
    const std::string where = sync_address_text(address_);
    char buffer[4096];
    for (size_t total = 0; total < max_read_per_poll;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n == 0) {
            drop("the editor at " + where + " closed the connection");
            return false;
        }
        if (n < 0) {
            drop("the connection to the editor at " + where + " failed (" + std::strerror(errno) + ")");
            return false;
        }
        total += size_t(n);
        in_.append(buffer, size_t(n));
        if (state_ == SyncState::greeting) {
            const std::string greeting = sync_server_greeting;
            const size_t have = std::min(in_.size(), greeting.size());
            if (in_.compare(0, have, greeting, 0, have) != 0) {
                drop("the program at " + where + " is no sync editor (it did not answer the greeting)");
                return false;
            }
            if (have < greeting.size()) continue;
            in_.erase(0, greeting.size());
            state_ = SyncState::connected;
            for (const SyncTrack& t : tracks_) out_ += encode_get_track(sync_track_name(t));
            report(Severity::note, Stream::out,
                   "sync: connected to the editor at " + where + " (" + std::to_string(tracks_.size()) + " tracks)");
        }
        for (;;) {
            SyncMessage m;
            size_t used = 0;
            std::string why;
            const SyncDecode d = decode_sync_message(in_, m, used, why);
            if (d == SyncDecode::need_more) break;
            if (d == SyncDecode::bad || !apply(m, events)) {
                if (d == SyncDecode::message) why = "a key for track " + std::to_string(m.track) + " of " +
                                                    std::to_string(tracks_.size());
                drop("the editor at " + where + " sent " + why + "; disconnected");
                return false;
            }
            in_.erase(0, used);
        }
    }
    return true;
}

// Acts on one message; false for a track the client never asked for.
bool SyncLink::apply(const SyncMessage& m, SyncEvents& events) {
    switch (m.command) {
    case SyncCommand::set_row: events.row = m.row; return true;
    case SyncCommand::pause: events.pause = m.pause; return true;
    case SyncCommand::save_tracks: events.save = true; return true;
    case SyncCommand::get_track: return true;  // never decoded
    case SyncCommand::set_key:
    case SyncCommand::delete_key: break;
    }
    if (m.track >= tracks_.size()) return false;
    SyncTrack& t = tracks_[m.track];
    t.edited = true;
    auto at = std::lower_bound(t.keys.begin(), t.keys.end(), m.row,
                               [](const SyncKey& k, uint32_t row) { return k.row < row; });
    const bool there = at != t.keys.end() && at->row == m.row;
    if (m.command == SyncCommand::delete_key && there) t.keys.erase(at);
    if (m.command == SyncCommand::set_key) {
        // The script refuses key numbers past 1e9, so the saved file would not read.
        const SyncKey key{m.row, std::clamp(m.value, -max_saved_value, max_saved_value), m.mode};
        if (there) *at = key;
        else t.keys.insert(at, key);
    }
    if (std::find(events.changed.begin(), events.changed.end(), size_t(m.track)) == events.changed.end())
        events.changed.push_back(m.track);
    return true;
}
