// times.cpp — time options: ms and seconds at once, bars and beats under the script's tempo.
#include "app/frontend/times.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

const char* const time_forms =
    "in ms (1500), seconds (1.5s), or, under the script's tempo, bars and beats from 1:1 (17:3, 17:3.5) or beats (12b)";

namespace {

bool all_digits(std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; }

// Digits with at most one point among them, no sign and no exponent: the script reader's beat.
bool unsigned_decimal(std::string_view text) {
    const size_t points = size_t(std::count(text.begin(), text.end(), '.'));
    return points <= 1 && text.size() > points && text.find_first_not_of("0123456789.") == std::string_view::npos;
}

double decimal_value(std::string_view text) { return std::strtod(std::string(text).c_str(), nullptr); }

// "<bar>:<beat>" as the script reader takes it: a whole bar of at most 9 digits, a decimal beat.
std::optional<OptionTime> bar_beat_time(std::string_view text) {
    const size_t colon = text.find(':');
    const std::string_view bar = text.substr(0, colon), beat = text.substr(colon + 1);
    if (bar.empty() || bar.size() > 9 || !all_digits(bar) || !unsigned_decimal(beat)) return std::nullopt;
    OptionTime t{OptionTime::Form::bar_beat, std::string(text)};
    t.bar = std::stoull(std::string(bar));
    t.beat = decimal_value(beat);
    if (t.bar < 1 || !(t.beat >= 1) || !std::isfinite(t.beat)) return std::nullopt;
    return t;
}

std::optional<OptionTime> beats_time(std::string_view text) {
    const std::string_view number = text.substr(0, text.size() - 1);
    if (!unsigned_decimal(number)) return std::nullopt;
    OptionTime t{OptionTime::Form::beats, std::string(text)};
    t.beat = decimal_value(number);
    if (!std::isfinite(t.beat)) return std::nullopt;
    return t;
}

// The ms from bar 1, beat 1 of a bar:beat or beat time under m, as the script reader computes
// them (not yet rounded). Nothing, with why, for a beat past its bar or a time past 32 bits.
std::optional<double> musical_ms(const OptionTime& time, const TempoMark& m, std::string& why) {
    double beats = time.beat;
    if (time.form == OptionTime::Form::bar_beat) {
        if (time.beat >= m.beats_per_bar + 1.0) {
            why = "past the last beat of a bar of " + std::to_string(m.beats_per_bar) + " beats";
            return std::nullopt;
        }
        beats = double(time.bar - 1) * m.beats_per_bar + (time.beat - 1);
    }
    const double ms = beats * beat_length(m);
    if (!(ms <= double(UINT32_MAX))) {
        why = "lies beyond " + std::to_string(UINT32_MAX) + " ms";
        return std::nullopt;
    }
    return ms;
}

}  // namespace

std::optional<uint32_t> parse_time(std::string_view text) {
    const bool seconds = !text.empty() && text.back() == 's';
    if (seconds) text.remove_suffix(1);
    const size_t point = seconds ? text.find('.') : std::string_view::npos;
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() || whole.size() > 10 || !all_digits(whole) || !all_digits(decimals) || decimals.size() > 3 ||
        (point != std::string_view::npos && decimals.empty()))
        return std::nullopt;
    uint64_t ms = std::stoull(std::string(whole)) * (seconds ? 1000 : 1);
    for (size_t d = 0, scale = 100; d < decimals.size(); ++d, scale /= 10) ms += uint64_t(decimals[d] - '0') * scale;
    if (ms > UINT32_MAX) return std::nullopt;
    return uint32_t(ms);
}

std::optional<OptionTime> read_option_time(std::string_view text) {
    if (const std::optional<uint32_t> ms = parse_time(text)) {
        OptionTime t{OptionTime::Form::ms, std::string(text)};
        t.ms = *ms;
        return t;
    }
    if (text.find(':') != std::string_view::npos) return bar_beat_time(text);
    if (text.size() >= 2 && text.back() == 'b') return beats_time(text);
    return std::nullopt;
}

std::optional<uint32_t> resolve_option_time(const OptionTime& time, const std::vector<TempoMark>& tempo,
                                            std::string& why) {
    if (time.form == OptionTime::Form::ms) return time.ms;
    if (tempo.empty()) {
        why = "bars and beats need the script to set a tempo (a bpm line); without one the time is in ms (1500) or "
              "seconds (1.5s)";
        return std::nullopt;
    }
    // In time order; of marks set at the same time only the one set last rules (a stable sort
    // keeps script order), as the status line counts.
    std::vector<TempoMark> ordered = tempo;
    std::stable_sort(ordered.begin(), ordered.end(), [](const TempoMark& a, const TempoMark& b) { return a.from < b.from; });
    for (size_t i = 0; i < ordered.size(); ++i) {
        const TempoMark& m = ordered[i];
        const uint64_t until = i + 1 < ordered.size() ? ordered[i + 1].from : uint64_t(UINT32_MAX) + 1;
        const std::optional<double> ms = m.from < until ? musical_ms(time, m, why) : std::nullopt;
        if (!ms) continue;
        // Rounded before the base is added, as the script reader adds its tframe base.
        const uint64_t at = m.from + uint64_t(std::llround(*ms));
        if (at < until && at <= UINT32_MAX) return uint32_t(at);
        if (at > UINT32_MAX) why = "lies beyond " + std::to_string(UINT32_MAX) + " ms";
    }
    return std::nullopt;
}
