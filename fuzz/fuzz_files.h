// fuzz_files.h — a private scratch folder per fuzzing process, for targets whose code reads files.
//
// The folder is made once under $TMPDIR (or /tmp) and removed when the process exits normally;
// a crashing run leaves it behind for inspection. Single-threaded, like libFuzzer's driver.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

inline std::string scratch_dir() {
    // A plain buffer, not a std::string: the exit handler below runs after static destructors.
    static char dir[4096];
    if (!dir[0]) {
        const char* base = std::getenv("TMPDIR");
        std::snprintf(dir, sizeof dir, "%s/zolm-fuzz-XXXXXX", base && *base ? base : "/tmp");
        if (!mkdtemp(dir)) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
    }
    return dir;
}

// Writes bytes to a file in the scratch folder (replacing it) and returns its full path.
inline std::string put_file(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = scratch_dir() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}

// Stops the run with a message: the property checked by a target does not hold.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz property violated: %s\n", what);
    std::abort();
}

}  // namespace fuzz
