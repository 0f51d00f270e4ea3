// web_main.cpp — the browser front end: the page's canvas, clock, music and keys around the
// core. The page (shell.html) calls in; nothing runs until the visitor starts the demo.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/shell.h"
#include "app/startup.h"
#include "demo/demo.h"
#include "demo/demoscript.h"
#include "effects/eclipse.h"
#include "effects/parts.h"
#include "effects/perlin.h"
#include "gl/gl.h"
#include "diag/diagnostics.h"
#include "tools/render/render.h"

namespace {

alignas(64) uint32_t screen_pixels[frame_pixels];
alignas(64) uint32_t canvas_bytes[frame_pixels];  // R, G, B, A bytes as the canvas takes them

// The start-up runs in short steps, one per browser turn, so the loading bar is painted between
// them and the page never stops answering for long.
enum class Stage { idle, pictures, script, parts, slides, corona, waiting_for_music, playing, over, failed };
Stage stage = Stage::idle;
size_t next_part = 0;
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

// The corona pictures in pieces of rows, as many as fit in about 30 ms, so a slow machine still
// gets short turns. The bar moves one 128th of its rest per picture, as in the program.
constexpr int corona_rows = 25;
int corona_picture = 0;
int corona_row = 0;
float corona_step = 0.0f;

void render_corona() {
    if (corona_picture == 0 && corona_row == 0) {
        const double origin[3] = {0.0, 0.0, 0.0};
        noise3(origin);  // fills the noise tables first, as the program's rendering does
        corona_step = (1.0f - bar) / float(flame_count);
    }
    const double begin = emscripten_get_now();
    do {
        eclipse_render_rows(corona_picture, corona_row, corona_row + corona_rows);
        corona_row += corona_rows;
        if (corona_row == flame_size) {
            corona_row = 0;
            ++corona_picture;
            loading_bar(bar + corona_step);
        }
    } while (corona_picture < flame_count && emscripten_get_now() - begin < 30.0);
    if (corona_picture == flame_count) {
        stage = Stage::waiting_for_music;
        EM_ASM({ zolmStartClock(); });
    }
}

// The steps of the program's start-up (app/startup.cpp), cut where the browser may paint.
// The bar moves as the program's does: 0.05 per part, the corona pictures over the rest.
bool start_up_step() {
    switch (stage) {
        case Stage::pictures:
            if (!load_loading_pictures()) return false;
            show_loading_picture();
            fglCreateContext();
            loading_bar(0.0f);
            stage = Stage::script;
            return true;
        case Stage::script:
            if (!append_script("demoscript")) return false;
            stage = Stage::parts;
            return true;
        case Stage::parts: {
            const std::vector<Part>& parts = registered_parts();
            const Part& part = parts[next_part];
            const bool last = next_part + 1 == parts.size();
            const float next = last ? 1.0f : bar + 0.05f;
            const bool ok = part.init_with_progress
                                ? part.init_with_progress(LoadProgress{loading_bar, bar, next})
                                : part.init_func();
            if (!ok) return false;
            // The last part is the corona (deferred), whose pictures move the bar the rest of the way.
            if (!last) loading_bar(next);
            if (++next_part == parts.size()) stage = Stage::slides;
            return true;
        }
        case Stage::slides:
            end_demo_at(scheduled_end());
            if (!load_slides(page_sink)) return false;
            stage = Stage::corona;
            return true;
        case Stage::corona:
            render_corona();
            return true;
        default:
            return true;
    }
}

void play_step() {
    const uint32_t t = demo_time();
    const uint32_t due = loop.prev_frame + 25;
    const FrameResult result = redraw(loop, t);
    if (loop.frame_rate) {
        std::fputs(frame_rate_line(*loop.frame_rate).c_str(), stdout);
        std::fflush(stdout);
    }
    if (result == FrameResult::over) {
        stage = Stage::over;
        emscripten_cancel_main_loop();
        EM_ASM({ zolmOver(); });
    } else if (result == FrameResult::drawn) {
        // Animation frames come 16.7 ms apart on a 60 Hz display, so a frame is drawn up to one
        // of them late. The next is due 25 ms after this one was due, not after it was drawn:
        // the demo keeps its 40 frames a second (two in three animation frames) instead of
        // falling to 30, and the slime's smear spans the same time as in the program.
        if (t - due < 25) loop.prev_frame = due;
        EM_ASM({ zolmVolume($0); }, get_music_volume());
    }
}

// Called on the browser's animation frames: none come while the tab is hidden, and a frame is
// drawn only when 25 ms of demo time have passed, as in the program.
void step() {
    if (stage == Stage::playing) {
        play_step();
    } else if (stage != Stage::waiting_for_music && !start_up_step()) {
        fail();
    }
}

// The frame and benchmark modes print nothing beyond the messages.
bool quiet_startup() {
    if (headless_startup()) return true;
    EM_ASM({ zolmFailed(); });
    return false;
}

}  // namespace

extern "C" {

// Before Play is offered: registers the parts and reads the script, so that a script the
// demo would refuse is shown before anyone clicks. False after its messages.
EMSCRIPTEN_KEEPALIVE int web_prepare() {
    set_diagnostic_sink(page_sink);
    register_parts();
    ScriptReading reading = read_demo_script("demoscript", registered_names());
    if (reading.ok) return 1;
    for (const Diagnostic& d : reading.diagnostics) report(d);
    report(script_rejected("demoscript"));
    return 0;
}

// Starts the start-up and the loading screen; the main loop takes it from there.
EMSCRIPTEN_KEEPALIVE void web_play() {
    if (stage != Stage::idle) return;
    set_screen(Screen{lock_screen, nullptr, flip_screen});
    eclipse_defer_pictures(true);
    stage = Stage::pictures;
    emscripten_set_main_loop(step, 0, 0);  // fps 0: the browser's animation frames
}

// The page's clock runs (with the music, or silently when there is none).
EMSCRIPTEN_KEEPALIVE void web_clock_started() {
    if (stage == Stage::waiting_for_music) stage = Stage::playing;
}

EMSCRIPTEN_KEEPALIVE void web_escape() {
    if (stage == Stage::playing) on_escape(loop, demo_time());
}

// After the end: the same schedule again from time 0, its end, volume and slides as read, the
// parts with a history back to their state after start-up.
EMSCRIPTEN_KEEPALIVE int web_again() {
    if (stage != Stage::over) return 0;
    ScriptReading reading = read_demo_script("demoscript", registered_names());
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

// Milliseconds per frame of one part over `frames` frames 25 ms apart, drawn straight into
// the frame as the timeline does for a lone instance.
EMSCRIPTEN_KEEPALIVE double web_bench_part(int part, int frames) {
    set_diagnostic_sink(page_sink);
    static bool started = false;
    if (!started && !(started = quiet_startup())) return -1;
    void (*const runs[])(uint32_t, int32_t) = {eclipse_run, tunnel_run, radial_run,
                                               slimy_run,   amiga_run,  glow_run};
    if (part < 0 || part >= int(sizeof runs / sizeof runs[0])) return -1;
    static uint32_t bench_pixels[frame_pixels];
    fb = cfb = fbimg->pixels = bench_pixels;
    const double begin = emscripten_get_now();
    for (int i = 0; i < frames; ++i) runs[part](uint32_t(i) * 25u, 0);
    const double cost = (emscripten_get_now() - begin) / frames;
    show(fb);
    return cost;
}

}  // extern "C"

int main() {
    return 0;  // the page drives everything through the calls above
}
