// demoscript.cpp — tokenising, command dispatch, time and colour forms of the demo script.
//
// A ScriptReader reads one script (with its included files) into a schedule value and hands
// its diagnostics on as they arise; it knows the parts only by the names it is given, never
// the timeline.
#include "demo/demoscript.h"

#include <sys/stat.h>  // fstat: identifies a script file to catch include cycles, and its size

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "demo/overlays.h"
#include "demo/tempo.h"
#include "image/regular_file.h"

namespace {

// The largest number a key may set, either way.
constexpr double max_key_value = 1e9;

// Backstop for include chains that are not cycles but still absurdly deep.
constexpr size_t max_include_depth = 64;

enum class CharClass { line_end, separator, token };

CharClass classify_char(int c) {
    if (c == '\n' || c == '\r') return CharClass::line_end;
    if (c == ' ' || c == '\t' || c == 255) return CharClass::separator;
    return CharClass::token;
}

// text as a message quotes it: control bytes (below 0x20, and 0x7F) as C escapes, so that a
// stray vertical tab or escape in a token can be seen and found.
std::string visible(const std::string& text) {
    std::string shown;
    for (const char ch : text) {
        const auto c = uint8_t(ch);
        if (c >= 0x20 && c != 0x7F) {
            shown += ch;
            continue;
        }
        static const char short_forms[] = "abtnvfr";  // bytes 7 to 13
        if (c >= 7 && c <= 13) {
            shown += '\\';
            shown += short_forms[c - 7];
            continue;
        }
        static const char hex[] = "0123456789abcdef";
        shown += "\\x";
        shown += hex[c >> 4];
        shown += hex[c & 15];
    }
    return shown;
}

// The standard text-to-integer conversion: optional sign, leading digits, rest ignored,
// 0 without digits; the value keeps its low 32 bits.
int32_t to_int(const std::string& token) {
    return int32_t(uint32_t(uint64_t(std::strtol(token.c_str(), nullptr, 10))));
}

// What strtol makes of the whole token, and whether the token is nothing but that number.
struct Parsed {
    long value;
    bool whole;
    bool overflow;
};

Parsed parse_long(const std::string& token) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(token.c_str(), &end, 10);
    return Parsed{v, end != token.c_str() && *end == '\0', errno == ERANGE};
}

// Truncation toward zero kept to its low 32 bits; false when the value cannot be truncated
// to a 64-bit integer (NaN, infinite or enormous).
bool truncate_low32(double v, uint32_t& out) {
    if (!(v > -9.2e18 && v < 9.2e18)) return false;
    out = uint32_t(uint64_t(int64_t(v)));
    return true;
}

// A number of seconds as a person writes it: optional sign, decimal digits with at most one
// point, optional exponent. Hexadecimal, "inf" and "nan" convert too, but are not meant.
struct Decimal {
    bool negative = false;
    std::string digits;  // without the point
    long point = 0;      // how many of digits stand before the point, exponent applied
};

bool scan_digits(const std::string& text, size_t& i, std::string& digits) {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') digits += text[i++];
    return i > from;
}

std::optional<Decimal> plain_decimal(const std::string& text) {
    Decimal d;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
    bool any = scan_digits(text, i, d.digits);
    d.point = long(d.digits.size());
    if (i < text.size() && text[i] == '.') any = scan_digits(text, ++i, d.digits) || any;
    if (!any) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool minus = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::string exponent;
        if (!scan_digits(text, i, exponent)) return std::nullopt;
        const long e = exponent.size() > 6 ? 1000000 : std::stol(exponent);  // beyond any time anyway
        d.point += minus ? -e : e;
    }
    if (i != text.size()) return std::nullopt;
    return d;
}

// A non-negative decimal of seconds as exact ms: the whole ms and the digits of the fraction
// of a ms. False when the whole ms have more than 12 digits (far beyond 32 bits).
bool exact_ms(const Decimal& d, uint64_t& whole, std::string& fraction) {
    const size_t first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        whole = 0;
        fraction.clear();
        return true;
    }
    const std::string digits = d.digits.substr(first);
    const long point = d.point + 3 - long(first);  // digits before the point of the ms
    if (point > 12) return false;
    if (point <= 0) {
        whole = 0;
        // Far below a ms only the leading zeros matter, not how many there are.
        fraction = std::string(size_t(std::min(-point, 4L)), '0') + digits;
        return true;
    }
    std::string head = digits.substr(0, std::min(digits.size(), size_t(point)));
    head.resize(size_t(point), '0');
    whole = std::stoull(head);
    fraction = digits.size() > size_t(point) ? digits.substr(size_t(point)) : "";
    return true;
}

// Whether ms, read from the seconds in single precision, is more than half a ms away from
// the exact time whole.fraction; rounded is the exact time rounded to the nearest ms.
bool lost_precision(int64_t ms, uint64_t whole, const std::string& fraction, uint64_t& rounded) {
    const bool below_half = fraction.empty() || fraction[0] < '5';
    const bool above_half =
        !below_half && (fraction[0] > '5' || fraction.find_first_not_of('0', 1) != std::string::npos);
    rounded = whole + (below_half ? 0 : 1);
    const int64_t diff = ms - int64_t(whole);
    if (diff == 0) return above_half;
    if (diff == 1) return below_half;
    return true;
}

// A non-negative decimal number of seconds as ms in double precision, the point moved three
// places before converting, so that "0.0015s" is 1.5 ms exactly; none for any other token, or
// beyond 32 bits.
std::optional<double> decimal_seconds_ms(const std::string& token) {
    if (token.size() < 2 || token.back() != 's') return std::nullopt;
    const std::optional<Decimal> d = plain_decimal(token.substr(0, token.size() - 1));
    if (!d || d->negative) return std::nullopt;
    const std::string ms_text = "0." + d->digits + "e" + std::to_string(d->point + 3);
    const double ms = std::strtod(ms_text.c_str(), nullptr);
    if (!(ms <= double(UINT32_MAX))) return std::nullopt;
    return ms;
}

// A time written in bars and beats ("17:3", "17:3.5") or in beats ("2b", "0.5b"), as written,
// before a tempo turns it into ms. Today's reader took both forms for ms with a warning, so no
// script that read cleanly means anything else by them.
struct MusicalTime {
    enum class Kind { bar_beat, beats } kind = Kind::beats;
    uint64_t bar = 0;      // bar_beat: from 1
    double beat = 0;       // bar_beat: the beat in the bar, from 1; beats: how many
    bool written = false;  // false: the form is meant but wrongly written ("0:1", "3:x", "-2b")
};

// Digits with at most one point among them, no sign and no exponent.
bool unsigned_decimal(const std::string& text) {
    const size_t digits = size_t(std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }));
    const size_t points = size_t(std::count(text.begin(), text.end(), '.'));
    return digits > 0 && points <= 1 && digits + points == text.size();
}

// A token starting with a digit and holding a colon is meant as bars and beats; a decimal
// number followed by "b" as beats. Other tokens are not musical times.
std::optional<MusicalTime> musical_form(const std::string& token) {
    const size_t colon = token.find(':');
    if (colon != std::string::npos && token[0] >= '0' && token[0] <= '9') {
        MusicalTime m;
        m.kind = MusicalTime::Kind::bar_beat;
        const std::string bar = token.substr(0, colon), beat = token.substr(colon + 1);
        if (bar.size() > 9 || bar.find_first_not_of("0123456789") != std::string::npos || !unsigned_decimal(beat))
            return m;
        m.bar = std::stoull(bar);
        m.beat = std::strtod(beat.c_str(), nullptr);
        m.written = m.bar >= 1 && m.beat >= 1;
        return m;
    }
    if (token.size() < 2 || token.back() != 'b') return std::nullopt;
    const std::string number = token.substr(0, token.size() - 1);
    const std::optional<Decimal> d = plain_decimal(number);
    if (!d) return std::nullopt;
    MusicalTime m;
    m.beat = std::strtod(number.c_str(), nullptr);
    m.written = !d->negative && std::isfinite(m.beat);
    return m;
}

