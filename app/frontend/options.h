// options.h — the command line of the windowed front ends: one reader for the switches the
// player (zolm) and the live preview (zolm-live) share; their times are in times.h.
// The two differ only in what they do with an argument that is none of their switches.
//
// SDL-free and stateless apart from what it prints: refusals and their usage line go to
// standard error, a usage asked for with "--help" to standard output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/frontend/help.h"
#include "app/frontend/times.h"  // OptionTime: the times the front ends take
#include "app/scaler.h"          // ScalePolicy

// What a windowed front end was asked for. Each program reads only the fields it takes.
struct Options {
    bool fullscreen = true;                  // "-f" / "-w": the last one wins
    bool music = true;                       // "-m" toggles
    ScalePolicy scale = ScalePolicy::sharp;  // "--scale sharp|integer|native"
    bool secret_bar = false;                 // the player's hidden "-wexo": the progress bar from data/secret.ppm
    std::string script = "demoscript";       // zolm-live: the one word that is not a switch
    std::optional<OptionTime> at;            // zolm-live "--at <time>": start there instead of at 0
    std::vector<std::string> keys;           // zolm-live's hidden "--keys=a,b,...": keys pushed one a frame (tests)
    bool sync = false;                       // zolm-live "--sync[=[host][:port]]": follow a sync editor
    std::string sync_host = "localhost";
    uint16_t sync_port = 1338;
    uint32_t rows_per_beat = 8;  // zolm-live "--rows-per-beat N": the sync editor's rows in a beat
};

// One program's command line: its texts, its defaults and the switches it takes beyond the
// shared ones.
struct CommandLine {
    const char* usage;       // the whole usage: on "--help", and after the refusal of "-h"
    const char* usage_hint;  // the line after any other refusal
    Options defaults;
    bool script_word;   // a word names the script (zolm-live); otherwise words are ignored (zolm)
    bool secret_bar;    // takes "-wexo"
    bool start_time;    // takes "--at <time>" and the hidden "--keys="
    // Refuses every unknown argument that starts with "-" (zolm-live). Otherwise only an
    // unknown two-character switch is refused and every other argument is ignored (zolm).
    bool strict;
    bool sync = false;  // takes "--sync[=[host][:port]]" and "--rows-per-beat N" (zolm-live)
};

// The two windowed programs.
extern const CommandLine player_command_line;  // zolm: full screen by default, ignores what is no switch
extern const CommandLine live_command_line;    // zolm-live: a window by default, a word names the script

enum class ArgsOutcome {
    run,         // options set: start
    help_shown,  // "--help" or "-help": the usage is on standard output; exit with status 0
    refused,     // the reason and a usage line are on standard error; exit with status 1
};

// Reads the arguments after the program name, from the program's defaults, with the rules
// both programs share:
// - "-f", "-w" and "-m" as above; "--scale" and "--at" take the next argument as their value
//   (even one starting with "-"), or the text after "=" ("--scale=integer");
// - "--sync" takes its value only after "=" (a following word is the script);
// - "--help" or "-help" prints the usage on standard output;
// - any other two-character switch ("-x") is refused with "unrecognized argument: <arg>" and
//   the usage line ("-h" with the whole usage); so is any other argument starting with "-" on
//   a strict command line (joined switches such as "-wm", "--x"), which the player ignores
//   like a word; a missing or unknown value is refused with the forms it takes;
// - the first argument that shows the usage or is refused ends the reading, and options is
//   set only when every argument passed.
ArgsOutcome parse_options(const CommandLine& program, int argc, char** argv, Options& options);

// The policy "--scale" names: "sharp", "integer" or "native"; nothing for any other word.
std::optional<ScalePolicy> scale_policy_named(std::string_view name);
