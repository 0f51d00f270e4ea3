// transport.cpp — the play/pause/seek/loop state machine of the live front end.
#include "tools/live/transport.h"

#include <algorithm>

namespace {

// Demo time before the end clamp: 64 bits, so long runs never wrap.
int64_t raw_time(const Transport& tr, uint32_t now) {
    if (tr.paused) return tr.base_time;
    return int64_t(tr.base_time) + uint32_t(now - tr.base_ticks);  // clock may wrap: unsigned difference
}

uint32_t clamp_time(const Transport& tr, int64_t t) {
    return uint32_t(std::clamp<int64_t>(t, 0, tr.end));
}

}  // namespace

Transport transport_start(uint32_t now, uint32_t end) {
    Transport tr;
    tr.base_ticks = now;
    tr.end = end;
    return tr;
}

uint32_t transport_time(const Transport& tr, uint32_t now) {
    return clamp_time(tr, raw_time(tr, now));
}

Transport transport_seek(const Transport& tr, uint32_t now, uint32_t target) {
    Transport out = tr;
    out.base_time = clamp_time(tr, target);
    out.base_ticks = now;
    return out;
}

Transport transport_step(const Transport& tr, uint32_t now, int64_t delta) {
    return transport_seek(tr, now, clamp_time(tr, int64_t(transport_time(tr, now)) + delta));
}

Transport transport_toggle_pause(const Transport& tr, uint32_t now) {
    Transport out = transport_seek(tr, now, transport_time(tr, now));
    out.paused = !tr.paused;
    return out;
}

Transport transport_set_loop(const Transport& tr, uint32_t now, uint32_t loop_end) {
    const uint32_t t = transport_time(tr, now);
    if (loop_end <= t) return transport_clear_loop(tr);
    Transport out = tr;
    out.looping = true;
    out.loop_start = t;
    out.loop_end = loop_end;
    return out;
}

Transport transport_clear_loop(const Transport& tr) {
    Transport out = tr;
    out.looping = false;
    return out;
}

Transport transport_set_end(const Transport& tr, uint32_t now, uint32_t end) {
    const uint32_t t = transport_time(tr, now);
    Transport out = tr;
    out.end = end;
    return transport_seek(out, now, t);
}

std::optional<Transport> transport_advance(const Transport& tr, uint32_t now) {
    if (tr.paused) return std::nullopt;
    const int64_t t = raw_time(tr, now);
    if (tr.looping && t >= tr.loop_end && tr.loop_end > tr.loop_start) {
        const uint32_t length = tr.loop_end - tr.loop_start;
        return transport_seek(tr, now, tr.loop_start + uint32_t((t - tr.loop_end) % length));
    }
    if (t >= tr.end) {
        Transport out = transport_seek(tr, now, tr.end);
        out.paused = true;
        return out;
    }
    return std::nullopt;
}

uint32_t previous_start(const std::vector<InstanceSpan>& spans, uint32_t t) {
    uint32_t best = 0;
    for (const InstanceSpan& s : spans)
        if (s.start < t) best = std::max(best, s.start);
    return best;
}

std::optional<uint32_t> next_start(const std::vector<InstanceSpan>& spans, uint32_t t) {
    std::optional<uint32_t> best;
    for (const InstanceSpan& s : spans)
        if (s.start > t && (!best || s.start < *best)) best = s.start;
    return best;
}

std::optional<uint32_t> next_end(const std::vector<InstanceSpan>& spans, uint32_t t) {
    std::optional<uint32_t> best;
    for (const InstanceSpan& s : spans)
        if (s.end > t && (!best || s.end < *best)) best = s.end;
    return best;
}
