// demo.h — the timeline: the registered parts, the schedule in force with its slides'
// pictures, the parts' start-up and the per-frame composition.
//
// One state record for the module, single-threaded. The parts are registered once for the
// process and owned by the timeline from then on; the schedule is a value (demo/schedule.h)
// that the timeline is given and can be given again: start-up appends the script's reading to
// it (append_to_schedule), code and tests add to it a command at a time (add_part_inst, ...),
// a tool puts a whole new one in force with play_schedule.
// Call order: add_part (start-up), then the script, then init_demo once (or a DemoInit's
// steps), then one run_demo per frame; play_schedule between frames.
// The module has no screen: the front end hands each frame's FrameTarget to run_demo and
// shows it afterwards as it likes; run_demo returns what the frame means for the program
// (the demo is over, the music volume), and the front end decides what to do about it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "demo/overlays.h"
#include "demo/part.h"
#include "demo/progress.h"
#include "demo/schedule.h"
#include "diag/diagnostics.h"
#include "image/image.h"

// Registers part (not null) under name, at the next index; the timeline keeps it until the
// process ends. A name registered again names the later part.
void add_part(std::unique_ptr<Part> part, const std::string& name);
// The registered parts, in registration order (index = part index), and their names.
const std::vector<std::unique_ptr<Part>>& registered_parts();
const PartNames& registered_names();
// The name that currently points at part `index` ("" for a part a later add_part replaced).
std::string part_name(unsigned index);

// The schedule in force.
const Schedule& current_schedule();
// Puts schedule in force with the pictures its slides' views point into (load_slides fills
// both): the demo then ends at its scheduled end.
void play_schedule(Schedule schedule, SlideCache pictures);

// The schedule in force edited one command at a time, as the script's commands read. The
// first two return false, and record nothing, for a name that was never registered.
bool add_part_inst(const std::string& name, uint32_t start, uint32_t end, bool local);
bool set_part_param(const std::string& name, uint32_t time, int32_t value);
void add_slide(const std::string& file, uint32_t start, uint32_t end, uint32_t hold, int32_t x0,
               int32_t y0, int32_t x1, int32_t y1);
void add_flash(uint32_t time, uint32_t dur, Color colour);
// Replaces the keys of the track of part's value number value in the schedule in force (an
// empty track: the value keeps its default): how the live preview puts a sync editor's keys in force.
void set_value_track(unsigned part, uint32_t value, Track track);
// Appends a whole schedule's commands after those in force: how start-up takes the script's
// reading (demo/demoscript.h).
void append_to_schedule(const Schedule& more);
int32_t get_part_param(unsigned index, uint32_t time);
// The registered parts' value tables by part index, for the script reader.
PartValueTables registered_value_tables();
// The values registered part index draws with at its frame time time (its tracks in force, else
// the defaults), in the order of its table: what the live preview shows.
std::vector<float> part_values_at(unsigned index, uint32_t time);

// The slides' pictures of the schedule in force: the cached picture of a file, read on first
// use (null after the reader's report to sink), and the loading of them all (false after
// "Failed loading image: ..." for the first missing one, reported to sink).
Image* get_slide(const std::string& file, const DiagnosticSink& sink);
bool load_slides(const DiagnosticSink& sink);
// The overlays of the schedule in force at t: slides onto frame, flashes mixed over the
// 640 x 480 pixels, in script order.
void draw_slides(Image& frame, uint32_t t);
void draw_flashes(uint32_t* pixels, uint32_t t);

// The start-up of the registered parts, one step per call of step(): each part's
// initialisation in registration order, then the demo end and the slides' pictures, then the
// slices of the long work parts deferred. After each part but the last the bar moves by 0.05,
// after the last to 1.0; the last part's own stretch runs from where the bar stands to 1.0.
// sliced: a front end that must hand control back often (a browser page) has the parts defer
// their long work (Part::defer_long_work) and gets it in slices; the bar then reaches 1.0 with
// the last slice, and is shown at 1.0 once more when all are done.
class DemoInit {
public:
    enum class Step {
        part,    // a part was initialised
        slides,  // the demo end is fixed and the slides' pictures are read
        slice,   // a slice of a part's deferred work was done
        done,    // everything is ready (and stays so for later calls)
        failed,  // a part or a slide failed, after its report; start-up is over
    };
    DemoInit(DiagnosticSink diagnostics, LoadProgress progress, bool sliced = false);
    Step step();

private:
    Step init_part();
    DiagnosticSink diagnostics_;
    LoadProgress progress_;
    bool sliced_;
    size_t next_part_ = 0;
    float fraction_;
    bool slides_read_ = false;
    size_t slicing_ = 0;  // the part whose deferred work is being sliced
    bool failed_ = false;
};

// All steps at once, without slices: true when everything is ready, false at the first failure.
bool init_demo(const DiagnosticSink& diagnostics, const LoadProgress& progress = {});

void end_demo_at(uint32_t time);
uint32_t get_demo_end();
// The greatest instance end time of the schedule in force (0 without instances).
uint32_t scheduled_end();

// The demo's own pace: a frame every 25 ms, as the player and the video export draw them.
constexpr uint32_t paced_fps = 40;
// Frame i of a sequence paced at fps frames a second shows demo time i * 1000 / fps (integer ms).
uint32_t paced_frame_time(uint32_t i, uint32_t fps);

// Before a frame composed out of order (a single frame, a seek): gives every part with a
// history the frames that a sequence paced at fps from time 0 would have drawn before t, as
// far back as its history reaches (its last history_frames frames in which it was drawn,
// across instances). A part drawn fewer times than that forgets its history first. The parts
// active in those frames draw into a scratch frame of the timeline's; slides, flashes and the
// front end's frames are left alone.
void warm_up(uint32_t t, uint32_t fps);

// What composing one frame gave the front end.
struct DemoFrame {
    bool over = false;           // t is past the demo end: nothing was drawn; the program ends
    int32_t music_volume = 255;  // 0..255 the music should play at now (lowered by the end fade)
};

// Composes the frame for demo time t into target (cleared first): the active parts, the
// slides, the flashes and the end fade. Nothing is drawn when t is past the demo end.
DemoFrame run_demo(FrameTarget& target, uint32_t t);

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
