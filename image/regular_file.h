// regular_file.h — opening input files without ever blocking: only regular files are read.
//
// A FIFO would block in open() until a writer appears, and a device such as /dev/zero never
// ends; pictures, scripts and music are refused unless they are plain files. Single calls, no
// state; safe from any thread.
#pragma once

#include <cstdio>
#include <string>

// Opens path for reading in binary mode when it is a regular file. Otherwise null, with why
// set to the reason: the system's reason when it cannot be opened ("No such file or
// directory"), or what it is instead ("is a FIFO, not a regular file"). open_error, when
// given, receives the system's error number when opening itself failed and 0 otherwise.
FILE* open_regular_file(const char* path, std::string& why, int* open_error = nullptr);
