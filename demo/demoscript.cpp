// demoscript.cpp — tokenising, command dispatch, time and colour forms of the demo script.
#include "demo/demoscript.h"

#include <sys/stat.h>  // fstat: identifies a script file to catch include cycles, and its size

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "demo/demo.h"
#include "demo/overlays.h"
#include "image/regular_file.h"

namespace {

uint32_t time_frame = 0;

// A file being read: its name for messages, its identity for the cycle check, and the line
// being executed.
struct Source {
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    uint32_t line = 0;
    uint64_t bytes = 0;      // read from this file so far
    bool unplaced = false;   // a message of this line did not name its file and line
};

// Files being read, outermost first, by device and inode, so that a script including itself
// (directly or through others, under any name) is an error instead of endless recursion.
std::vector<Source> reading;
// Bytes read by the current outermost call, included files too: repeated includes of big
// files must not run on for ever either.
uint64_t total_bytes = 0;
// Backstop for chains that are not cycles but still absurdly deep.
constexpr size_t max_include_depth = 64;

enum class CharClass { line_end, separator, token };

CharClass classify_char(int c) {
    if (c == '\n' || c == '\r') return CharClass::line_end;
    if (c == ' ' || c == '\t' || c == 255) return CharClass::separator;
    return CharClass::token;
}

// "<file>:<line>" of the line being executed; empty outside a script.
std::string place() {
    if (reading.empty()) return {};
    return reading.back().path + ":" + std::to_string(reading.back().line);
}

// The message just printed does not say where: the place line follows the line's messages.
void unplaced() {
    if (!reading.empty()) reading.back().unplaced = true;
}

// "WARNING: <file>:<line>: <token>: <what>" (without the place outside a script).
void warn(const std::string& token, const std::string& what) {
    const std::string where = place();
    std::printf("WARNING: %s%s%s: %s\n", where.c_str(), where.empty() ? "" : ": ", token.c_str(), what.c_str());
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

// A decimal integer as to_int reads it, with a warning when the token is not wholly a
// number or the number does not fit 32 bits.
int32_t read_int(const std::string& token) {
    const int32_t value = to_int(token);
    const Parsed p = parse_long(token);
    if (!p.whole)
        warn(token, "not a whole number, read as " + std::to_string(value));
    else if (p.overflow || p.value < INT32_MIN || p.value > INT32_MAX)
        warn(token, "does not fit in 32 bits, read as " + std::to_string(value));
    return value;
}

// Truncation toward zero kept to its low 32 bits; false when the value cannot be truncated
// to a 64-bit integer (NaN, infinite or enormous).
bool truncate_low32(double v, uint32_t& out) {
    if (!(v > -9.2e18 && v < 9.2e18)) return false;
    out = uint32_t(uint64_t(int64_t(v)));
    return true;
}

// The range warnings shared by both time forms; exact is the time before it lost bits.
void check_time_range(const std::string& token, int64_t exact, uint32_t ms) {
    if (exact < 0)
        warn(token, "a negative time, read as " + std::to_string(ms) + " ms");
    else if (exact > int64_t(UINT32_MAX))
        warn(token, "does not fit in 32 bits, read as " + std::to_string(ms) + " ms");
}

// "<number>s": seconds rounded to ms. False (ms untouched) when no number can be converted.
bool seconds_time(const std::string& token, uint32_t& ms) {
    float seconds = 0.0f;
    int used = 0;
    if (std::sscanf(token.c_str(), "%f%n", &seconds, &used) != 1) return false;
    const double exact = double(seconds) * 1000.0 + 0.5;
    if (!truncate_low32(exact, ms)) return false;
    if (size_t(used) + 1 != token.size())
        warn(token, "not a number of seconds, read as " + std::to_string(ms) + " ms");
    else
        check_time_range(token, int64_t(exact), ms);
    return true;
}

// Whole ms by the text-to-integer conversion, with the warnings of a token that is not wholly
// a number or lies outside 0 .. 2^32 - 1.
uint32_t ms_time(const std::string& token) {
    const uint32_t ms = uint32_t(to_int(token));
    const Parsed p = parse_long(token);
    if (!p.whole)
        warn(token, "not a whole number of ms, read as " + std::to_string(ms) + " ms");
    else
        check_time_range(token, int64_t(p.value), ms);  // beyond long, strtol saturates: still out of range
    return ms;
}

bool warn_unknown_part(const std::string& name) {
    std::printf("WARNING: %s: unknown part\n", name.c_str());
    unplaced();
    return true;  // the line is accepted and ignored
}

using Args = std::vector<std::string>;  // the tokens after the command name

bool inst_cmd(const Args& a) {
    bool local = false;
    for (size_t i = 3; i < a.size(); ++i) {
        if (i == 3 && a[i] == "local") {
            local = true;
        } else {
            std::printf("WARNING: %s: ignoring unexpected token\n", a[i].c_str());
            unplaced();
        }
    }
    const uint32_t start = read_time(a[1], true), end = read_time(a[2], true);
    if (end < start)
        warn(a[2], "the instance ends at " + std::to_string(end) + " ms, before its start at " +
                       std::to_string(start) + " ms");
    if (!add_part_inst(a[0], start, end, local)) return warn_unknown_part(a[0]);
    return true;
}

bool param_cmd(const Args& a) {
    const uint32_t time = read_time(a[1], true);
    if (!set_part_param(a[0], time, read_int(a[2]))) return warn_unknown_part(a[0]);
    return true;
}

bool flash_cmd(const Args& a) {
    const Color colour = read_color(a[0]);
    const uint32_t time = read_time(a[1], true);
    const uint32_t dur = read_time(a[2], false);
    add_flash(time, dur, colour);
    return true;
}

bool tframe_cmd(const Args& a) {
    time_frame = read_time(a[0], false);
    return true;
}

bool include_cmd(const Args& a) { return process_demo_script(a[0].c_str()); }

bool slide_cmd(const Args& a) {
    const uint32_t start = read_time(a[1], true), end = read_time(a[2], true);
    const uint32_t hold = read_time(a[3], false);
    const int32_t x0 = read_int(a[4]), y0 = read_int(a[5]), x1 = read_int(a[6]), y1 = read_int(a[7]);
    add_slide(a[0], start, end, hold, x0, y0, x1, y1);
    return true;
}

struct Command {
    const char* name;
    const char* label;  // as named in the argument-count error
    size_t args;        // exact count, or the minimum when at_least
    bool at_least;
    bool (*run)(const Args&);
};

// Matched in this order, case-sensitively.
constexpr Command commands[] = {
    {"inst", "inst", 3, true, inst_cmd},
    {"param", "param", 3, false, param_cmd},
    {"flash", "flash", 3, false, flash_cmd},
    {"tframe", "tframe", 1, false, tframe_cmd},
    {"include", "include c", 1, false, include_cmd},
    {"slide", "slide", 8, false, slide_cmd},
};

enum class LineEnd { normal, too_long };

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
        if (cls == CharClass::line_end) break;
    }
    if (!token.empty()) tokens.push_back(std::move(token));
    if (!tokens.empty() && tokens[0][0] == '#') tokens.clear();
    return result;
}