// A length written in bars ("1bar", "2bars", "0.5bars"), as written, before a tempo turns it
// into ms. Bar:beat times count from 1:1, so as lengths they are off by one bar; this form says
// what it means and cannot pass for a position.
struct BarLength {
    double bars = 0;
    bool written = false;  // false: the form is meant but wrongly written ("-1bar", "1.2.3bars")
};

// A token ending in "bar" or "bars" after something that starts like a number is meant as a
// length in bars; other tokens are not.
std::optional<BarLength> bar_length_form(const std::string& token) {
    const auto ends_with = [&](const char* unit) {
        const size_t n = std::strlen(unit);
        return token.size() > n && token.compare(token.size() - n, n, unit) == 0 ? n : size_t(0);
    };
    const size_t unit = ends_with("bars") ? 4 : ends_with("bar");
    if (unit == 0 || std::strchr("0123456789.+-", token[0]) == nullptr) return std::nullopt;
    const std::string number = token.substr(0, token.size() - unit);
    BarLength b;
    b.written = unsigned_decimal(number);
    if (b.written) b.bars = std::strtod(number.c_str(), nullptr);
    return b;
}

bool is_bar_beat(const std::string& token) {
    const std::optional<MusicalTime> m = musical_form(token);
    return m && m->kind == MusicalTime::Kind::bar_beat;
}

// Said after a message about a length written in bars and beats, the form that counts from 1:1.
std::string length_hint(const std::string& token) {
    return is_bar_beat(token) ? " (a length in bars and beats counts from 1:1, so 2:1 is one bar: write 1bar or 2bars "
                                "instead)"
                              : "";
}

// "#rrggbb" (hex digits of either case): the colour as written, red in byte 2 as a pixel
// holds it; none for any other token.
std::optional<Color> hex_colour(const std::string& token) {
    if (token.size() != 7 || token[0] != '#') return std::nullopt;
    static const char digits[] = "0123456789abcdef";
    uint32_t rgb = 0;
    for (size_t i = 1; i < token.size(); ++i) {
        const char c = char(std::tolower(uint8_t(token[i])));
        const char* digit = c == '\0' ? nullptr : std::strchr(digits, c);
        if (digit == nullptr) return std::nullopt;
        rgb = rgb << 4 | uint32_t(digit - digits);
    }
    return Color(rgb);  // 0x00RRGGBB is the pixel layout
}

// A line that cannot stand: thrown from deep in reading its arguments once its error is said,
// and caught where the line is run, so nothing of the line is scheduled.
struct RejectedLine {};

constexpr uint32_t max_flash_count = 4096;  // on one line of repeated flashes

enum class LineEnd { normal, too_long };

// After a carriage return: a line feed belongs to the same line end, so that a file from an
// editor that writes CR LF is numbered as the editor numbers it.
void skip_line_feed(FILE* file, uint64_t& bytes) {
    const int next = std::fgetc(file);
    if (next == '\n')
        ++bytes;
    else if (next != EOF)
        std::ungetc(next, file);
}

// Reads the next line's tokens, at most limit bytes before its line end; bytes counts what
// was consumed.
LineEnd read_tokens(FILE* file, size_t limit, std::vector<std::string>& tokens, uint64_t& bytes) {
    tokens.clear();
    std::string token;
    LineEnd result = LineEnd::normal;
    for (size_t n = 0;; ++n) {
        if (n > limit) {
            result = LineEnd::too_long;
            break;
        }
        const int c = std::fgetc(file);
        if (c != EOF) ++bytes;
        const CharClass cls = c == EOF ? CharClass::line_end : classify_char(c);
        if (cls == CharClass::token) {
            token += char(c);
            continue;
        }
        if (!token.empty()) tokens.push_back(std::move(token));
        token.clear();
        if (cls == CharClass::line_end) {
            if (c == '\r') skip_line_feed(file, bytes);
            break;
        }
    }
    if (!token.empty()) tokens.push_back(std::move(token));
    if (!tokens.empty() && tokens[0][0] == '#') tokens.clear();
    return result;
}

std::string joined(const std::vector<std::string>& tokens) {
    std::string s;
    for (const std::string& t : tokens) s += (s.empty() ? "" : " ") + visible(t);
    return s;
}

// What the bytes of a script file say about how it was saved. Editors may save text as
// UTF-16 (a NUL beside every ASCII byte) or put a UTF-8 byte-order mark first; read as bytes,
// the first would become a page of warnings and the second hides in the first command name.
struct TextForm {
    enum class Kind { text, utf16, nul } kind = Kind::text;
    long mark = 0;          // bytes of a UTF-8 byte-order mark to skip
    uint32_t nul_line = 0;  // the line of the first NUL byte, counted as the reader counts
};

// Whether the first bytes are a UTF-16 byte-order mark, or two characters each with a NUL on
// the same side, as UTF-16 text without a mark begins. One NUL byte alone is only a NUL.
bool looks_utf16(const unsigned char* head, size_t size) {
    if (size < 2) return false;
    if ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)) return true;
    if (size < 4) return false;
    const bool little = head[0] != 0 && head[1] == 0 && head[2] != 0 && head[3] == 0;
    const bool big = head[0] == 0 && head[1] != 0 && head[2] == 0 && head[3] != 0;
    return little || big;
}

// Reads the file once (at most max_script_bytes + 1 bytes) and leaves it where reading starts:
// after a UTF-8 byte-order mark, or at its beginning.
TextForm scan_text(FILE* file) {
    TextForm form;
    unsigned char head[4] = {0, 0, 0, 0};
    unsigned char buffer[1 << 14];
    size_t total = 0;
    uint32_t line = 1;
    int previous = EOF;
    while (total <= size_t(max_script_bytes)) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, file);
        if (got == 0) break;
        for (size_t i = 0; i < got; ++i, ++total) {
            const int c = buffer[i];
            if (total < sizeof head) head[total] = buffer[i];
            if (c == 0 && form.nul_line == 0) form.nul_line = line;
            if (c == '\r' || (c == '\n' && previous != '\r')) ++line;
            previous = c;
        }
    }
    if (looks_utf16(head, total))
        form.kind = TextForm::Kind::utf16;
    else if (form.nul_line != 0)
        form.kind = TextForm::Kind::nul;
    else if (total >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
        form.mark = 3;
    std::clearerr(file);
    std::fseek(file, form.mark, SEEK_SET);
    return form;
}

using Args = std::vector<std::string>;  // the tokens after the command name

// Where one track key was written, for the warnings about keys that change nothing: 12 bytes,
// since a reading may hold over a million keys.
struct KeyPlace {
    uint32_t order;             // lines run before it in the whole reading
    uint32_t file;              // its index in the reader's files
    uint32_t line : 31;         // a file of at most max_script_bytes has fewer lines
    uint32_t mode_written : 1;  // the line names an interpolation
};

// A track's key places, parallel to its keys (in the order appended, in time order once the
// reading ends), and the track as first written ("tunnel.speed").
struct TrackNotes {
    std::string name;
    std::vector<KeyPlace> places;
};

// Puts a track in time order as order_track does, its key places along with it.
void order_with_places(Track& track, std::vector<KeyPlace>& places) {
    const auto earlier = [](const TrackKey& a, const TrackKey& b) { return a.time < b.time; };
    if (std::is_sorted(track.begin(), track.end(), earlier)) return;
    std::vector<std::pair<TrackKey, KeyPlace>> both;
    both.reserve(track.size());
    for (size_t i = 0; i < track.size(); ++i) both.emplace_back(track[i], places[i]);
    std::stable_sort(both.begin(), both.end(), [&](const auto& a, const auto& b) { return earlier(a.first, b.first); });
    for (size_t i = 0; i < both.size(); ++i) std::tie(track[i], places[i]) = both[i];
}

// Spans of track time [from, to), to at most 2^32.
using Span = std::pair<uint64_t, uint64_t>;

