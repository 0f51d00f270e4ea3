// demoscript.h — the reader of the demo script: schedules instances, parameter keys, slides
// and flashes from a plain-text file, one command per line.
//
// read_demo_script reads a script into a new schedule value (demo/schedule.h) and hands each
// message to the sink it is given as the message arises (diag/diagnostics.h), keeping none: a
// script of many bad lines costs no memory for its messages. It changes nothing else and knows
// the parts only by the names it is given. Start-up appends the schedule to the one in force
// and gives its console as the sink, which prints the messages on standard output. Errors
// ("ERROR: ...") stop the reading; warnings ("WARNING: ...") do not. A message that does not name its place
// is followed by "<file>:<line>: <the line>". Tokens quoted in messages show their control
// bytes (below 0x20, and 0x7F) as C escapes ("\v", "\x1b"). Times are resolved to demo milliseconds as they
// are read (the token forms are below read_demo_script).
//
// Scripts are UTF-8 or ASCII text: a UTF-8 byte-order mark at the start of a file is skipped,
// and a file saved as UTF-16 or holding a NUL byte is refused with one error (UTF-16 without a
// mark is told by its first two characters, each beside a NUL). A carriage return, a line feed
// and the pair of them each end one line; a blank, a tab and the byte 255 separate tokens.
//
// Only regular files are read (a FIFO or a device is refused), a file may hold at most
// max_script_bytes, a line at most max_script_line_bytes, and one reading with all its
// included files at most max_script_total_bytes and max_script_flashes flashes: a hostile file
// cannot hang the reader, make it grow without bound or make every frame slow. Track keys cost
// O(n log n) to read in whatever time order they are written. Single-threaded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "demo/part_values.h"
#include "demo/schedule.h"
#include "diag/diagnostics.h"

constexpr long max_script_bytes = 4L << 20;             // 4 MiB
constexpr size_t max_script_line_bytes = 64u << 10;    // 64 KiB
constexpr uint64_t max_script_total_bytes = 16u << 20;  // 16 MiB
constexpr size_t max_script_flashes = 65536;           // flash lines and repeated flashes together

// What reading a script gave: the schedule up to the first rejected line, the tframe base in
// force at the end, how many errors and warnings went to the sink, and whether every line was
// accepted.
struct ScriptReading {
    Schedule schedule;
    uint32_t time_frame = 0;
    uint64_t errors = 0;
    uint64_t warnings = 0;
    bool ok = false;
};

// Reads a script file (tframe base 0 at its start) with part names looked up in names; every
// message goes to sink in the order it arises (an empty sink drops them). Not ok when it
// cannot be opened ("<path>: <reason>", or "<file>:<line>: include <path>: <reason>"
// for an included file), is not text (its ERROR line) or a line is rejected (after its ERROR
// line); included files follow the same rule. A reading that is ok but schedules no instance,
// included files counted, ends with a warning: the demo would end at once.
// Track keys ("key <part>.<value> ...") name a value of the part's table in values (by part
// index); without tables every such line is refused as naming an unknown value.
ScriptReading read_demo_script(const std::string& path, const PartNames& names, const DiagnosticSink& sink,
                               const PartValueTables& values = {});
//
// A time token is in ms: "<number>s" is seconds (read in single precision, rounded to the
// nearest ms), anything else whole ms; relative times have the tframe base added, and a sum
// past 2^32 - 1 keeps its low 32 bits after a warning naming the token. A seconds
// token whose number does not parse, or is too large to convert, reads as 0 after a warning. A
// token that is not wholly a number (20000x, 1.5 as ms, 1500ms), seconds not written in
// decimal (0x10s), seconds read more than half a ms from the time written (86400.001s), a
// negative time or one beyond 32 bits keeps the value it reads as, after a warning naming the
// token. A length (a flash's, a slide's hold, a step of repeated flashes) may also be
// "<n>bar" or "<n>bars": n bars of the tempo in force; such a token where a time goes is an error.
// A colour token "#rrggbb" (hex, either case) is that colour: red in byte 2, as in a pixel.
// A colour token "r<x>g<y>b<z>": each number * 255 truncated, low 8 bits, into bytes 0, 1, 2
// in that order (so the number after "r" drives blue). A token that matches neither form, or
// whose numbers are too large to convert, is black, after a warning. Text after the third
// number, or a number outside 0..1 (which wraps around), gives a warning and the colour read.
// Once the whole script is read, track keys that change nothing are named, one warning per
// track: a mode on a track's last key, and keys no instance of their part ever reads.

// The error that follows a script that was not read whole ("ERROR: bad demoscript", on
// standard output), about path: the front ends then refuse to start or keep the schedule in
// force.
Diagnostic script_rejected(const std::string& path);

// Opens a script for reading: a regular file of at most max_script_bytes. Null otherwise,
// with why set to the reason.
FILE* open_script_file(const char* path, std::string& why);

// The tokens of the next line of file: empty for a blank or "#" comment line. A line longer
// than max_script_line_bytes is cut there; the rest is read as the next line.
std::vector<std::string> read_line(FILE* file);
