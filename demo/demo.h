// demo.h — the timeline: the registered parts, the schedule in force with its slides'
// pictures, the frame targets the running part draws into, and the per-frame composition.
//
// One state record for the module, single-threaded. The parts are registered once for the
// process (their code and tables are process-wide); the schedule is a value (demo/schedule.h)
// that the timeline is given and can be given again: start-up appends the script's reading to
// it (append_to_schedule), code and tests add to it a command at a time (add_part_inst, ...),
// a tool puts a whole new one in force with play_schedule.
// Call order: set_screen and add_part (start-up), then the script, then init_demo once, then
// one run_demo per frame; play_schedule between frames.
// The module has no SDL in it: the screen is reached through the hooks of a Screen record,
// and the end of the demo is reported to the caller, which decides how to exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "demo/overlays.h"
#include "demo/progress.h"
#include "demo/schedule.h"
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
// The registered parts, in registration order (index = part index), and their names.
const std::vector<Part>& registered_parts();
const PartNames& registered_names();
// The name that currently points at part `index` ("" for a part a later add_part replaced).
std::string part_name(unsigned index);

// The schedule in force.
const Schedule& current_schedule();
// Puts schedule in force with the pictures its slides' views point into (load_slides fills
// both): the demo then ends at its scheduled end, at full music volume.
void play_schedule(Schedule schedule, SlideCache pictures);

// The schedule in force edited one command at a time, as the script's commands read. The
// first two return false, and record nothing, for a name that was never registered.
bool add_part_inst(const std::string& name, uint32_t start, uint32_t end, bool local);
bool set_part_param(const std::string& name, uint32_t time, int32_t value);
void add_slide(const std::string& file, uint32_t start, uint32_t end, uint32_t hold, int32_t x0,
               int32_t y0, int32_t x1, int32_t y1);
void add_flash(uint32_t time, uint32_t dur, Color colour);
// Appends a whole schedule's commands after those in force: how start-up takes the script's
// reading (demo/demoscript.h).
void append_to_schedule(const Schedule& more);
int32_t get_part_param(unsigned index, uint32_t time);

// The slides' pictures of the schedule in force: the cached picture of a file, read on first
// use (null after the reader's report to sink), and the loading of them all (false after
// "Failed loading image: ..." for the first missing one, reported to sink).
Image* get_slide(const std::string& file, const DiagnosticSink& sink);
bool load_slides(const DiagnosticSink& sink);
// The overlays of the schedule in force at t: slides onto frame, flashes mixed over the
// 640 x 480 pixels, in script order.
void draw_slides(Image& frame, uint32_t t);
void draw_flashes(uint32_t* pixels, uint32_t t);

// Initialises every part in registration order, fixes the demo end and loads the slides'
// pictures. False at the first failure. After each part but the last the bar moves by 0.05,
// after the last to 1.0; the last part's own stretch runs from where the bar stands to 1.0.
bool init_demo(const LoadProgress& progress);
// The same without a loading bar.
bool init_demo();
void end_demo_at(uint32_t time);
uint32_t get_demo_end();
// The greatest instance end time of the schedule in force (0 without instances).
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

// Frame targets: the 640 x 480 buffer the running part draws into. fb, cfb and
// fbimg->pixels all address the same cleared buffer while a part runs.
extern uint32_t* fb;
extern uint32_t* cfb;
extern Image* fbimg;