// The times at which a part's instances read its tracks, merged and in order: an instance's
// own span, or from 0 for a local one, which reads them in its own time.
std::vector<Span> read_spans(const PartSchedule& ps) {
    std::vector<Span> spans;
    for (size_t j = 0; j < ps.inst_start.size(); ++j) {
        const uint32_t s = ps.inst_start[j], e = ps.inst_end[j];
        if (e > s) spans.emplace_back(ps.inst_local[j] ? 0 : s, ps.inst_local[j] ? e - s : e);
    }
    std::sort(spans.begin(), spans.end());
    std::vector<Span> merged;
    for (const Span& sp : spans) {
        if (!merged.empty() && sp.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, sp.second);
        else
            merged.push_back(sp);
    }
    return merged;
}

// Whether some time in [from, to) lies in the spans.
bool read_within(const std::vector<Span>& spans, uint64_t from, uint64_t to) {
    const auto first = std::upper_bound(spans.begin(), spans.end(), from,
                                        [](uint64_t t, const Span& sp) { return t < sp.second; });
    return from < to && first != spans.end() && first->first < to;
}

// The spans a part's instances read its tracks at, for the warning about keys it never reads:
// the first three instances that run, in script order.
std::string reads_text(const PartSchedule& ps, const std::string& part) {
    if (ps.inst_start.empty()) return part + " has no instance (no inst line names it)";
    std::string text;
    size_t runs = 0;
    for (size_t j = 0; j < ps.inst_start.size(); ++j) {
        const uint32_t s = ps.inst_start[j], e = ps.inst_end[j];
        if (e <= s || ++runs > 3) continue;
        text += runs == 1 ? "" : ", ";
        if (ps.inst_local[j])
            text += "from 0 to " + std::to_string(e - s) + " ms (the local instance from " + std::to_string(s) + " to " +
                    std::to_string(e) + " ms counts its own time from 0)";
        else
            text += "from " + std::to_string(s) + " to " + std::to_string(e) + " ms";
    }
    if (runs == 0) return "no instance of " + part + " ever runs (each ends where it starts or before)";
    if (runs > 3) text += ", and in " + std::to_string(runs - 3) + (runs == 4 ? " more instance" : " more instances");
    return part + " reads its values only " + text;
}

// Reads a script into a schedule; every message becomes a diagnostic, passed on at once.
class ScriptReader {
public:
    ScriptReader(const PartNames& names, const PartValueTables& values, const DiagnosticSink& sink)
        : names_(names), values_(values), sink_(sink) {}

    bool read_script(const char* path);

    Schedule schedule;
    uint64_t errors = 0, warnings = 0;  // passed on so far
    uint32_t time_frame() const { return time_frame_; }

private:
    // A file being read: its name for messages, its identity for the cycle check, and the
    // line being executed.
    struct Source {
        std::string path;
        dev_t dev = 0;
        ino_t ino = 0;
        uint32_t line = 0;
        uint64_t bytes = 0;     // read from this file so far
        bool unplaced = false;  // a message of this line did not name its file and line
        uint32_t file = 0;      // its index in files_
    };

    // Where a scheduled thing was written, for the warnings made once the whole script is read:
    // the file, the line, the token they name and the order of the line in the whole reading.
    struct Origin {
        std::string file;
        uint32_t line = 0;
        std::string token;
        uint64_t order = 0;
    };
    // A track key's origin, kept small (a script may hold half a million keys): the file by its
    // index in files_, the time token by its place in key_tokens_, and the key's time.
    struct KeyOrigin {
        uint32_t order = 0;  // lines run: a reading of at most max_script_total_bytes has fewer than 2^32
        uint32_t file = 0;
        uint32_t line = 0;
        uint32_t time = 0;
        uint32_t token_at = 0;
        uint32_t token_size = 0;
    };
    // The flashes one flash or flashes line scheduled: schedule.flashes[first, first + count).
    struct FlashRun {
        size_t first = 0, count = 0;
        bool repeated = false;
        Origin origin;
    };

    struct Command {
        const char* name;
        const char* label;  // as named in the argument-count error
        size_t args;        // exact count, or the minimum when at_least
        bool at_least;
        bool (ScriptReader::*run)(const Args&);
    };
    static const Command commands[];

    bool read_file(const char* path);
    bool process_cmd(const std::vector<std::string>& tokens);
    uint32_t read_time(const std::string& token, bool relative, bool length = false);
    uint32_t read_length(const std::string& token);
    double bars_ms(const std::string& token, const BarLength& b);
    Color read_color(const std::string& token);

    void say(Severity severity, Prefix prefix, std::string message);
    void say_at(Severity severity, Prefix prefix, const std::string& file, uint32_t line, std::string message);
    void unplaced();
    void warn(const std::string& token, const std::string& what);
    bool warn_unknown_part(const std::string& name);
    int32_t read_int(const std::string& token);
    void check_time_range(const std::string& token, int64_t exact, uint32_t ms);
    bool seconds_time(const std::string& token, uint32_t& ms);
    bool warn_seconds_form(const std::string& token, int64_t exact, uint32_t ms);
    void warn_ends_before(const std::string& token, const char* what, uint32_t start, uint32_t end);
    void warn_unseen_flash(const std::string& centre, const std::string& length, uint32_t time, uint32_t dur);
    void hint_comment(const Args& a, size_t first);
    bool refuse_count(const char* label, const Args& args);
    [[noreturn]] void reject(const std::string& token, const std::string& why);
    double musical_ms(const std::string& token, const MusicalTime& m, bool length);
    double read_step(const std::string& token);
    uint32_t read_count(const std::string& token);
    uint8_t read_strength(const std::string& token);
    Origin origin_of(const std::string& token) const;
    void warn_at(const Origin& origin, const std::string& what);
    void warn_after_end();
    void reject_flashes_beyond_cap(const std::string& token, size_t count);
    void order_tracks();
    void warn_hidden_instances();
    using Notes = std::vector<std::pair<Origin, std::string>>;
    void warn_idle_keys(bool shows);
    void note_mode_on_last_key(const Track& track, const TrackNotes& notes, Notes& out) const;
    void note_keys_never_read(unsigned part, const Track& track, const TrackNotes& notes, Notes& out) const;
    uint32_t ms_time(const std::string& token);
    const unsigned* find_part(const std::string& name) const;

    bool inst_cmd(const Args& a);
    bool param_cmd(const Args& a);
    bool flash_cmd(const Args& a);
    bool tframe_cmd(const Args& a);
    bool include_cmd(const Args& a);
    bool slide_cmd(const Args& a);
    bool bpm_cmd(const Args& a);
    bool flashes_cmd(const Args& a);
    bool key_cmd(const Args& a);
    uint32_t read_value_name(const std::string& token, unsigned part, const std::string& value);
    float read_key_value(const std::string& token);
    Interpolation read_interpolation(const std::string& token);

    bool within_limits(const Source& src, LineEnd end);
    bool run_line(size_t level, const std::vector<std::string>& tokens);
    bool run_script_file(FILE* file);
    void report_unreadable(const char* path, const std::string& why);
    bool refuse_file(const char* path, const std::string& why);
    bool readable_text(const char* path, FILE* file, Source& src);

    const PartNames& names_;
    const PartValueTables& values_;
    const DiagnosticSink& sink_;
    uint32_t time_frame_ = 0;  // the tframe base; kept across included files
    // Files being read, outermost first, by device and inode, so that a script including
    // itself (directly or through others, under any name) is an error instead of endless
    // recursion.
    std::vector<Source> reading_;
    // Bytes read by the outermost call, included files too: repeated includes of big files
    // must not run on for ever either.
    uint64_t total_bytes_ = 0;
    std::optional<TempoMark> tempo_;  // the last bpm line's; kept across included files
    uint64_t lines_run_ = 0;          // lines run in the whole reading, for the order of origins
    // Origins parallel to what the schedule holds: by part and key / instance, by slide, by line.
    std::vector<std::vector<Origin>> inst_origins_, param_origins_;
    std::vector<Origin> slide_origins_;
    std::vector<FlashRun> flash_runs_;
    std::vector<KeyOrigin> key_origins_;  // script order; only keys that may come after the end
    std::string key_tokens_;              // their time tokens, one after the other
    uint32_t end_so_far_ = 0;             // the latest instance end read so far
    std::vector<std::string> files_;      // every file read, in the order reading began
    // Where every track key was written, by part and value index.
    std::map<std::pair<unsigned, uint32_t>, TrackNotes> track_notes_;
    bool time_out_of_range_ = false;      // the time token just read lies outside 32 bits itself
};

