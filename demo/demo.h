// demo.h — the timeline: registered parts with their instances and time-keyed parameters,
// the frame targets the running part draws into, and the per-frame composition.
//
// Everything here is file-level state of the demo module, one instance, single-threaded.
// Call order: set_screen and add_part (start-up), then the script's add_part_inst /
// set_part_param, then init_demo once, then one run_demo per frame.
// The module has no SDL in it: the screen is reached through the hooks of a Screen record,
// and the end of the demo is reported to the caller, which decides how to exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "demo/progress.h"
#include "image/image.h"

constexpr int frame_width = 640;
constexpr int frame_height = 480;
constexpr int frame_pixels = frame_width * frame_height;

struct Part {
    bool (*init_func)() = nullptr;                       // false aborts start-up
    void (*run_func)(uint32_t time, int32_t param) = nullptr;  // draws one frame into fb
    // Optional, used instead of init_func when set: an initialisation that moves the loading
    // bar through the stretch the timeline gives it.
    bool (*init_with_progress)(const LoadProgress& progress) = nullptr;
    // A part whose picture depends on its own past frames: how many of them matter, and how
    // it forgets them all (back to its state after initialisation).
    uint32_t history_frames = 0;
    void (*forget_history)() = nullptr;
};

// Everything known about one registered part; instance j is element j of the inst_ sequences,
// parameter key k is element k of the param_ sequences.
struct PStruct {
    Part part;
    std::vector<uint32_t> inst_start;  // inclusive, demo ms
    std::vector<uint32_t> inst_end;    // exclusive, demo ms
    std::vector<bool> inst_local;      // run function gets time since the instance's start
    std::vector<uint32_t> param_time;
    std::vector<int32_t> param_value;
};

// The screen the frame goes to: 640 x 480 contiguous 32-bit pixels (pitch 2560 bytes).
// lock returns the pixels, valid until unlock; unlock and flip may be null.
struct Screen {
    uint32_t* (*lock)() = nullptr;
    void (*unlock)() = nullptr;
    void (*flip)() = nullptr;
};

// Installs the screen hooks and creates the 640 x 480 frame image fbimg (pixels unset).
void set_screen(const Screen& screen);
// The installed hooks, for the loading screen (all null before set_screen).
const Screen& current_screen();

void add_part(Part part, const std::string& name);
// The two below return false, and record nothing, for a name that was never registered.
bool add_part_inst(const std::string& name, uint32_t start, uint32_t end, bool local);
bool set_part_param(const std::string& name, uint32_t time, int32_t value);
int32_t get_part_param(unsigned index, uint32_t time);
// The registry, in registration order (index = part index).
const std::vector<PStruct>& registered_parts();
// The name that currently points at part `index` ("" for a record a later add_part replaced).
std::string part_name(unsigned index);

// Initialises every part in registration order, fixes the demo end and loads the slides'
// pictures. False at the first failure. After each part but the last the bar moves by 0.05,
// after the last to 1.0; the last part's own stretch runs from where the bar stands to 1.0.
bool init_demo(const LoadProgress& progress);
// The same without a loading bar.
bool init_demo();
void end_demo_at(uint32_t time);
uint32_t get_demo_end();
// The greatest instance end time over all parts (0 without instances).
uint32_t scheduled_end();
// Music volume 0..255 wanted after the last frame; lowered by the end fade.
int32_t get_music_volume();

// The demo's own pace: a frame every 25 ms, as the player and the video export draw them.
constexpr uint32_t paced_fps = 40;
// Frame i of a sequence paced at fps frames a second shows demo time i * 1000 / fps (integer ms).
uint32_t paced_frame_time(uint32_t i, uint32_t fps);

// Before a frame composed out of order (a single frame, a seek): gives every part with a
// history the frames that a sequence paced at fps from time 0 would have drawn before t, as
// far back as its history reaches (its last history_frames frames in which it was drawn,
// across instances). A part drawn fewer times than that forgets its history first. The parts
// active in those frames run into a scratch buffer; slides, flashes and the screen are left alone.
void warm_up(uint32_t t, uint32_t fps);

// Composes the frame for demo time t and flips it. Returns true, drawing nothing, when t is
// past the demo end: the caller then ends the program.
bool run_demo(uint32_t t);

// The composition's weights, exposed for tests and tools.
// Weight 0..1 of instance B over A (A started first) at t: B fades in over the overlap when it
// ends no earlier than A, else B is an insert that fades in and out over thirds of its span.
float crossfade_factor(uint32_t end_a, uint32_t start_b, uint32_t end_b, uint32_t t);
// f * 255 truncated toward zero and clamped to 0..255; 0 for NaN.
int mix_weight(float f);
// The end fade's length in ms: the last two seconds, or the whole demo if shorter. The video
// export fades the music over the same stretch.
uint32_t end_fade_length(uint32_t demo_end);
// Whether t lies in the end fade.
bool in_end_fade(uint32_t demo_end, uint32_t t);
// The end fade's weight 0..255 at t (0 also outside the fade) for a demo ending at demo_end.
int end_fade_weight(uint32_t demo_end, uint32_t t);

// Forgets the schedule: every part's instances and keys, the demo end and the music volume.
// The registered parts stay.
void reset_timeline();

// Frame targets: the 640 x 480 buffer the running part draws into. fb, cfb and
// fbimg->pixels all address the same cleared buffer while a part runs.
extern uint32_t* fb;
extern uint32_t* cfb;
extern Image* fbimg;
