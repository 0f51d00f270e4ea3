// cmdline.cpp — the program's switches.
#include <cstdio>
#include <cstring>

#include "app/shell.h"
#include "app/startup.h"

bool parse_args(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-f") == 0) {
            options.fullscreen = true;
        } else if (std::strcmp(arg, "-w") == 0) {
            options.fullscreen = false;
        } else if (std::strcmp(arg, "-m") == 0) {
            options.music = !options.music;
        } else if (arg[0] == '-' && std::strlen(arg) == 2) {
            std::fprintf(stderr, "unrecognized argument: %s\n", arg);
            return false;
        } else if (std::strcmp(arg, "-wexo") == 0) {
            load_secret_progress_bar();  // unreadable: the normal bar is used
        }
        // Anything else is ignored without a message.
    }
    return true;
}
