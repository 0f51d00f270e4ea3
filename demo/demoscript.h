// demoscript.h — the reader of the demo script: schedules instances, parameter keys, slides
// and flashes from a plain-text file, one command per line.
//
// Single-threaded, run once during start-up after the parts are registered. Errors print an
// "ERROR: " line to standard output and stop reading; warnings print a "WARNING: " line and
// reading goes on. Times are resolved to demo milliseconds as they are read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "image/color.h"

// Reads and executes a script file. False when it cannot be opened (no message) or a line
// is rejected (after its ERROR line); included files follow the same rule.
bool process_demo_script(const char* path);

// The tokens of the next line of file: empty for a blank or "#" comment line.
std::vector<std::string> read_line(FILE* file);

// Executes one line's tokens; false when the line is rejected.
bool process_cmd(const std::vector<std::string>& tokens);

// A time token in ms: "<number>s" is seconds (rounded to the nearest ms), anything else whole
// ms; relative times have the tframe base added. A seconds token whose number does not parse,
// or is too large to convert, reads as 0 after a warning.
uint32_t read_time(const std::string& token, bool relative);

// A colour token "r<x>g<y>b<z>": each number * 255 truncated, low 8 bits, into bytes 0, 1, 2
// in that order. A token that does not match the form, or whose numbers are too large to
// convert, is black, after a warning.
Color read_color(const std::string& token);

// The tframe base currently added to relative times.
uint32_t get_time_frame();

// Puts the reader back to its initial state (tframe base 0).
void reset_demo_script();