// Matched in this order, case-sensitively.
const ScriptReader::Command ScriptReader::commands[] = {
    {"inst", "inst", 3, true, &ScriptReader::inst_cmd},
    {"param", "param", 3, false, &ScriptReader::param_cmd},
    {"flash", "flash", 3, false, &ScriptReader::flash_cmd},
    {"tframe", "tframe", 1, false, &ScriptReader::tframe_cmd},
    {"include", "include c", 1, false, &ScriptReader::include_cmd},
    {"slide", "slide", 8, false, &ScriptReader::slide_cmd},
    {"bpm", "bpm", 1, true, &ScriptReader::bpm_cmd},
    {"flashes", "flashes", 5, true, &ScriptReader::flashes_cmd},
    {"key", "key", 3, true, &ScriptReader::key_cmd},
};

// Script messages are shown on standard output; those made inside a file are about the line
// being executed, whether their console line names it or not.
void ScriptReader::say(Severity severity, Prefix prefix, std::string message) {
    if (reading_.empty())
        say_at(severity, prefix, {}, 0, std::move(message));
    else
        say_at(severity, prefix, reading_.back().path, reading_.back().line, std::move(message));
}

void ScriptReader::say_at(Severity severity, Prefix prefix, const std::string& file, uint32_t line,
                          std::string message) {
    if (severity == Severity::error) ++errors;
    if (severity == Severity::warning) ++warnings;
    report_to(sink_, Diagnostic{severity, Stream::out, file, line, std::move(message), prefix});
}

// The message just said does not name its place: the place line follows the line's messages.
void ScriptReader::unplaced() {
    if (!reading_.empty()) reading_.back().unplaced = true;
}

// "WARNING: <file>:<line>: <token>: <what>".
void ScriptReader::warn(const std::string& token, const std::string& what) {
    say(Severity::warning, Prefix::label_and_place, visible(token) + ": " + what);
}

bool ScriptReader::warn_unknown_part(const std::string& name) {
    say(Severity::warning, Prefix::label, visible(name) + ": unknown part");
    unplaced();
    return true;  // the line is accepted and ignored
}

// A decimal integer as to_int reads it, with a warning when the token is not wholly a
// number or the number does not fit 32 bits.
int32_t ScriptReader::read_int(const std::string& token) {
    const int32_t value = to_int(token);
    const Parsed p = parse_long(token);
    if (!p.whole)
        warn(token, "not a whole number, read as " + std::to_string(value));
    else if (p.overflow || p.value < INT32_MIN || p.value > INT32_MAX)
        warn(token, "does not fit in 32 bits, read as " + std::to_string(value));
    return value;
}

// The range warnings shared by both time forms; exact is the time before it lost bits.
void ScriptReader::check_time_range(const std::string& token, int64_t exact, uint32_t ms) {
    time_out_of_range_ = exact < 0 || exact > int64_t(UINT32_MAX);
    if (exact < 0)
        warn(token, "a negative time, read as " + std::to_string(ms) + " ms");
    else if (exact > int64_t(UINT32_MAX))
        warn(token, "does not fit in 32 bits, read as " + std::to_string(ms) + " ms");
}

// "<number>s": seconds rounded to ms. False (ms untouched) when no number can be converted.
bool ScriptReader::seconds_time(const std::string& token, uint32_t& ms) {
    float seconds = 0.0f;
    int used = 0;
    if (std::sscanf(token.c_str(), "%f%n", &seconds, &used) != 1) return false;
    const double exact = double(seconds) * 1000.0 + 0.5;
    if (!truncate_low32(exact, ms)) return false;
    if (size_t(used) + 1 != token.size())
        warn(token, "not a number of seconds, read as " + std::to_string(ms) + " ms");
    else if (!warn_seconds_form(token, int64_t(exact), ms))
        check_time_range(token, int64_t(exact), ms);
    return true;
}

// Warns about a seconds number that is read, but not as the person meant it: written in a
// form other than decimal, or more exact than single precision keeps (the time read is then
// more than half a ms from the time written, though the time written fits in 32 bits).
bool ScriptReader::warn_seconds_form(const std::string& token, int64_t exact, uint32_t ms) {
    const std::optional<Decimal> d = plain_decimal(token.substr(0, token.size() - 1));
    if (!d) {
        warn(token, "not a decimal number of seconds, read as " + std::to_string(ms) + " ms");
        return true;
    }
    uint64_t whole = 0, rounded = 0;
    std::string fraction;
    if (d->negative || !exact_ms(*d, whole, fraction) || !lost_precision(exact, whole, fraction, rounded) ||
        rounded > UINT32_MAX)
        return false;
    warn(token, "seconds are read to single precision (about 7 digits), read as " + std::to_string(ms) +
                    " ms; write " + std::to_string(rounded) + " (ms) for the exact time");
    return true;
}

// Whole ms by the text-to-integer conversion, with the warnings of a token that is not wholly
// a number or lies outside 0 .. 2^32 - 1.
uint32_t ScriptReader::ms_time(const std::string& token) {
    const uint32_t ms = uint32_t(to_int(token));
    const Parsed p = parse_long(token);
    if (!p.whole)
        warn(token, "not a whole number of ms, read as " + std::to_string(ms) + " ms");
    else
        check_time_range(token, int64_t(p.value), ms);  // beyond long, strtol saturates: still out of range
    return ms;
}

// "<token>: the <what> ends at <end> ms, before its start at <start> ms", when it does.
void ScriptReader::warn_ends_before(const std::string& token, const char* what, uint32_t start, uint32_t end) {
    if (end < start)
        warn(token, std::string("the ") + what + " ends at " + std::to_string(end) + " ms, before its start at " +
                        std::to_string(start) + " ms");
}

// A flash that flash_weight never makes active is kept as written (frames do not change),
// but the person who wrote it is told why it does not show.
void ScriptReader::warn_unseen_flash(const std::string& centre, const std::string& length, uint32_t time,
                                     uint32_t dur) {
    if (flash_ever_shown(time, dur)) return;
    const uint32_t half = dur / 2;
    if (half == 0)
        warn(length, "a flash shorter than 2 ms is never shown" + length_hint(length));
    else if (half > time)
        warn(centre, "the flash is never shown: its centre at " + std::to_string(time) +
                       " ms is less than half its length (" + std::to_string(dur) + " ms) after time 0");
    else
        warn(centre, "the flash is never shown: it would end after " + std::to_string(UINT32_MAX) + " ms");
}

const unsigned* ScriptReader::find_part(const std::string& name) const {
    const auto it = names_.find(name);
    return it == names_.end() ? nullptr : &it->second;
}

// A "#" after a command is a token like any other, though people write it as a comment:
// when one among the arguments from first on made trouble, say so once ("#rrggbb" is a colour).
void ScriptReader::hint_comment(const Args& a, size_t first) {
    for (size_t i = first; i < a.size(); ++i) {
        if (a[i][0] == '#' && !hex_colour(a[i])) {
            say(Severity::note, Prefix::none,
                "a # after a command does not begin a comment: put comments on lines of their own");
            return;
        }
    }
}

