// cmdline.cpp — the program's switches and its usage text.
#include <cstdio>
#include <cstring>

#include "app/shell.h"
#include "app/startup.h"

namespace {

constexpr const char* usage =
    "usage: zolm [-f | -w] [-m]\n"
    "Plays the demo from the current folder (its demoscript and data/).\n"
    "  -f      full screen (the default)\n"
    "  -w      in a window (the last of -f and -w wins)\n"
    "  -m      toggles the music (given twice: music again)\n"
    "  --help  prints this and exits\n"
    "Keys: Escape ends the demo after a two-second fade; releasing Space prints the demo time.\n";

enum class Arg { full_screen, window, music, secret, help, unknown, word };

Arg kind_of(const char* arg) {
    if (std::strcmp(arg, "-f") == 0) return Arg::full_screen;
    if (std::strcmp(arg, "-w") == 0) return Arg::window;
    if (std::strcmp(arg, "-m") == 0) return Arg::music;
    if (std::strcmp(arg, "-wexo") == 0) return Arg::secret;
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-help") == 0) return Arg::help;
    return arg[0] == '-' ? Arg::unknown : Arg::word;
}

// Prints the refusal of arg on standard error: "-h" is answered with the whole usage, any
// other with where to find it.
void refuse(const char* arg) {
    std::fprintf(stderr, "unrecognized argument: %s\n", arg);
    if (std::strcmp(arg, "-h") == 0) {
        std::fputs(usage, stderr);
    } else {
        std::fputs("usage: zolm [-f | -w] [-m]; zolm --help says more\n", stderr);
    }
}

}  // namespace

ArgsOutcome parse_args(int argc, char** argv, Options& options) {
    // Every argument is looked at before any is applied, so a refusal or the usage opens no
    // file (the hidden switch reads a picture).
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
    }
    for (int i = 1; i < argc; ++i) {
        switch (kind_of(argv[i])) {
            case Arg::full_screen: options.fullscreen = true; break;
            case Arg::window: options.fullscreen = false; break;
            case Arg::music: options.music = !options.music; break;
            case Arg::secret: load_secret_progress_bar(); break;  // unreadable: the normal bar is used
            default: break;  // plain words are ignored without a message
        }
    }
    return ArgsOutcome::run;
}
