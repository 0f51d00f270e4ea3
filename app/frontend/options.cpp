// options.cpp — the shared rules of the front ends' command lines.
#include "app/frontend/options.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

enum class Arg { full_screen, window, music, scale, at, keys, sync, rows_per_beat, secret, help, unknown, word };

// "-x": the form of the player's own switches, refused when unknown on every command line.
bool two_character_switch(std::string_view arg) { return arg.size() == 2 && arg[0] == '-'; }

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "--name" alone or "--name=<value>".
bool names_switch(std::string_view arg, std::string_view name) {
    return arg == name || (starts_with(arg, name) && arg.size() > name.size() && arg[name.size()] == '=');
}

Arg kind_of(const CommandLine& program, std::string_view arg) {
    if (arg == "-f") return Arg::full_screen;
    if (arg == "-w") return Arg::window;
    if (arg == "-m") return Arg::music;
    if (names_switch(arg, "--scale")) return Arg::scale;
    if (program.start_time && names_switch(arg, "--at")) return Arg::at;
    if (program.start_time && starts_with(arg, "--keys=")) return Arg::keys;
    if (program.sync && names_switch(arg, "--sync")) return Arg::sync;
    if (program.sync && names_switch(arg, "--rows-per-beat")) return Arg::rows_per_beat;
    if (program.secret_bar && arg == "-wexo") return Arg::secret;
    if (is_help_switch(arg)) return Arg::help;
    if (two_character_switch(arg) || (program.strict && starts_with(arg, "-"))) return Arg::unknown;
    return Arg::word;
}

// Says why on standard error, then where to read more ("-h" gets the whole usage: it is what
// people type for it).
void refuse(const CommandLine& program, const std::string& why, bool whole_usage = false) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::fputs(whole_usage ? program.usage : program.usage_hint, stderr);
}

// The value of the switch standing at argv[i]: the text after its "=", or the next argument,
// onto which i is moved. Nothing when neither is there.
std::optional<std::string_view> value_at(int argc, char** argv, int& i) {
    const std::string_view arg = argv[i];
    const size_t equals = arg.find('=');
    if (equals != std::string_view::npos) return arg.substr(equals + 1);
    if (i + 1 < argc) return std::string_view(argv[++i]);
    return std::nullopt;
}

std::vector<std::string> split_keys(std::string_view list) {
    std::vector<std::string> keys;
    for (size_t start = 0; start <= list.size();) {
        const size_t comma = std::min(list.find(',', start), list.size());
        keys.emplace_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return keys;
}

// "[host][:port]" into options; false when the port is not a number from 1 to 65535.
bool read_sync_address(std::string_view text, Options& options) {
    const size_t colon = text.rfind(':');
    const std::string_view host = text.substr(0, colon);
    if (!host.empty()) options.sync_host = std::string(host);
    if (colon == std::string_view::npos) return true;
    const std::string_view port = text.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const unsigned long n = std::stoul(std::string(port));
    options.sync_port = uint16_t(n);
    return n >= 1 && n <= 65535;
}

// A whole number of rows from 1 to 256.
std::optional<uint32_t> read_rows_per_beat(std::string_view text) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    const unsigned long n = std::stoul(std::string(text));
    if (n < 1 || n > 256) return std::nullopt;
    return uint32_t(n);
}

// The value after switch name read by parse (empty when it does not parse): refused with
// "<name><missing>" when there is none, "<name> <value><bad>" when it does not parse.
template <class Parse>
auto switch_value(const CommandLine& program, int argc, char** argv, int& i, const char* name,
                  const std::string& missing, const std::string& bad, Parse parse) {
    const std::optional<std::string_view> text = value_at(argc, argv, i);
    decltype(parse(std::string_view{})) value{};
    if (!text) refuse(program, name + missing);
    else if (!(value = parse(*text))) refuse(program, name + (" " + std::string(*text)) + bad);
    return value;
}

// Reads one argument (and the value it takes) into options; false after its refusal.
// script_named: a word has named the script already.
bool apply(const CommandLine& program, int argc, char** argv, int& i, Options& options, bool& script_named) {
    const std::string arg = argv[i];
    switch (kind_of(program, arg)) {
    case Arg::full_screen: options.fullscreen = true; return true;
    case Arg::window: options.fullscreen = false; return true;
    case Arg::music: options.music = !options.music; return true;
    case Arg::secret: options.secret_bar = true; return true;
    case Arg::keys: options.keys = split_keys(std::string_view(arg).substr(7)); return true;
    case Arg::scale: {
        const std::optional<ScalePolicy> policy =
            switch_value(program, argc, argv, i, "--scale", " needs a policy: sharp, integer or native",
                         ": the policy is sharp, integer or native", scale_policy_named);
        if (policy) options.scale = *policy;
        return policy.has_value();
    }
    case Arg::at: {
        // Bars and beats are checked for their form here, and resolved once the script is read.
        const std::optional<OptionTime> at =
            switch_value(program, argc, argv, i, "--at", std::string(" needs a time, ") + time_forms,
                         std::string(": the time is ") + time_forms, read_option_time);
        if (at) options.at = at;
        return at.has_value();
    }
    case Arg::sync: {
        options.sync = true;
        const size_t equals = arg.find('=');
        if (equals == std::string::npos || read_sync_address(std::string_view(arg).substr(equals + 1), options)) return true;
        refuse(program, "--sync " + arg.substr(equals + 1) + ": the editor's address is [host][:port], such as localhost:1338 or :1339");
        return false;
    }
    case Arg::rows_per_beat: {
        const std::optional<uint32_t> rows =
            switch_value(program, argc, argv, i, "--rows-per-beat", " needs a number: a whole number of rows from 1 to 256",
                         ": the rows per beat are a whole number from 1 to 256", read_rows_per_beat);
        if (rows) options.rows_per_beat = *rows;
        return rows.has_value();
    }
    case Arg::word:
        if (!program.script_word) return true;  // the player passes over it in silence
        if (script_named) {
            refuse(program, "two scripts: " + options.script + " and " + arg + " (one is played)");
            return false;
        }
        options.script = arg;
        script_named = true;
        return true;
    case Arg::unknown: refuse(program, "unrecognized argument: " + arg, arg == "-h"); return false;
    case Arg::help: break;  // handled by the caller
    }
    return false;
}

}  // namespace

std::optional<ScalePolicy> scale_policy_named(std::string_view name) {
    if (name == "sharp") return ScalePolicy::sharp;
    if (name == "integer") return ScalePolicy::integer;
    if (name == "native") return ScalePolicy::native;
    return std::nullopt;
}

ArgsOutcome parse_options(const CommandLine& program, int argc, char** argv, Options& options) {
    // Read into a copy: a refusal or the usage leaves options as they were, and a program
    // opens nothing before every argument has passed.
    Options parsed = program.defaults;
    bool script_named = false;
    for (int i = 1; i < argc; ++i) {
        if (kind_of(program, argv[i]) == Arg::help) {
            std::fputs(program.usage, stdout);
            return ArgsOutcome::help_shown;
        }
        if (!apply(program, argc, argv, i, parsed, script_named)) return ArgsOutcome::refused;
    }
    options = parsed;
    return ArgsOutcome::run;
}
