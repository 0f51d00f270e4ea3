// demoscript.h — the reader of the demo script: schedules instances, parameter keys, slides
// and flashes from a plain-text file, one command per line.
//
// Single-threaded, run once during start-up after the parts are registered. Errors print an
// "ERROR: " line to standard output and stop reading; warnings print a "WARNING: " line and
// reading goes on. A message that does not name its place is followed by "<file>:<line>:
// <the line>". Times are resolved to demo milliseconds as they are read.
//
// Only regular files are read (a FIFO or a device is refused), a file may hold at most
// max_script_bytes, a line at most max_script_line_bytes, and one reading with all its
// included files at most max_script_total_bytes: a hostile file cannot hang the reader or
// make it grow without bound.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "image/color.h"

constexpr long max_script_bytes = 4L << 20;             // 4 MiB
constexpr size_t max_script_line_bytes = 64u << 10;    // 64 KiB
constexpr uint64_t max_script_total_bytes = 16u << 20;  // 16 MiB

// Reads and executes a script file. False when it cannot be opened ("<path>: <reason>", or
// "<file>:<line>: include <path>: <reason>" for an included file) or a line is rejected
// (after its ERROR line); included files follow the same rule.
bool process_demo_script(const char* path);

// Opens a script for reading: a regular file of at most max_script_bytes. Null otherwise,
// with why set to the reason.
FILE* open_script_file(const char* path, std::string& why);

// The tokens of the next line of file: empty for a blank or "#" comment line. A line longer
// than max_script_line_bytes is cut there; the rest is read as the next line.
std::vector<std::string> read_line(FILE* file);

// Executes one line's tokens; false when the line is rejected.
bool process_cmd(const std::vector<std::string>& tokens);

// A time token in ms: "<number>s" is seconds (rounded to the nearest ms), anything else whole
// ms; relative times have the tframe base added. A seconds token whose number does not parse,
// or is too large to convert, reads as 0 after a warning. A token that is not wholly a number
// (20000x, 1.5 as ms, 1500ms), a negative time or one beyond 32 bits keeps the value it reads
// as, after a warning naming the token.
uint32_t read_time(const std::string& token, bool relative);

// A colour token "r<x>g<y>b<z>": each number * 255 truncated, low 8 bits, into bytes 0, 1, 2
// in that order. A token that does not match the form, or whose numbers are too large to
// convert, is black, after a warning. Text after the third number, or a number outside 0..1
// (which wraps around), gives a warning and the colour read.
Color read_color(const std::string& token);

// The tframe base currently added to relative times.
uint32_t get_time_frame();

// Puts the reader back to its initial state (tframe base 0).
void reset_demo_script();
