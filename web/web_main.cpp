// web_main.cpp — the browser front end: the page's canvas, clock, music and keys around the
// core. The page (shell.html) calls in; nothing runs until the visitor starts the demo.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "app/screen.h"
#include "app/shell.h"
#include "app/startup.h"
#include "demo/demo.h"
#include "demo/demoscript.h"
#include "diag/diagnostics.h"
#include "effects/parts.h"
#include "tools/render/render.h"

namespace {

alignas(64) uint32_t screen_pixels[frame_pixels];
alignas(64) uint32_t canvas_bytes[frame_pixels];  // R, G, B, A bytes as the canvas takes them

// The program's start-up (app/startup.h) runs one step per browser turn, so the loading bar is
// painted between them and the page never stops answering for long.
enum class Stage { idle, starting, waiting_for_music, playing, over, failed };
Stage stage = Stage::idle;
std::optional<StartUp> start_up;
float bar = 0.0f;     // where the loading bar stands
LoopState loop;       // the page's own loop, fresh again for every showing

uint32_t* lock_screen() { return screen_pixels; }

// 0xAARRGGBB words into the canvas's byte order (little-endian 0xAABBGGRR), opaque.
void show(const uint32_t* pixels) {
    for (int i = 0; i < frame_pixels; ++i) {
        const uint32_t v = pixels[i];
        canvas_bytes[i] = 0xff000000u | ((v & 0xffu) << 16) | (v & 0xff00u) | ((v >> 16) & 0xffu);
    }
    EM_ASM({ zolmShow($0, $1); }, canvas_bytes, double(bar));
}
void flip_screen() { show(screen_pixels); }

// Demo time from the page's clock, which follows the music once it plays.
uint32_t demo_time() { return uint32_t(EM_ASM_DOUBLE({ return zolmClock(); })); }

// Every message goes to the page, which prints it on the console and shows warnings and errors.
void page_sink(const Diagnostic& d) {
    EM_ASM({ zolmReport($0, $1, UTF8ToString($2)); }, int(d.severity), int(d.stream), console_line(d).c_str());
}

void fail() {
    stage = Stage::failed;
    emscripten_cancel_main_loop();
    EM_ASM({ zolmFailed(); });
}

void loading_bar(float fraction) {
    bar = fraction;
    progress(fraction);
}

// One step of the start-up per turn; the slices of the parts' long work (the corona pictures,
// a few rows each) as many as fit in about 30 ms, so a slow machine still gets short turns.
void start_up_step() {
    const double begin = emscripten_get_now();
    StartUp::Step step;
    do {
        step = start_up->step();
    } while (step == StartUp::Step::slice && emscripten_get_now() - begin < 30.0);
    if (step == StartUp::Step::failed) {
        fail();
    } else if (step == StartUp::Step::done) {
        stage = Stage::waiting_for_music;
        EM_ASM({ zolmStartClock(); });
    }
}

void play_step() {
    const uint32_t t = demo_time();
    const uint32_t due = loop.prev_frame + 25;
    const LoopPass pass = redraw(loop, t);
    if (loop.frame_rate) {
        std::fputs(frame_rate_line(*loop.frame_rate).c_str(), stdout);
        std::fflush(stdout);
    }
    if (pass.result == FrameResult::over) {
        stage = Stage::over;
        emscripten_cancel_main_loop();
        EM_ASM({ zolmOver(); });
    } else if (pass.result == FrameResult::drawn) {
        // Animation frames come 16.7 ms apart on a 60 Hz display, so a frame is drawn up to one
        // of them late. The next is due 25 ms after this one was due, not after it was drawn:
        // the demo keeps its 40 frames a second (two in three animation frames) instead of
        // falling to 30, and the slime's smear spans the same time as in the program.
        if (t - due < 25) loop.prev_frame = due;
        EM_ASM({ zolmVolume($0); }, pass.music_volume);
    }
}

// Called on the browser's animation frames: none come while the tab is hidden, and a frame is
// drawn only when 25 ms of demo time have passed, as in the program.
void step() {
    if (stage == Stage::playing)
        play_step();
    else if (stage == Stage::starting)
        start_up_step();
}

// The frame and benchmark modes print nothing beyond the messages.
bool quiet_startup() {
    if (headless_startup()) return true;
    EM_ASM({ zolmFailed(); });
    return false;
}

}  // namespace

