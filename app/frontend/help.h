// help.h — the switch every program answers with its usage: "--help" (or "-help"), printed on
// standard output with exit status 0. Stateless.
#pragma once

#include <string_view>

// Whether arg asks for the usage.
bool is_help_switch(std::string_view arg);
// Whether any of the arguments after the program name (argv[1] on) asks for the usage.
bool asks_for_help(int argc, char** argv);
