// fixture.h — demo folders for the end-to-end tests: every picture the start-up and the six
// parts read (with the sizes they demand), a script, optionally music; and a way to run the
// front ends headless in such a folder.
#pragma once

#include <cstdint>
#include <string>

namespace fx {

// A raw PPM of w x h pixels; pixel(x, y) gives 0x00RRGGBB.
std::string ppm(int w, int h, uint32_t (*pixel)(int x, int y));

// Fills dir with data/ (all pictures) and, unless script is null, "demoscript".
void write_demo_folder(const std::string& dir, const char* script);

// Writes a short, valid Ogg Vorbis file (a quiet tone).
void write_ogg(const std::string& path);

struct Run {
    int status;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs build/<program> with args in dir, with SDL's dummy video and audio drivers. setup, when
// given, is shell commands run first in the same shell (e.g. "ulimit -f 100").
Run run_in(const std::string& dir, const std::string& program, const std::string& args,
           const std::string& setup = "");

}  // namespace fx
