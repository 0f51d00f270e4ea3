// bench_script.cpp — reading a big script: 500,000 track keys through four included files
// (what the 16 MiB a reading may hold allows), written in falling and in rising time order.
// The live preview reads the script again on every save, so the order must not matter much:
// falling should take at most twice as long as rising.
#include <benchmark/benchmark.h>
#include <unistd.h>  // getpid: a folder of this run's own

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "demo/demoscript.h"
#include "effects/parts.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t keys = 500000;
constexpr uint32_t files = 4;

// The generated scripts, made once per process and removed at its end.
struct Scripts {
    fs::path dir = fs::temp_directory_path() / ("zolm-bench-script-" + std::to_string(getpid()));
    Scripts() {
        fs::create_directories(dir);
        write("falling", true);
        write("rising", false);
    }
    ~Scripts() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // <name> includes <name>.0 to <name>.3, each a quarter of the keys.
    void write(const std::string& name, bool falling) const {
        std::ofstream main(dir / name);
        for (uint32_t f = 0; f < files; ++f) {
            const fs::path part = dir / (name + "." + std::to_string(f));
            main << "include " << part.string() << "\n";
            std::ofstream out(part);
            for (uint32_t k = f * keys / files; k < (f + 1) * keys / files; ++k)
                out << "key tunnel.speed " << (falling ? keys - k : k) << " " << k % 7 << "\n";
        }
        main << "inst tunnel 0 " << keys << "\n";
    }
    std::string path(bool falling) const { return (dir / (falling ? "falling" : "rising")).string(); }
};

const Scripts& scripts() {
    static const Scripts made;
    return made;
}

void BM_ReadKeys(benchmark::State& state) {
    const bool falling = state.range(0) != 0;
    const std::string path = scripts().path(falling);
    const PartNames names = part_table_names();
    const PartValueTables values = part_table_values();
    for (auto _ : state) {
        const ScriptReading reading = read_demo_script(path, names, {}, values);
        if (!reading.ok) state.SkipWithError("the generated script was not read");
        benchmark::DoNotOptimize(reading.schedule.parts.data());
    }
    state.SetLabel(falling ? "falling" : "rising");
    state.counters["keys_per_s"] = benchmark::Counter(double(keys), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadKeys)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
