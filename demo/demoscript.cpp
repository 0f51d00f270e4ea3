// demoscript.cpp — tokenising, command dispatch, time and colour forms of the demo script.
#include "demo/demoscript.h"

#include <sys/stat.h>  // fstat: identifies a script file to catch include cycles

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "demo/demo.h"
#include "demo/overlays.h"

namespace {

uint32_t time_frame = 0;

// Files being read, outermost first, by device and inode, so that a script including itself
// (directly or through others, under any name) is an error instead of endless recursion.
std::vector<std::pair<dev_t, ino_t>> reading;
// Backstop for chains that are not cycles but still absurdly deep.
constexpr size_t max_include_depth = 64;

enum class CharClass { line_end, separator, token };

CharClass classify_char(int c) {
    if (c == '\n' || c == '\r') return CharClass::line_end;
    if (c == ' ' || c == '\t' || c == 255) return CharClass::separator;
    return CharClass::token;
}

// The standard text-to-integer conversion: optional sign, leading digits, rest ignored,
// 0 without digits; the value keeps its low 32 bits.
int32_t to_int(const std::string& token) {
    return int32_t(uint32_t(uint64_t(std::strtol(token.c_str(), nullptr, 10))));
}

// Truncation toward zero kept to its low 32 bits; false when the value cannot be truncated
// to a 64-bit integer (NaN, infinite or enormous).
bool truncate_low32(double v, uint32_t& out) {
    if (!(v > -9.2e18 && v < 9.2e18)) return false;
    out = uint32_t(uint64_t(int64_t(v)));
    return true;
}

bool warn_unknown_part(const std::string& name) {
    std::printf("WARNING: %s: unknown part\n", name.c_str());
    return true;  // the line is accepted and ignored
}

using Args = std::vector<std::string>;  // the tokens after the command name

bool inst_cmd(const Args& a) {
    bool local = false;
    for (size_t i = 3; i < a.size(); ++i) {
        if (i == 3 && a[i] == "local")
            local = true;
        else
            std::printf("WARNING: %s: ignoring unexpected token\n", a[i].c_str());
    }
    const uint32_t start = read_time(a[1], true), end = read_time(a[2], true);
    if (!add_part_inst(a[0], start, end, local)) return warn_unknown_part(a[0]);
    return true;
}

bool param_cmd(const Args& a) {
    const uint32_t time = read_time(a[1], true);
    if (!set_part_param(a[0], time, to_int(a[2]))) return warn_unknown_part(a[0]);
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
    add_slide(a[0], start, end, hold, to_int(a[4]), to_int(a[5]), to_int(a[6]), to_int(a[7]));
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

bool run_script_file(FILE* file) {
    while (!std::feof(file)) {
        // A read error sets no end-of-file mark (a folder opens but cannot be read): without
        // this check the loop would never end. It fails like a file that cannot be opened.
        if (std::ferror(file)) return false;
        if (!process_cmd(read_line(file))) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> read_line(FILE* file) {
    std::vector<std::string> tokens;
    std::string token;
    for (;;) {
        const int c = std::fgetc(file);
        const CharClass cls = c == EOF ? CharClass::line_end : classify_char(c);
        if (cls == CharClass::token) {
            token += char(c);
            continue;
        }
        if (!token.empty()) tokens.push_back(std::move(token));
        token.clear();
        if (cls == CharClass::line_end) break;
    }
    if (!tokens.empty() && tokens[0][0] == '#') tokens.clear();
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
            return false;
        }
        return cmd.run(args);
    }
    std::printf("WARNING: ignoring unknown command %s\n", tokens[0].c_str());
    return true;
}

bool process_demo_script(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    struct stat st {};
    if (fstat(fileno(file), &st) == 0) {
        for (const auto& id : reading) {
            if (id.first == st.st_dev && id.second == st.st_ino) {
                std::printf("ERROR: %s: include cycle\n", path);
                std::fclose(file);
                return false;
            }
        }
    }
    if (reading.size() >= max_include_depth) {
        std::printf("ERROR: %s: includes nested more than %d deep\n", path,
                    int(max_include_depth));
        std::fclose(file);
        return false;
    }
    reading.emplace_back(st.st_dev, st.st_ino);
    const bool ok = run_script_file(file);
    reading.pop_back();
    std::fclose(file);
    return ok;
}

uint32_t read_time(const std::string& token, bool relative) {
    uint32_t ms = 0;
    if (!token.empty() && token.back() == 's') {
        float seconds = 0.0f;
        if (std::sscanf(token.c_str(), "%fs", &seconds) != 1 ||
            !truncate_low32(double(seconds) * 1000.0 + 0.5, ms)) {
            std::printf("WARNING: %s: not a time, read as 0\n", token.c_str());
            ms = 0;
        }
    } else {
        ms = uint32_t(to_int(token));
    }
    return relative ? ms + time_frame : ms;
}

Color read_color(const std::string& token) {
    float v[3] = {0, 0, 0};
    uint32_t bytes[3] = {0, 0, 0};
    bool ok = std::sscanf(token.c_str(), "r%fg%fb%f", &v[0], &v[1], &v[2]) == 3;
    for (int i = 0; ok && i < 3; ++i) ok = truncate_low32(double(v[i] * 255), bytes[i]);
    if (!ok) {
        std::printf("WARNING: %s: not a colour, read as black\n", token.c_str());
        return Color();
    }
    return Color(uint8_t(bytes[0]), uint8_t(bytes[1]), uint8_t(bytes[2]));
}

uint32_t get_time_frame() { return time_frame; }

void reset_demo_script() { time_frame = 0; }