bool ScriptReader::inst_cmd(const Args& a) {
    bool local = false;
    for (size_t i = 3; i < a.size(); ++i) {
        if (i == 3 && a[i] == "local") {
            local = true;
        } else {
            say(Severity::warning, Prefix::label, visible(a[i]) + ": ignoring unexpected token");
            unplaced();
        }
    }
    hint_comment(a, 3);
    const uint32_t start = read_time(a[1], true), end = read_time(a[2], true);
    warn_ends_before(a[2], "instance", start, end);
    const unsigned* part = find_part(a[0]);
    if (!part) return warn_unknown_part(a[0]);
    add_instance(schedule, *part, start, end, local);
    end_so_far_ = std::max(end_so_far_, end);
    if (inst_origins_.size() <= *part) inst_origins_.resize(size_t(*part) + 1);
    inst_origins_[*part].push_back(origin_of(a[0]));
    return true;
}

bool ScriptReader::param_cmd(const Args& a) {
    const uint32_t time = read_time(a[1], true);
    const int32_t value = read_int(a[2]);
    const unsigned* part = find_part(a[0]);
    if (!part) return warn_unknown_part(a[0]);
    add_param_key(schedule, *part, time, value);
    if (param_origins_.size() <= *part) param_origins_.resize(size_t(*part) + 1);
    param_origins_[*part].push_back(origin_of(a[1]));
    return true;
}

bool ScriptReader::flash_cmd(const Args& a) {
    const Color colour = read_color(a[0]);
    const uint32_t time = read_time(a[1], true);
    const uint32_t dur = read_length(a[2]);
    reject_flashes_beyond_cap(a[1], 1);
    warn_unseen_flash(a[1], a[2], time, dur);
    flash_runs_.push_back(FlashRun{schedule.flashes.size(), 1, false, origin_of(a[1])});
    schedule.flashes.push_back(Flash{time, dur, colour});
    return true;
}

bool ScriptReader::tframe_cmd(const Args& a) {
    time_frame_ = read_time(a[0], false);
    return true;
}

bool ScriptReader::include_cmd(const Args& a) { return read_file(a[0].c_str()); }

bool ScriptReader::slide_cmd(const Args& a) {
    const uint32_t start = read_time(a[1], true), end = read_time(a[2], true);
    warn_ends_before(a[2], "slide", start, end);
    const uint32_t hold = read_length(a[3]);
    if (hold == 0 && is_bar_beat(a[3])) warn(a[3], "the slide holds for no time" + length_hint(a[3]));
    const int32_t x0 = read_int(a[4]), y0 = read_int(a[5]), x1 = read_int(a[6]), y1 = read_int(a[7]);
    Slide slide{a[0], Image{}, start, end, hold, x0, y0, x1, y1, ScriptLine{}};
    // Its picture is read later, away from the script: the failure names this line.
    if (!reading_.empty())
        slide.origin = ScriptLine{reading_.back().path, reading_.back().line, "slide " + joined(a)};
    schedule.slides.push_back(std::move(slide));
    slide_origins_.push_back(origin_of(a[1]));
    return true;
}

// The tempo for bar:beat and beat times from here on, counted from the tframe base: bar 1
// begins there. The beats per bar are an optional second word because a metre is set with
// its tempo, and 4 is what nearly every piece uses.
bool ScriptReader::bpm_cmd(const Args& a) {
    if (a.size() > 2) return refuse_count("bpm", a);
    const std::optional<Decimal> d = plain_decimal(a[0]);
    const double bpm = d && !d->negative ? std::strtod(a[0].c_str(), nullptr) : 0.0;
    if (!(bpm > 0 && bpm <= 1000)) reject(a[0], "not a tempo: beats per minute, above 0 and at most 1000");
    uint32_t per_bar = 4;
    if (a.size() == 2) {
        const Parsed p = parse_long(a[1]);
        if (!p.whole || p.value < 1 || p.value > 64)
            reject(a[1], "not a number of beats per bar: a whole number from 1 to 64");
        per_bar = uint32_t(p.value);
    }
    tempo_ = TempoMark{time_frame_, bpm, per_bar};
    schedule.tempo.push_back(*tempo_);
    return true;
}

// "flashes <colour> <first centre> <every> <count> <length> [<strength>]": count flashes like
// flash lines, every (ms, seconds or beats) apart. Centres are placed from the exact step, so
// steps of a fraction of a ms do not drift.
bool ScriptReader::flashes_cmd(const Args& a) {
    if (a.size() > 6) return refuse_count("flashes", a);
    const Color colour = read_color(a[0]);
    const uint32_t first = read_time(a[1], true);
    const double every = read_step(a[2]);
    const uint32_t count = read_count(a[3]);
    const uint32_t dur = read_length(a[4]);
    const uint8_t strength = a.size() == 6 ? read_strength(a[5]) : uint8_t(255);
    if (count > 1 && !(every >= 1)) reject(a[2], "flashes need a step of at least 1 ms" + length_hint(a[2]));
    if (double(first) + (count - 1) * every > double(UINT32_MAX))
        reject(a[2], "the last flash would lie beyond " + std::to_string(UINT32_MAX) + " ms");
    reject_flashes_beyond_cap(a[3], count);
    const uint32_t last = first + uint32_t(std::llround((count - 1) * every));
    warn_unseen_flash(a[1], a[4], first, dur);
    if (last != first && flash_ever_shown(first, dur)) warn_unseen_flash(a[1], a[4], last, dur);
    flash_runs_.push_back(FlashRun{schedule.flashes.size(), count, true, origin_of(a[1])});
    for (uint32_t i = 0; i < count; ++i)
        schedule.flashes.push_back(Flash{first + uint32_t(std::llround(i * every)), dur, colour, strength});
    return true;
}

// Every flash costs every frame it is active, and flash lines are as cheap to write as repeated
// ones: one bound for both in one reading.
void ScriptReader::reject_flashes_beyond_cap(const std::string& token, size_t count) {
    if (schedule.flashes.size() + count > max_script_flashes)
        reject(token, "more than " + std::to_string(max_script_flashes) +
                          " flashes in one reading (flash lines and repeated flashes together)");
}

// "key <part>.<value> <time> <value> [step|linear|smooth|ramp]": a key on the track of one of
// the part's values. Linear when no interpolation is written: a track is there to move.
bool ScriptReader::key_cmd(const Args& a) {
    if (a.size() > 4) return refuse_count("key", a);
    const size_t dot = a[0].find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == a[0].size())
        reject(a[0], "not a track: write <part>.<value>, such as tunnel.speed");
    const std::string part_name = a[0].substr(0, dot), value_name = a[0].substr(dot + 1);
    const uint32_t time = read_time(a[1], true);
    const float value = read_key_value(a[2]);
    const Interpolation mode = a.size() == 4 ? read_interpolation(a[3]) : Interpolation::linear;
    const unsigned* part = find_part(part_name);
    if (!part) return warn_unknown_part(part_name);
    const uint32_t index = read_value_name(a[0], *part, value_name);
    // Appended here and put in time order once the reading ends (order_tracks): inserting
    // each key in place costs the whole track when keys are written in falling time order.
    part_schedule(schedule, *part).tracks[index].push_back(TrackKey{time, value, mode});
    const Source& src = reading_.back();
    TrackNotes& notes = track_notes_[{*part, index}];
    if (notes.name.empty()) notes.name = a[0];
    notes.places.push_back(KeyPlace{uint32_t(lines_run_), src.file, src.line, a.size() == 4});
    // Instance ends only grow: a key at or before one already read never comes after the end.
    if (time > end_so_far_) {
        key_origins_.push_back(KeyOrigin{uint32_t(lines_run_), src.file, src.line, time, uint32_t(key_tokens_.size()),
                                         uint32_t(a[1].size())});
        key_tokens_ += a[1];
    }
    return true;
}

// The index of value in the part's table; refuses the line, naming the part's values, when
// the part has no such value.
uint32_t ScriptReader::read_value_name(const std::string& token, unsigned part, const std::string& value) {
    const PartValueTable none;
    const PartValueTable& table = part < values_.size() ? values_[part] : none;
    std::string known;
    for (size_t i = 0; i < table.size(); ++i) {
        if (value == table[i].name) return uint32_t(i);
        known += (i == 0 ? "" : ", ") + std::string(table[i].name);
    }
    const std::string part_name = visible(token.substr(0, token.find('.')));
    if (table.empty()) reject(token, "unknown value: " + part_name + " has no values");
    reject(token, "unknown value: the values of " + part_name + " are " + known);
}