std::string joined(const std::vector<std::string>& tokens) {
    std::string s;
    for (const std::string& t : tokens) s += (s.empty() ? "" : " ") + t;
    return s;
}

// Stops reading with an error naming the place, when a limit is passed.
bool within_limits(const Source& src, LineEnd end) {
    if (end == LineEnd::too_long) {
        std::printf("ERROR: %s:%u: line longer than %zu bytes\n", src.path.c_str(), unsigned(src.line),
                    max_script_line_bytes);
        return false;
    }
    if (src.bytes > uint64_t(max_script_bytes)) {
        std::printf("ERROR: %s:%u: file larger than %ld bytes\n", src.path.c_str(), unsigned(src.line),
                    max_script_bytes);
        return false;
    }
    if (total_bytes > max_script_total_bytes) {
        std::printf("ERROR: %s:%u: the script and its included files hold more than %" PRIu64 " bytes\n",
                    src.path.c_str(), unsigned(src.line), max_script_total_bytes);
        return false;
    }
    return true;
}

// Executes one line, then names its place if one of its messages did not. By index: an
// include adds to reading, which may move its elements.
bool run_line(size_t level, const std::vector<std::string>& tokens) {
    reading[level].unplaced = false;
    const bool ok = process_cmd(tokens);
    const Source& src = reading[level];
    if (src.unplaced) std::printf("%s:%u: %s\n", src.path.c_str(), unsigned(src.line), joined(tokens).c_str());
    return ok;
}

