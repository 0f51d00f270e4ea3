// bench_parts.cpp — one 640x480 frame of every part in the part table, drawn as the timeline
// draws a lone instance, after the whole table's start-up: what the browser page's ?bench
// draws, frame for frame (its 300 frames 25 ms apart, in the same order), so the two can be
// set side by side (make bench-web does). Named BM_part/<name>, one thread per frame; the
// pictures are synthetic ones of the shipped sizes, or with ZOLM_BENCH_DATA=<folder> the ones
// in <folder>/data (build/demo, as make demo leaves it: the pictures the page ships). With
// ZOLM_BENCH_LANES=4 the renderer keeps to four lanes (SSE on x86-64), the browser's width.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/part_data.h"
#include "diag/diagnostics.h"
#include "effects/parts.h"
#include "gl/gl.h"

namespace {

// Every part of the table, initialised once per process in table order in one renderer context.
std::vector<std::unique_ptr<Part>>& parts() {
    static std::vector<std::unique_ptr<Part>>* const ready = [] {
        static std::vector<std::unique_ptr<Part>> made;
        for (const PartKind& kind : part_table()) made.push_back(kind.make());
        fglCreateContext();
        if (const char* lanes = std::getenv("ZOLM_BENCH_LANES")) {
            GlFastPaths fast;
            fast.lanes = std::atoi(lanes);
            gl_set_fast_paths(fast);
        }
        const DiagnosticSink sink = [](const Diagnostic& d) { report(d); };
        const auto init_all = [&] {
            for (const std::unique_ptr<Part>& part : made)
                if (!part->init(sink, LoadProgress{})) return false;
            return true;
        };
        const char* shipped = std::getenv("ZOLM_BENCH_DATA");
        const bool ok = shipped ? bench_data::in_folder(shipped, init_all) : bench_data::in_data_dir("bench_parts", init_all);
        return ok ? &made : nullptr;
    }();
    if (!ready) std::abort();
    return *ready;
}

// The page's frames: 300, 25 ms apart.
void run_part(benchmark::State& state, size_t index) { bench_data::run_frames(state, *parts()[index], 25, 7500); }

const bool registered = [] {
    const std::vector<PartKind>& table = part_table();
    for (size_t i = 0; i < table.size(); ++i)
        benchmark::RegisterBenchmark((std::string("BM_part/") + table[i].name).c_str(),
                                     [i](benchmark::State& state) { run_part(state, i); })
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
