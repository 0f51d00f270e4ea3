// main.cpp — the benchmarks' entry point: like the programs, a benchmark prints what the
// library reports (a picture that cannot be read says why before the run stops).
#include <benchmark/benchmark.h>

#include "diag/diagnostics.h"

int main(int argc, char** argv) {
    set_diagnostic_sink(print_diagnostic);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