bool run_script_file(FILE* file) {
    const size_t level = reading.size() - 1;
    std::vector<std::string> tokens;
    while (!std::feof(file)) {
        Source& src = reading[level];
        ++src.line;
        const uint64_t before = src.bytes;
        const LineEnd end = read_tokens(file, max_script_line_bytes, tokens, src.bytes);
        total_bytes += src.bytes - before;
        // A read error sets no end-of-file mark: without this check the loop would never end.
        if (std::ferror(file)) {
            std::printf("%s:%u: %s\n", src.path.c_str(), unsigned(src.line), std::strerror(errno));
            return false;
        }
        if (!within_limits(src, end) || !run_line(level, tokens)) return false;
    }
    return true;
}

// Names a script that cannot be read: "<path>: <why>", or for an included file
// "<file>:<line>: include <path>: <why>".
void report_unreadable(const char* path, const std::string& why) {
    if (reading.empty())
        std::printf("%s: %s\n", path, why.c_str());
    else
        std::printf("%s: include %s: %s\n", place().c_str(), path, why.c_str());
}

}  // namespace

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

bool process_cmd(const std::vector<std::string>& tokens) {
    if (tokens.empty()) return true;
    for (const Command& cmd : commands) {
        if (tokens[0] != cmd.name) continue;
        const Args args(tokens.begin() + 1, tokens.end());
        const bool count_ok = cmd.at_least ? args.size() >= cmd.args : args.size() == cmd.args;
        if (!count_ok) {
            std::printf("ERROR: %s command does not take %d arguments\n", cmd.label,
                        int(args.size()));
            unplaced();
            return false;
        }
        return cmd.run(args);
    }
    std::printf("WARNING: ignoring unknown command %s\n", tokens[0].c_str());
    unplaced();
    return true;
}

bool process_demo_script(const char* path) {
    if (reading.empty()) total_bytes = 0;
    std::string why;
    FILE* file = open_script_file(path, why);
    if (!file) {
        report_unreadable(path, why);
        return false;
    }
    struct stat st {};
    if (fstat(fileno(file), &st) == 0) {
        for (const Source& src : reading) {
            if (src.dev == st.st_dev && src.ino == st.st_ino) {
                std::printf("ERROR: %s: include cycle\n", path);
                unplaced();
                std::fclose(file);
                return false;
            }
        }
    }
    if (reading.size() >= max_include_depth) {
        std::printf("ERROR: %s: includes nested more than %d deep\n", path,
                    int(max_include_depth));
        unplaced();
        std::fclose(file);
        return false;
    }
    Source src;
    src.path = path;
    src.dev = st.st_dev;
    src.ino = st.st_ino;
    reading.push_back(std::move(src));
    const bool ok = run_script_file(file);
    reading.pop_back();
    std::fclose(file);
    return ok;
}

uint32_t read_time(const std::string& token, bool relative) {
    uint32_t ms = 0;
    if (!token.empty() && token.back() == 's') {
        if (!seconds_time(token, ms)) {
            std::printf("WARNING: %s: not a time, read as 0\n", token.c_str());
            unplaced();
            ms = 0;
        }
    } else {
        ms = ms_time(token);
    }
    return relative ? ms + time_frame : ms;
}

Color read_color(const std::string& token) {
    float v[3] = {0, 0, 0};
    uint32_t bytes[3] = {0, 0, 0};
    int used = 0;
    bool ok = std::sscanf(token.c_str(), "r%fg%fb%f%n", &v[0], &v[1], &v[2], &used) == 3;
    for (int i = 0; ok && i < 3; ++i) ok = truncate_low32(double(v[i] * 255), bytes[i]);
    if (!ok) {
        std::printf("WARNING: %s: not a colour, read as black\n", token.c_str());
        unplaced();
        return Color();
    }
    if (size_t(used) != token.size())
        warn(token, "text after the colour is ignored");
    else if (!(v[0] >= 0 && v[0] <= 1 && v[1] >= 0 && v[1] <= 1 && v[2] >= 0 && v[2] <= 1))
        warn(token, "a colour value outside 0 to 1 wraps around");
    return Color(uint8_t(bytes[0]), uint8_t(bytes[1]), uint8_t(bytes[2]));
}

uint32_t get_time_frame() { return time_frame; }

void reset_demo_script() { time_frame = 0; }
