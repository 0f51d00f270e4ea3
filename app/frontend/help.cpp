// help.cpp — recognising the request for a program's usage.
#include "app/frontend/help.h"

bool is_help_switch(std::string_view arg) { return arg == "--help" || arg == "-help"; }

bool asks_for_help(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (is_help_switch(argv[i])) return true;
    return false;
}
