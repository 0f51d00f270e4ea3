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

// A mono sine tone.
struct Tone {
    int rate = 44100;       // sample frames a second
    double hz = 421;        // the tone's frequency
    double seconds = 0.1;
    float amplitude = 0.1f;
};

// Writes a valid Ogg Vorbis file holding the tone (without one, a short quiet tone). Each file
// gets a stream serial number of its own, so files joined make a chained file.
void write_ogg(const std::string& path, const Tone& tone);
void write_ogg(const std::string& path);

struct Run {
    int status;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs build/<program> with args in dir, with SDL's dummy video and audio drivers. setup, when
// given, is shell commands run first in the same shell (e.g. "ulimit -f 100"); env, when given,
// is VAR=value assignments for the program that override those drivers.
Run run_in(const std::string& dir, const std::string& program, const std::string& args,
           const std::string& setup = "", const std::string& env = "");

}  // namespace fx
