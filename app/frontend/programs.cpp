// programs.cpp — the command lines of the two windowed programs: their usage texts, defaults
// and the switches each takes beyond the shared ones.
#include "app/frontend/options.h"

namespace {

constexpr const char* player_usage =
    "usage: zolm [-f | -w] [-m] [--scale sharp|integer|native]\n"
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
    "Any other two-character switch is refused; every other argument is ignored.\n"
    "Keys: Escape ends the demo after a two-second fade; releasing Space prints the demo time;\n"
    "F11 or Alt+Enter switches between window and full screen. The window can be resized.\n";

constexpr const char* live_usage =
    "usage: zolm-live [script] [-w | -f] [-m] [--scale sharp|integer|native] [--at <time>]\n"
    "                 [--sync[=[host][:port]]] [--rows-per-beat N]\n"
    "Plays a demo script from the current folder (with its data/) for editing: the script, the\n"
    "files it includes and its pictures are read again whenever they change.\n"
    "  script  the script to play (the default: demoscript)\n"
    "  -w      in a window (the default)\n"
    "  -f      full screen (the last of -f and -w wins)\n"
    "  -m      toggles the music (given twice: music again)\n"
    "  --scale sharp|integer|native\n"
    "          how the 640 x 480 picture fills the screen or window, as for zolm\n"
    "  --at <time>\n"
    "          starts at that demo time instead of 0, as a seek would: in ms (1500), seconds\n"
    "          (1.5s), or, when the script sets a tempo, bars and beats (17:3, 17:3.5) or beats\n"
    "          (12b) as the status line counts them; a time past the end starts at the end\n"
    "  --sync[=[host][:port]]\n"
    "          follows a sync editor listening there (localhost:1338 unless given): its row,\n"
    "          pause and keys, one track per part value named <part>:<value>; its save writes\n"
    "          the keys to sync.dsc beside the script\n"
    "  --rows-per-beat N\n"
    "          the editor's rows in a beat (the default: 8), at the script's first tempo (at\n"
    "          125 BPM when it sets none)\n"
    "  --help  prints this and exits\n"
    "Keys: Space pauses and resumes; Left/Right seek -/+ 1 s (with Shift 10 s); Home goes to 0;\n"
    "PageUp/PageDown to the previous/next instance start; L loops from here to the next instance\n"
    "end (again: no loop); S writes a screenshot; F1 shows or hides the status line; T shows or\n"
    "hides the timeline strip (a click on it seeks there); C connects to the sync editor again;\n"
    "F11 or Alt+Enter switches between window and full screen; Escape quits.\n";

Options live_defaults() {
    Options options;
    options.fullscreen = false;  // an editing tool sits beside the editor
    return options;
}

}  // namespace

const CommandLine player_command_line{player_usage,
                                      "usage: zolm [-f | -w] [-m] [--scale sharp|integer|native]; zolm --help says more\n",
                                      Options{}, false, true, false, false};

const CommandLine live_command_line{live_usage,
                                    "usage: zolm-live [script] [-w | -f] [-m] [--scale sharp|integer|native] [--at <time>]"
                                    " [--sync[=[host][:port]]] [--rows-per-beat N]; zolm-live --help says more\n",
                                    live_defaults(), true, false, true, true, true};