extern "C" {

// Before Play is offered: reads the script with the part table's names, so that a script the
// demo would refuse is shown before anyone clicks. False after its messages. A good script's
// warnings wait for start-up, so the messages are only known to be wanted at the end: a refused
// script is read again to print them as they arise, instead of holding them all.
EMSCRIPTEN_KEEPALIVE int web_prepare() {
    set_diagnostic_sink(page_sink);
    if (read_demo_script("demoscript", part_table_names(), {}, part_table_values()).ok) return 1;
    read_demo_script("demoscript", part_table_names(), page_sink, part_table_values());
    report(script_rejected("demoscript"));
    return 0;
}

// Starts the start-up and the loading screen; the main loop takes it from there.
EMSCRIPTEN_KEEPALIVE void web_play() {
    if (stage != Stage::idle) return;
    set_screen(Screen{lock_screen, nullptr, flip_screen});
    start_up.emplace("demoscript", nullptr, loading_bar, true);  // the corona pictures in slices
    stage = Stage::starting;
    emscripten_set_main_loop(step, 0, 0);  // fps 0: the browser's animation frames
}

// The page's clock runs (with the music, or silently when there is none).
EMSCRIPTEN_KEEPALIVE void web_clock_started() {
    if (stage == Stage::waiting_for_music) stage = Stage::playing;
}

EMSCRIPTEN_KEEPALIVE void web_escape() {
    if (stage == Stage::playing) on_escape(loop, demo_time());
}

// After the end: the same schedule again from time 0, its end and slides as read, the
// parts with a history back to their state after start-up.
EMSCRIPTEN_KEEPALIVE int web_again() {
    if (stage != Stage::over) return 0;
    // Its messages were shown at start-up.
    ScriptReading reading = read_demo_script("demoscript", registered_names(), {}, registered_value_tables());
    if (!reading.ok) return 0;
    play_schedule(std::move(reading.schedule), SlideCache{});
    if (!load_slides(page_sink)) return 0;
    warm_up(0, paced_fps);
    loop = LoopState{};
    stage = Stage::waiting_for_music;
    emscripten_set_main_loop(step, 0, 0);
    return 1;
}

// The frame the native "zolm-render frame <ms>" writes: the same start-up, warm-up and compose.
EMSCRIPTEN_KEEPALIVE int web_frame(uint32_t t) {
    set_diagnostic_sink(page_sink);
    if (!quiet_startup()) return 0;
    // The parts that draw from their past frames get the frames the export draws before t.
    if (t <= get_demo_end()) warm_up(t, paced_fps);
    if (!headless_compose(t)) {
        report(Severity::error, Stream::err,
               "zolm-render: " + std::to_string(t) + " ms is past the end of the demo (" +
                   std::to_string(get_demo_end()) + " ms)");
        EM_ASM({ zolmFailed(); });
        return 0;
    }
    show(headless_frame().pixels);
    return 1;
}

// Draws part `part` of the part table for `frames` frames 25 ms apart, straight into a frame
// as the timeline does for a lone instance, and hands the page its name and milliseconds per
// frame. 0 past the last part (or when start-up failed), 1 otherwise.
EMSCRIPTEN_KEEPALIVE int web_bench_part(int part, int frames) {
    set_diagnostic_sink(page_sink);
    static bool started = false;
    if (!started && !(started = quiet_startup())) return 0;
    if (part < 0 || size_t(part) >= registered_parts().size()) return 0;
    static uint32_t bench_pixels[frame_pixels];
    FrameTarget target(bench_pixels);
    Part& drawn = *registered_parts()[size_t(part)];
    const double begin = emscripten_get_now();
    for (int i = 0; i < frames; ++i) drawn.run(target, uint32_t(i) * 25u, 0);
    const double cost = (emscripten_get_now() - begin) / frames;
    show(bench_pixels);
    EM_ASM({ zolmBenchRow(UTF8ToString($0), $1); }, part_name(unsigned(part)).c_str(), cost);
    return 1;
}

}  // extern "C"

int main() {
    return 0;  // the page drives everything through the calls above
}
