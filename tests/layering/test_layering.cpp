// test_layering.cpp — the core modules include only what lies below them: never SDL, app/ or
// tools/, and between themselves only along the module graph that CMake draws; and they never
// print to the standard streams themselves (they report diagnostics; the programs print them).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The path a line includes, or nothing when the line is no #include. Read by hand rather than
// with <regex>, whose library code draws false warnings under the sanitizers.
std::optional<std::string> included_path(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return std::nullopt;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return std::nullopt;
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || (line[i] != '<' && line[i] != '"')) return std::nullopt;
    const size_t end = line.find(line[i] == '<' ? '>' : '"', i + 1);
    if (end == std::string::npos) return std::nullopt;
    return line.substr(i + 1, end - i - 1);
}

bool is_sdl(const std::string& path) {
    std::string lower;
    for (char c : path) lower += char(std::tolower(static_cast<unsigned char>(c)));
    return lower.rfind("sdl", 0) == 0;  // <SDL.h>, <SDL/SDL.h>, "SDL_mixer.h"
}

// The module folder a project include names ("" for a system header).
std::string module_of(const std::string& path) {
    const auto slash = path.find('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Each core module and the modules it may include, itself among them.
const std::map<std::string, std::set<std::string>> allowed = {
    {"diag", {"diag"}},
    {"plainmath", {"plainmath"}},
    {"math", {"math", "plainmath"}},
    {"image", {"image", "diag"}},
    {"gl", {"gl"}},
    {"demo", {"demo", "image", "diag"}},
    {"effects", {"effects", "demo", "image", "diag", "gl", "math"}},
};

const std::set<std::string> project_modules = {"app",       "tools", "tests", "bench", "fuzz", "diag",
                                               "plainmath", "math",  "image", "gl",    "demo", "effects"};

TEST(Layering, IncludeParsing) {
    const struct {
        const char* line;
        const char* path;  // null: not an include
    } cases[] = {
        {"#include \"app/startup.h\"", "app/startup.h"},
        {"  #  include <SDL/SDL.h>  // screen", "SDL/SDL.h"},
        {"#include <vector>", "vector"},
        {"// #include \"app/startup.h\"", nullptr},
        {"#define include \"x\"", nullptr},
    };
    for (const auto& c : cases) {
        const auto path = included_path(c.line);
        EXPECT_EQ(path.has_value(), c.path != nullptr) << c.line;
        if (path && c.path) {
            EXPECT_EQ(*path, c.path) << c.line;
        }
    }
    EXPECT_TRUE(is_sdl("SDL.h"));
    EXPECT_TRUE(is_sdl("SDL/SDL_mixer.h"));
    EXPECT_FALSE(is_sdl("demo/sdlish.h"));
}

TEST(Layering, CoreIncludesPointDownOnly) {
    const fs::path root = ZOLM_SOURCE_DIR;
    std::vector<std::string> faults;
    size_t files = 0;
    for (const auto& [module, may_include] : allowed) {
        ASSERT_TRUE(fs::is_directory(root / module)) << module;
        for (const auto& entry : fs::recursive_directory_iterator(root / module)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                const auto path = included_path(line);
                if (!path) continue;
                const std::string target = module_of(*path);
                const bool bad = is_sdl(*path) ||
                                 (project_modules.count(target) && !may_include.count(target));
                if (bad)
                    faults.push_back(fs::relative(entry.path(), root).string() + ":" +
                                     std::to_string(number) + ": " + line);
            }
        }
    }
    EXPECT_GT(files, 0u);
    for (const std::string& f : faults) ADD_FAILURE() << "core include against the module graph: " << f;
}

// Whether a line of code (comments left out) writes to a standard stream: names stdout or
// stderr, or calls printf, puts, perror, std::cout or std::cerr. fprintf and fputs to a stream
// the caller passed in (the matrix printers) are fine.
bool prints(std::string line) {
    line = line.substr(0, line.find("//"));
    const auto call = [&](const std::string& name) {
        for (size_t at = line.find(name + "("); at != std::string::npos; at = line.find(name + "(", at + 1)) {
            const char before = at == 0 ? ' ' : line[at - 1];
            if (!(std::isalnum(static_cast<unsigned char>(before)) || before == '_')) return true;
        }
        return false;
    };
    for (const char* word : {"stdout", "stderr", "std::cout", "std::cerr"})
        if (line.find(word) != std::string::npos) return true;
    return call("printf") || call("puts") || call("perror") || call("putchar");
}

TEST(Layering, PrintDetection) {
    const struct {
        const char* line;
        bool prints;
    } cases[] = {
        {"    std::printf(\"x\\n\");", true},
        {"std::fprintf(stderr, \"%s\\n\", path);", true},
        {"std::fputs(text, stdout);", true},
        {"perror(\"open failed\");", true},
        {"std::snprintf(buf, sizeof buf, \"%u\", ms);", false},
        {"std::fprintf(out, \"%9.3f\", v);", false},
        {"report(Severity::error, Stream::err, text);  // printed on stderr", false},
    };
    for (const auto& c : cases) EXPECT_EQ(prints(c.line), c.prints) << c.line;
}

TEST(Layering, CoreReportsInsteadOfPrinting) {
    const fs::path root = ZOLM_SOURCE_DIR;
    // The console printer the programs install is the one place that writes.
    const fs::path printer = root / "diag" / "diagnostics.cpp";
    std::vector<std::string> faults;
    for (const auto& entry : allowed) {
        for (const auto& file : fs::recursive_directory_iterator(root / entry.first)) {
            const std::string ext = file.path().extension().string();
            if (!file.is_regular_file() || (ext != ".h" && ext != ".cpp") || file.path() == printer) continue;
            std::ifstream in(file.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number)
                if (prints(line))
                    faults.push_back(fs::relative(file.path(), root).string() + ":" + std::to_string(number) + ": " +
                                     line);
        }
    }
    for (const std::string& f : faults) ADD_FAILURE() << "core code printing instead of reporting: " << f;
}

}  // namespace
