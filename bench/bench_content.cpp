// bench_content.cpp — the content tools end to end, as programs: the data generator (goal:
// under 10 s for everything, music included) and the video export of the whole shipped demo
// (goal: at least 40 frames of output per second, faster than real time).
//
// Each case runs its program once: a run takes seconds to minutes, and repeating it would
// only measure the machine's load. The export needs ffmpeg and is skipped without it.
#include <benchmark/benchmark.h>
#include <unistd.h>  // readlink: the build folder is where this executable lies

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path build_dir() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? fs::path(std::string(path, size_t(n))).parent_path() : fs::current_path();
}

// The source tree, as CMake recorded it in the build folder's cache.
fs::path source_dir() {
    std::ifstream cache(build_dir() / "CMakeCache.txt");
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(cache, line);)
        if (line.rfind(key, 0) == 0) return line.substr(key.size());
    return {};
}

// Runs a command with its output going to `log`; returns the wall time in seconds.
double run_seconds(const std::string& command, int& status, const fs::path& log = "/dev/null") {
    const auto start = std::chrono::steady_clock::now();
    status = std::system((command + " >" + log.string() + " 2>&1").c_str());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The frame count from the export's closing line "zolm-render: wrote <file>: <N> frames ...".
long exported_frames(const fs::path& log) {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(".mp4: ");
        if (line.rfind("zolm-render: wrote", 0) == 0 && at != std::string::npos)
            return std::strtol(line.c_str() + at + 6, nullptr, 10);
    }
    return 0;
}

void BM_GenerateAllData(benchmark::State& state) {
    const fs::path dir = build_dir() / "bench-content" / "generate";
    for (auto _ : state) {
        fs::remove_all(dir);
        int status = 0;
        state.SetIterationTime(run_seconds((build_dir() / "zolm-mkdata").string() + " " + dir.string(), status));
        if (status != 0) state.SkipWithError("zolm-mkdata failed");
    }
}
BENCHMARK(BM_GenerateAllData)->Iterations(1)->Repetitions(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_ExportWholeDemoVideo(benchmark::State& state) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    // A run folder like make demo's: generated data and the shipped script files.
    const fs::path dir = build_dir() / "bench-content" / "export";
    fs::remove_all(dir);
    fs::create_directories(dir);
    int status = 0;
    run_seconds((build_dir() / "zolm-mkdata").string() + " " + dir.string(), status);
    for (const auto& entry : fs::directory_iterator(source_dir() / "content")) fs::copy(entry.path(), dir);
    if (status != 0) {
        state.SkipWithError("zolm-mkdata failed");
        return;
    }
    const std::string command = "cd " + dir.string() + " && " + (build_dir() / "zolm-render").string() + " video zolm.mp4";
    double seconds = 0;
    for (auto _ : state) {
        seconds = run_seconds(command, status, dir / "export.log");
        state.SetIterationTime(seconds);
        if (status != 0) state.SkipWithError("zolm-render video failed");
    }
    // At 40 frames per second of output the export keeps pace with the demo itself.
    const double frames = double(exported_frames(dir / "export.log"));
    state.counters["frames"] = frames;
    state.counters["output_fps"] = frames / seconds;
    state.counters["x_real_time"] = frames / 40.0 / seconds;
}
BENCHMARK(BM_ExportWholeDemoVideo)->Iterations(1)->Repetitions(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
