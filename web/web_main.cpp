// web_main.cpp — the browser front end: the page's canvas, clock, music and keys around the
// core. The page (shell.html) calls in; nothing runs until the visitor starts the demo.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>

#include "app/shell.h"
#include "app/startup.h"
#include "demo/demo.h"
#include "effects/eclipse.h"
#include "effects/parts.h"
#include "image/diagnostics.h"
#include "tools/render/render.h"

namespace {

alignas(64) uint32_t screen_pixels[frame_pixels];

enum class Stage { idle, loading, waiting_for_music, playing, over };
Stage stage = Stage::idle;

uint32_t* lock_screen() { return screen_pixels; }

// The page converts the 0xAARRGGBB words into the canvas's RGBA bytes.
void show(const uint32_t* pixels) { EM_ASM({ zolmShow($0); }, pixels); }
void flip_screen() { show(screen_pixels); }

// Demo time from the page's clock, which follows the music once it plays.
uint32_t demo_time() { return uint32_t(EM_ASM_DOUBLE({ return zolmClock(); })); }

void step() {
    switch (stage) {
        case Stage::loading:
            // One corona picture per browser turn keeps the page responsive while loading.
            if (!eclipse_render_next()) {
                stage = Stage::waiting_for_music;
                EM_ASM({ zolmStartClock(); });
            }
            break;
        case Stage::playing: {
            const FrameResult result = redraw(demo_time());
            if (result == FrameResult::over) {
                stage = Stage::over;
                emscripten_cancel_main_loop();
                EM_ASM({ zolmOver(); });
            } else if (result == FrameResult::drawn) {
                EM_ASM({ zolmVolume($0); }, get_music_volume());
            }
            break;
        }
        default:
            break;
    }
}

// The page's frame and benchmark modes call in as soon as the runtime is ready, before main
// runs, so every entry point that reaches the core installs the console printer first.
void print_reports() { set_diagnostic_sink(print_diagnostic); }

// The whole start-up without showing anything: the frame and benchmark modes.
bool quiet_startup() {
    if (headless_startup()) return true;
    EM_ASM({ zolmFailed(); });
    return false;
}

}  // namespace

extern "C" {

// Starts the start-up and the loading screen; false after the start-up's messages.
EMSCRIPTEN_KEEPALIVE int web_play() {
    print_reports();
    if (stage != Stage::idle) return 0;
    set_screen(Screen{lock_screen, nullptr, flip_screen});
    eclipse_defer_pictures(true);
    if (!init(nullptr)) {  // the page plays the music itself
        EM_ASM({ zolmFailed(); });
        return 0;
    }
    stage = Stage::loading;
    // Polled as often as the browser allows, as the native loop polls: redraw paces 40 fps.
    emscripten_set_main_loop(step, 0, 0);
    emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
    return 1;
}

// The page's clock runs (with the music, or silently when there is none).
EMSCRIPTEN_KEEPALIVE void web_clock_started() {
    if (stage == Stage::waiting_for_music) stage = Stage::playing;
}

EMSCRIPTEN_KEEPALIVE void web_escape() {
    if (stage == Stage::playing) on_escape(demo_time());
}

// The frame the native "zolm-render frame <ms>" writes: the same start-up, warm-up and compose.
EMSCRIPTEN_KEEPALIVE int web_frame(uint32_t t) {
    print_reports();
    if (!quiet_startup()) return 0;
    // The parts that draw from their past frames get the frames the export draws before t.
    if (t <= get_demo_end()) warm_up(t, paced_fps);
    if (!headless_compose(t)) {
        std::fprintf(stderr, "zolm-render: %u ms is past the end of the demo (%u ms)\n", unsigned(t),
                     unsigned(get_demo_end()));
        EM_ASM({ zolmFailed(); });
        return 0;
    }
    show(headless_frame().pixels);
    return 1;
}

// Milliseconds per frame of one part over `frames` frames 25 ms apart, drawn straight into
// the frame as the timeline does for a lone instance.
EMSCRIPTEN_KEEPALIVE double web_bench_part(int part, int frames) {
    print_reports();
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
    print_reports();
    return 0;  // the page drives everything through the calls above
}