float ScriptReader::read_key_value(const std::string& token) {
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    const bool whole = !token.empty() && end == token.c_str() + token.size() && !std::isspace(uint8_t(token[0]));
    // Bounded so that a stretch between two keys stays finite and a part converting a value
    // to whole pixels stays in range.
    if (!whole || !(std::fabs(v) <= max_key_value) || token.find_first_of("xXnN") != std::string::npos)
        reject(token, "not a value: a decimal number from -1e9 to 1e9, such as 0.5, -2 or 1e3");
    return float(v);
}

Interpolation ScriptReader::read_interpolation(const std::string& token) {
    if (const std::optional<Interpolation> m = interpolation_named(token)) return *m;
    reject(token, "not an interpolation: step, linear, smooth or ramp");
}

// "<label> command does not take <n> arguments", for a line of the wrong length.
bool ScriptReader::refuse_count(const char* label, const Args& args) {
    say(Severity::error, Prefix::label,
        std::string(label) + " command does not take " + std::to_string(int(args.size())) + " arguments");
    hint_comment(args, 0);
    unplaced();
    return false;
}

// "ERROR: <file>:<line>: <token>: <why>", and the line is rejected.
void ScriptReader::reject(const std::string& token, const std::string& why) {
    say(Severity::error, Prefix::label_and_place, visible(token) + ": " + why);
    throw RejectedLine{};
}

// The ms from bar 1, beat 1 (or from 0 beats) of a musical time under the tempo in force.
double ScriptReader::musical_ms(const std::string& token, const MusicalTime& m, bool length) {
    const bool bars = m.kind == MusicalTime::Kind::bar_beat;
    if (!m.written && bars && length)
        reject(token, "not a length in bars and beats: both count from 1, so 2:1 is one bar; write 1bar or 2bars "
                      "instead");
    if (!m.written)
        reject(token, bars ? "not a time in bars and beats: both count from 1 (1:1 is the start, 17:3.5 is "
                             "halfway through beat 3 of bar 17)"
                           : "not a number of beats (such as 2b or 0.5b)");
    if (!tempo_) reject(token, "a time in bars and beats needs a tempo: put a bpm line before it");
    double beats = m.beat;
    if (bars) {
        if (m.beat >= tempo_->beats_per_bar + 1.0)
            reject(token, "past the last beat of a bar of " + std::to_string(tempo_->beats_per_bar) + " beats");
        beats = double(m.bar - 1) * tempo_->beats_per_bar + (m.beat - 1);
    }
    const double ms = beats * beat_length(*tempo_);
    if (!(ms <= double(UINT32_MAX))) reject(token, "lies beyond " + std::to_string(UINT32_MAX) + " ms");
    return ms;
}

// A step between repeated things: bars, a musical time or decimal seconds exactly, otherwise a
// length as read_time.
double ScriptReader::read_step(const std::string& token) {
    if (const std::optional<BarLength> b = bar_length_form(token)) return bars_ms(token, *b);
    if (const std::optional<MusicalTime> m = musical_form(token)) return musical_ms(token, *m, true);
    if (const std::optional<double> ms = decimal_seconds_ms(token)) return *ms;
    return double(read_time(token, false, true));
}

uint32_t ScriptReader::read_count(const std::string& token) {
    const Parsed p = parse_long(token);
    if (!p.whole || p.value < 1 || p.value > long(max_flash_count))
        reject(token, "not a count of flashes: a whole number from 1 to " + std::to_string(max_flash_count));
    return uint32_t(p.value);
}

// 0 to 1 when written with a point, a whole 0 to 255 otherwise: 0..255 is what the mixes use,
// 0..1 what people say.
uint8_t ScriptReader::read_strength(const std::string& token) {
    const std::optional<Decimal> d = plain_decimal(token);
    const bool fraction = token.find('.') != std::string::npos;
    const double v = d && !d->negative ? std::strtod(token.c_str(), nullptr) : -1.0;
    const bool fits = fraction ? v >= 0 && v <= 1 : v >= 0 && v <= 255 && v == std::floor(v);
    if (!fits)
        reject(token, "not a strength: 0 to 1 written with a point (0.5, 1.0), or a whole number from 0 to 255");
    if (!fraction && v == 1) warn(token, "a strength of 1 (of 255) is barely visible; write 1.0 for full strength");
    return uint8_t(fraction ? std::lround(v * 255) : long(v));
}

ScriptReader::Origin ScriptReader::origin_of(const std::string& token) const {
    if (reading_.empty()) return Origin{{}, 0, token, lines_run_};
    return Origin{reading_.back().path, reading_.back().line, token, lines_run_};
}

void ScriptReader::warn_at(const Origin& o, const std::string& what) {
    say_at(Severity::warning, Prefix::label_and_place, o.file, o.line, visible(o.token) + ": " + what);
}

// Keys, slides and flashes that come when the demo is over (at the end of its last instance)
// are kept, but never seen: a tframe carried too far, a wrong bar number. In script order.
void ScriptReader::warn_after_end() {
    const uint32_t end = scheduled_end(schedule);
    const std::string over = "when the demo is over (it ends at " + std::to_string(end) + " ms)";
    std::vector<std::pair<Origin, std::string>> late;
    for (size_t p = 0; p < param_origins_.size(); ++p)
        for (size_t k = 0; k < param_origins_[p].size(); ++k)
            if (const uint32_t t = schedule.parts[p].param_time[k]; t > end)
                late.emplace_back(param_origins_[p][k], "the parameter key at " + std::to_string(t) + " ms comes " + over);
    for (const KeyOrigin& k : key_origins_)
        if (k.time > end)
            late.emplace_back(Origin{files_[k.file], k.line, key_tokens_.substr(k.token_at, k.token_size), k.order},
                              "the key at " + std::to_string(k.time) + " ms comes " + over);
    for (size_t i = 0; i < slide_origins_.size(); ++i)
        if (const uint32_t t = schedule.slides[i].start; t >= end)
            late.emplace_back(slide_origins_[i], "the slide begins at " + std::to_string(t) + " ms, " + over);
    for (const FlashRun& run : flash_runs_) {
        size_t count = 0;
        uint32_t first_late = 0;
        for (size_t i = run.first; i < run.first + run.count; ++i) {
            const Flash& f = schedule.flashes[i];
            const uint32_t begin = f.time - f.dur / 2;
            if (!flash_ever_shown(f.time, f.dur) || begin < end) continue;
            if (count++ == 0) first_late = begin;
        }
        if (count == 0) continue;
        late.emplace_back(run.origin, run.repeated ? std::to_string(count) + " of the " + std::to_string(run.count) +
                                                         " flashes begin " + over + ", the first of them at " +
                                                         std::to_string(first_late) + " ms"
                                                   : "the flash begins at " + std::to_string(first_late) + " ms, " + over);
    }
    std::stable_sort(late.begin(), late.end(), [](const auto& a, const auto& b) { return a.first.order < b.first.order; });
    for (const auto& [origin, what] : late) warn_at(origin, what);
}

void ScriptReader::order_tracks() {
    for (auto& [at, notes] : track_notes_) order_with_places(schedule.parts[at.first].tracks[at.second], notes.places);
}

// Keys that change nothing, named once the whole script is read, since a later line may give
// them a meaning: a mode on a track's last key, and keys no instance ever reads (keys after the
// demo's end have their own warning; without any instance there is nothing to read them). One
// warning per track, in script order.
void ScriptReader::warn_idle_keys(bool shows) {
    Notes idle;
    for (const auto& [at, notes] : track_notes_) {
        const Track& track = schedule.parts[at.first].tracks.at(at.second);
        note_mode_on_last_key(track, notes, idle);
        if (shows) note_keys_never_read(at.first, track, notes, idle);
    }
    std::stable_sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) { return a.first.order < b.first.order; });
    for (const auto& [origin, what] : idle) warn_at(origin, what);
}

