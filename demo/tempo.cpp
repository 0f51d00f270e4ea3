// tempo.cpp — tempo marks: the one in force, bar:beat positions, bar starts.
#include "demo/tempo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::optional<TempoMark> tempo_at(const std::vector<TempoMark>& marks, uint32_t t) {
    std::optional<TempoMark> found;
    for (const TempoMark& m : marks)
        if (m.from <= t && (!found || m.from >= found->from)) found = m;
    return found;
}

BarBeat bar_beat(const TempoMark& m, uint32_t t) {
    const double beats = double(t - std::min(t, m.from)) / beat_length(m);
    const double bars = std::floor(beats / m.beats_per_bar);
    return BarBeat{uint64_t(bars) + 1, beats - bars * m.beats_per_bar + 1};
}

std::string bar_beat_text(const BarBeat& p) {
    const uint64_t hundredths = uint64_t(std::floor(p.beat * 100 + 1e-6));  // a hair for 2.9999...
    char text[48];
    std::snprintf(text, sizeof text, "%llu:%llu.%02llu", static_cast<unsigned long long>(p.bar),
                  static_cast<unsigned long long>(hundredths / 100), static_cast<unsigned long long>(hundredths % 100));
    return text;
}

std::vector<uint32_t> bar_starts(const std::vector<TempoMark>& marks, uint32_t from, uint32_t to, size_t limit) {
    // In time order; of equal starts only the one set last rules (a stable sort keeps script order).
    std::vector<TempoMark> ordered = marks;
    std::stable_sort(ordered.begin(), ordered.end(), [](const TempoMark& a, const TempoMark& b) { return a.from < b.from; });
    std::vector<uint32_t> starts;
    for (size_t i = 0; i < ordered.size() && starts.size() < limit; ++i) {
        const TempoMark& m = ordered[i];
        const uint64_t until = i + 1 < ordered.size() ? ordered[i + 1].from : uint64_t(UINT32_MAX) + 1;
        const double bar = beat_length(m) * m.beats_per_bar;
        const double first = std::max(0.0, std::ceil((double(from) - m.from) / bar));
        for (double k = first; starts.size() < limit; ++k) {
            const double at = std::round(m.from + k * bar);
            if (at >= double(until) || at >= double(to)) break;
            starts.push_back(uint32_t(at));
        }
    }
    return starts;
}
