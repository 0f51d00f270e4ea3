// cmdline.cpp — the program's switches and its usage text.
#include <cstdio>
#include <cstring>
#include <optional>

#include "app/shell.h"
#include "app/startup.h"

namespace {

constexpr const char* usage =
    "usage: zolm [-f | -w] [-m]\n"
    "Plays the demo from the current folder (its demoscript and data/).\n"
    "  -f      full screen (the default)\n"
    "  -w      in a window (the last of -f and -w wins)\n"
    "  -m      toggles the music (given twice: music again)\n"
    "  --scale sharp|integer|native\n"
    "          how the 640 x 480 picture fills the screen or window, keeping its shape:\n"
    "          sharp (the default) enlarges by whole pixels, then smoothly to fill the height;\n"
    "          integer by whole pixels only, inside black borders; native sets a 640 x 480\n"
    "          video mode in full screen (for a CRT)\n"
    "  --help  prints this and exits\n"
    "Keys: Escape ends the demo after a two-second fade; releasing Space prints the demo time;\n"
    "F11 or Alt+Enter switches between window and full screen. The window can be resized.\n";

constexpr const char* usage_hint = "usage: zolm [-f | -w] [-m]; zolm --help says more\n";

enum class Arg { full_screen, window, music, scale, secret, help, unknown, word };

Arg kind_of(const char* arg) {
    if (std::strcmp(arg, "-f") == 0) return Arg::full_screen;
    if (std::strcmp(arg, "-w") == 0) return Arg::window;
    if (std::strcmp(arg, "-m") == 0) return Arg::music;
    if (std::strcmp(arg, "--scale") == 0 || std::strncmp(arg, "--scale=", 8) == 0) return Arg::scale;
    if (std::strcmp(arg, "-wexo") == 0) return Arg::secret;
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-help") == 0) return Arg::help;
    return arg[0] == '-' ? Arg::unknown : Arg::word;
}

// Prints the refusal of arg on standard error: "-h" is answered with the whole usage, any
// other with where to find it.
void refuse(const char* arg) {
    std::fprintf(stderr, "unrecognized argument: %s\n", arg);
    std::fputs(std::strcmp(arg, "-h") == 0 ? usage : usage_hint, stderr);
}

// The policy of the "--scale" at argv[i] ("--scale=<policy>", or the next argument, onto which
// i is moved). Nothing, after saying why on standard error, when it is missing or unknown.
std::optional<ScalePolicy> scale_at(int argc, char** argv, int& i) {
    const char* name = std::strchr(argv[i], '=');
    if (name) {
        ++name;
    } else if (i + 1 < argc) {
        name = argv[++i];
    } else {
        std::fputs("--scale needs a policy: sharp, integer or native\n", stderr);
        std::fputs(usage_hint, stderr);
        return std::nullopt;
    }
    const std::optional<ScalePolicy> policy = scale_policy_named(name);
    if (!policy) {
        std::fprintf(stderr, "--scale %s: the policy is sharp, integer or native\n", name);
        std::fputs(usage_hint, stderr);
    }
    return policy;
}

}  // namespace

std::optional<ScalePolicy> scale_policy_named(std::string_view name) {
    if (name == "sharp") return ScalePolicy::sharp;
    if (name == "integer") return ScalePolicy::integer;
    if (name == "native") return ScalePolicy::native;
    return std::nullopt;
}

ArgsOutcome parse_args(int argc, char** argv, Options& options) {
    // Every argument is looked at before any is applied, so a refusal or the usage opens no
    // file (the hidden switch reads a picture).
    Options parsed = options;
    for (int i = 1; i < argc; ++i) {
        const Arg kind = kind_of(argv[i]);
        if (kind == Arg::help) {
            std::fputs(usage, stdout);
            return ArgsOutcome::help_shown;
        }
        if (kind == Arg::unknown) {
            refuse(argv[i]);
            return ArgsOutcome::refused;
        }
        if (kind == Arg::scale) {
            const std::optional<ScalePolicy> policy = scale_at(argc, argv, i);
            if (!policy) return ArgsOutcome::refused;
            parsed.scale = *policy;
        }
    }
    for (int i = 1; i < argc; ++i) {
        switch (kind_of(argv[i])) {
            case Arg::full_screen: parsed.fullscreen = true; break;
            case Arg::window: parsed.fullscreen = false; break;
            case Arg::music: parsed.music = !parsed.music; break;
            case Arg::scale: i += std::strchr(argv[i], '=') ? 0 : 1; break;  // taken above
            case Arg::secret: load_secret_progress_bar(); break;  // unreadable: the normal bar is used
            default: break;  // plain words are ignored without a message
        }
    }
    options = parsed;
    return ArgsOutcome::run;
}