// A mode shapes the way from its key to the next one, so on the last key (the latest, and of
// equal times the one written last) it does nothing; the sync tools authors know work so too.
void ScriptReader::note_mode_on_last_key(const Track& track, const TrackNotes& notes, Notes& out) const {
    const KeyPlace& last = notes.places.back();
    if (!last.mode_written) return;
    const uint32_t time = track.back().time;
    const auto same = std::find_if(track.begin(), track.end(), [&](const TrackKey& k) { return k.time == time; });
    std::string what = "a mode on the last key of " + notes.name + " does nothing (it shapes the way from its key to the next one)";
    if (same != track.begin())
        what += ": write it on the key at " + std::to_string((same - 1)->time) + " ms, which starts the way to this one";
    out.emplace_back(Origin{files_[last.file], last.line, interpolation_name(track.back().mode), last.order}, what);
}

// Keys of one time act on the track's value from the previous key's time (when that key's mode
// moves towards them) up to the next key's time, or for ever after the last; when none of the
// part's instances reads the track then, they never change what it draws. Overwritten keys of
// a time that does act are not named.
void ScriptReader::note_keys_never_read(unsigned part, const Track& track, const TrackNotes& notes, Notes& out) const {
    const PartSchedule& ps = schedule.parts[part];
    const std::vector<Span> spans = read_spans(ps);
    const uint32_t end = scheduled_end(schedule);
    size_t idle = 0, first = 0;  // first: the idle key written first
    for (size_t g = 0, h = 0; g < track.size(); g = h) {
        while (h < track.size() && track[h].time == track[g].time) ++h;
        const bool moves_in = g > 0 && track[g - 1].mode != Interpolation::step;
        const uint64_t from = moves_in ? uint64_t(track[g - 1].time) + 1 : track[g].time;
        const uint64_t to = h < track.size() ? track[h].time : uint64_t(UINT32_MAX) + 1;
        if (track[g].time > end || read_within(spans, from, to)) continue;
        for (size_t k = g; k < h; ++k)
            if (idle++ == 0 || notes.places[k].order < notes.places[first].order) first = k;
    }
    if (idle == 0) return;
    const std::string name = notes.name.substr(0, notes.name.find('.'));
    const std::string at = std::to_string(track[first].time) + " ms";
    const std::string what = (idle == 1 ? "the key at " + at + " never changes"
                                        : std::to_string(idle) + " keys, the first written here (at " + at +
                                              "), never change") +
                             " what " + name + " draws: " + reads_text(ps, name);
    const KeyPlace& p = notes.places[first];
    out.emplace_back(Origin{files_[p.file], p.line, notes.name, p.order}, what);
}

// The composition draws at most two instances at a time, the first two in part order and
// then script order; any other active one is cut without a word. Each such instance is named
// once, at the first moment it is not drawn, in time order.
void ScriptReader::warn_hidden_instances() {
    using Key = std::pair<size_t, size_t>;  // part, instance: the composition's order
    struct Event {
        uint32_t time;
        bool starts;
        Key key;
    };
    std::vector<Event> events;
    for (size_t p = 0; p < inst_origins_.size(); ++p) {
        const PartSchedule& ps = schedule.parts[p];
        for (size_t j = 0; j < ps.inst_start.size(); ++j) {
            if (ps.inst_end[j] <= ps.inst_start[j]) continue;  // never active
            events.push_back(Event{ps.inst_start[j], true, {p, j}});
            events.push_back(Event{ps.inst_end[j], false, {p, j}});
        }
    }
    // Ends first: an instance ending where another starts never overlaps it.
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return std::tie(a.time, a.starts, a.key) < std::tie(b.time, b.starts, b.key);
    });
    std::set<Key> active, unnamed;  // unnamed: active and not yet warned about
    for (size_t i = 0; i < events.size();) {
        const uint32_t t = events[i].time;
        for (; i < events.size() && events[i].time == t; ++i) {
            if (events[i].starts) {
                active.insert(events[i].key);
                unnamed.insert(events[i].key);
            } else {
                active.erase(events[i].key);
                unnamed.erase(events[i].key);
            }
        }
        if (active.size() <= 2) continue;
        const Key first = *active.begin(), second = *std::next(active.begin());
        const std::string drawn = inst_origins_[first.first][first.second].token + " and " +
                                  inst_origins_[second.first][second.second].token;
        for (auto it = unnamed.upper_bound(second); it != unnamed.end(); it = unnamed.erase(it))
            warn_at(inst_origins_[it->first][it->second],
                    "the instance is not drawn from " + std::to_string(t) + " ms: " + drawn +
                        " are drawn there (at most two instances at once)");
    }
}

// Stops reading with an error naming the place, when a limit is passed.
bool ScriptReader::within_limits(const Source& src, LineEnd end) {
    std::string passed;
    if (end == LineEnd::too_long)
        passed = "line longer than " + std::to_string(max_script_line_bytes) + " bytes";
    else if (src.bytes > uint64_t(max_script_bytes))
        passed = "file larger than " + std::to_string(max_script_bytes) + " bytes";
    else if (total_bytes_ > max_script_total_bytes)
        passed = "the script and its included files hold more than " + std::to_string(max_script_total_bytes) +
                 " bytes";
    else
        return true;
    say_at(Severity::error, Prefix::label_and_place, src.path, src.line, std::move(passed));
    return false;
}

// Executes one line, then names its place if one of its messages did not. By index: an
// include adds to reading_, which may move its elements.
bool ScriptReader::run_line(size_t level, const std::vector<std::string>& tokens) {
    reading_[level].unplaced = false;
    const bool ok = process_cmd(tokens);
    const Source& src = reading_[level];
    if (src.unplaced) say_at(Severity::note, Prefix::place, src.path, src.line, joined(tokens));
    return ok;
}

bool ScriptReader::run_script_file(FILE* file) {
    const size_t level = reading_.size() - 1;
    std::vector<std::string> tokens;
    while (!std::feof(file)) {
        Source& src = reading_[level];
        ++src.line;
        const uint64_t before = src.bytes;
        const LineEnd end = read_tokens(file, max_script_line_bytes, tokens, src.bytes);
        total_bytes_ += src.bytes - before;
        // A read error sets no end-of-file mark: without this check the loop would never end.
        if (std::ferror(file)) {
            say_at(Severity::error, Prefix::place, src.path, src.line, std::strerror(errno));
            return false;
        }
        if (!within_limits(src, end) || !run_line(level, tokens)) return false;
    }
    return true;
}

// Names a script that cannot be read: "<path>: <why>", or for an included file
// "<file>:<line>: include <path>: <why>".
void ScriptReader::report_unreadable(const char* path, const std::string& why) {
    if (reading_.empty())
        say_at(Severity::error, Prefix::place, path, 0, why);
    else
        say(Severity::error, Prefix::place, "include " + visible(path) + ": " + why);
}

// Refuses a file with "ERROR: <path>: <why>", followed by the include line when included.
bool ScriptReader::refuse_file(const char* path, const std::string& why) {
    if (reading_.empty()) {
        say_at(Severity::error, Prefix::label_and_place, path, 0, why);
    } else {
        say(Severity::error, Prefix::label, visible(path) + ": " + why);
        unplaced();
    }
    return false;
}

// Whether the file is text the reader can read (UTF-8 or ASCII), positioned after a UTF-8
// byte-order mark if it has one; otherwise one error for the whole file.
bool ScriptReader::readable_text(const char* path, FILE* file, Source& src) {
    const TextForm form = scan_text(file);
    if (form.kind == TextForm::Kind::utf16)
        return refuse_file(path, "saved as UTF-16; save it as UTF-8 or plain ASCII");
    if (form.kind == TextForm::Kind::nul) {
        say_at(Severity::error, Prefix::label_and_place, src.path, form.nul_line,
               "holds a NUL byte; save it as UTF-8 or plain ASCII text");
        return false;
    }
    src.bytes = uint64_t(form.mark);
    total_bytes_ += uint64_t(form.mark);
    return true;
}

