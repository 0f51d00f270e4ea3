// bench_effects3d.cpp — one 640x480 frame of each 3D part (slimy, amiga, glow), one thread.
// The demo's frame budget is 25 ms and a crossfade may run two 3D parts in one frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/part_data.h"
#include "diag/diagnostics.h"
#include "effects/p_amiga.h"
#include "effects/p_glow.h"
#include "effects/p_slimy.h"
#include "gl/gl.h"
#include "image/image.h"

namespace {

// The three parts, initialised once per process in the part table's order, in one renderer
// context, from a scratch folder.
struct Scene {
    SlimyPart slimy;
    AmigaPart amiga;
    GlowPart glow;
};

Scene& scene() {
    static Scene* const ready = [] {
        static Scene parts;
        fglCreateContext();
        const DiagnosticSink sink = [](const Diagnostic& d) { report(d); };
        const bool ok = bench_data::in_data_dir("bench_effects3d", [&] {
            return parts.slimy.init(sink, LoadProgress{}) && parts.amiga.init(sink, LoadProgress{}) &&
                   parts.glow.init(sink, LoadProgress{});
        });
        return ok ? &parts : nullptr;
    }();
    if (!ready) std::abort();
    return *ready;
}

// At the demo's frame rate, through 20 s of motion.
void run_part(benchmark::State& state, Part& part) { bench_data::run_frames(state, part, 40, 20000); }

void BM_slimy(benchmark::State& state) { run_part(state, scene().slimy); }
void BM_amiga(benchmark::State& state) { run_part(state, scene().amiga); }
void BM_glow(benchmark::State& state) { run_part(state, scene().glow); }
BENCHMARK(BM_slimy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_amiga)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_glow)->Unit(benchmark::kMillisecond);

}  // namespace