// Reads the script with its included files, then warns when the whole of it shows nothing.
bool ScriptReader::read_script(const char* path) {
    const bool ok = read_file(path);
    order_tracks();  // what was read before a rejected line too
    if (!ok) return false;
    const bool shows = std::any_of(schedule.parts.begin(), schedule.parts.end(),
                                   [](const PartSchedule& p) { return !p.inst_start.empty(); });
    if (!shows) {
        say_at(Severity::warning, Prefix::label_and_place, path, 0,
               "no instance is scheduled (no inst line naming a part), so the demo ends at once");
        warn_idle_keys(false);
        return true;
    }
    warn_after_end();
    warn_hidden_instances();
    warn_idle_keys(true);
    return true;
}

bool ScriptReader::read_file(const char* path) {
    if (reading_.empty()) total_bytes_ = 0;
    std::string why;
    FILE* file = open_script_file(path, why);
    if (!file) {
        report_unreadable(path, why);
        return false;
    }
    struct stat st {};
    if (fstat(fileno(file), &st) == 0) {
        for (const Source& src : reading_) {
            if (src.dev == st.st_dev && src.ino == st.st_ino) {
                say(Severity::error, Prefix::label, visible(path) + ": include cycle");
                unplaced();
                std::fclose(file);
                return false;
            }
        }
    }
    if (reading_.size() >= max_include_depth) {
        say(Severity::error, Prefix::label,
            visible(path) + ": includes nested more than " + std::to_string(max_include_depth) + " deep");
        unplaced();
        std::fclose(file);
        return false;
    }
    Source src;
    src.path = path;
    src.dev = st.st_dev;
    src.ino = st.st_ino;
    src.file = uint32_t(files_.size());
    if (!readable_text(path, file, src)) {
        std::fclose(file);
        return false;
    }
    files_.push_back(src.path);
    reading_.push_back(std::move(src));
    const bool ok = run_script_file(file);
    reading_.pop_back();
    std::fclose(file);
    return ok;
}

bool ScriptReader::process_cmd(const std::vector<std::string>& tokens) {
    if (tokens.empty()) return true;
    for (const Command& cmd : commands) {
        if (tokens[0] != cmd.name) continue;
        const Args args(tokens.begin() + 1, tokens.end());
        const bool count_ok = cmd.at_least ? args.size() >= cmd.args : args.size() == cmd.args;
        if (!count_ok) {
            if (cmd.run != &ScriptReader::include_cmd || args.size() <= 1) return refuse_count(cmd.label, args);
            say(Severity::error, Prefix::label,
                std::string(cmd.label) + " command does not take " + std::to_string(int(args.size())) + " arguments");
            say(Severity::note, Prefix::none, "a file name cannot contain blanks or tabs: rename the file");
            hint_comment(args, 0);
            unplaced();
            return false;
        }
        ++lines_run_;
        try {
            return (this->*cmd.run)(args);
        } catch (const RejectedLine&) {
            return false;
        }
    }
    say(Severity::warning, Prefix::label, "ignoring unknown command " + visible(tokens[0]));
    unplaced();
    return true;
}

uint32_t ScriptReader::read_time(const std::string& token, bool relative, bool length) {
    uint32_t ms = 0;
    time_out_of_range_ = false;
    if (bar_length_form(token)) reject(token, "a length in bars where a time goes: write the time in bars and beats (such as 5:1)");
    if (const std::optional<MusicalTime> m = musical_form(token)) {
        ms = uint32_t(std::llround(musical_ms(token, *m, length)));
    } else if (!token.empty() && token.back() == 's') {
        if (!seconds_time(token, ms)) {
            say(Severity::warning, Prefix::label, visible(token) + ": not a time, read as 0");
            unplaced();
            ms = 0;
        }
    } else {
        ms = ms_time(token);
    }
    if (!relative) return ms;
    const uint32_t at = ms + time_frame_;
    // A time that lies within 32 bits itself but not with the base: a tframe carried too far.
    // (A negative time with a base is how one writes "just before the base": no surprise there.)
    if (at < ms && !time_out_of_range_)
        warn(token, "with the tframe base of " + std::to_string(time_frame_) + " ms added, the time passes " +
                        std::to_string(UINT32_MAX) + " ms and wraps around, read as " + std::to_string(at) + " ms");
    return at;
}

// A length (never relative): in bars, or in any form a time takes.
uint32_t ScriptReader::read_length(const std::string& token) {
    if (const std::optional<BarLength> b = bar_length_form(token)) return uint32_t(std::llround(bars_ms(token, *b)));
    return read_time(token, false, true);
}

double ScriptReader::bars_ms(const std::string& token, const BarLength& b) {
    if (!b.written) reject(token, "not a length in bars (such as 1bar, 2bars or 0.5bar)");
    if (!tempo_) reject(token, "a length in bars needs a tempo: put a bpm line before it");
    const double ms = b.bars * tempo_->beats_per_bar * beat_length(*tempo_);
    if (!(ms <= double(UINT32_MAX))) reject(token, "lies beyond " + std::to_string(UINT32_MAX) + " ms");
    return ms;
}

// "#rrggbb" as written, or the older "r<x>g<y>b<z>", whose numbers fill bytes 0, 1 and 2 in
// the order written (so the number after "r" drives blue). Either way a malformed token is
// black after a warning.
Color ScriptReader::read_color(const std::string& token) {
    if (!token.empty() && token[0] == '#') {
        if (const std::optional<Color> c = hex_colour(token)) return *c;
        say(Severity::warning, Prefix::label, visible(token) + ": not a colour, read as black");
        unplaced();
        return Color();
    }
    float v[3] = {0, 0, 0};
    uint32_t bytes[3] = {0, 0, 0};
    int used = 0;
    bool ok = std::sscanf(token.c_str(), "r%fg%fb%f%n", &v[0], &v[1], &v[2], &used) == 3;
    for (int i = 0; ok && i < 3; ++i) ok = truncate_low32(double(v[i] * 255), bytes[i]);
    if (!ok) {
        say(Severity::warning, Prefix::label, visible(token) + ": not a colour, read as black");
        unplaced();
        return Color();
    }
    if (size_t(used) != token.size())
        warn(token, "text after the colour is ignored");
    else if (!(v[0] >= 0 && v[0] <= 1 && v[1] >= 0 && v[1] <= 1 && v[2] >= 0 && v[2] <= 1))
        warn(token, "a colour value outside 0 to 1 wraps around");
    return Color(uint8_t(bytes[0]), uint8_t(bytes[1]), uint8_t(bytes[2]));
}

}  // namespace

ScriptReading read_demo_script(const std::string& path, const PartNames& names, const DiagnosticSink& sink,
                               const PartValueTables& values) {
    ScriptReader reader(names, values, sink);
    ScriptReading reading;
    reading.ok = reader.read_script(path.c_str());
    reading.schedule = std::move(reader.schedule);
    reading.errors = reader.errors;
    reading.warnings = reader.warnings;
    reading.time_frame = reader.time_frame();
    return reading;
}

FILE* open_script_file(const char* path, std::string& why) {
    FILE* file = open_regular_file(path, why);
    if (!file) return nullptr;
    struct stat st {};
    if (fstat(fileno(file), &st) == 0 && st.st_size > max_script_bytes) {
        why = "file larger than " + std::to_string(max_script_bytes) + " bytes";
        std::fclose(file);
        return nullptr;
    }
    return file;
}

std::vector<std::string> read_line(FILE* file) {
    std::vector<std::string> tokens;
    uint64_t bytes = 0;
    read_tokens(file, max_script_line_bytes, tokens, bytes);
    return tokens;
}

Diagnostic script_rejected(const std::string& path) {
    return Diagnostic{Severity::error, Stream::out, path, 0, "bad demoscript", Prefix::label};
}
