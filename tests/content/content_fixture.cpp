// content_fixture.cpp — the shared generator run and the program runner of the content tests.
#include "tests/content/content_fixture.h"

#include <gtest/gtest.h>
#include <fcntl.h>     // open: the lock file
#include <sys/file.h>  // flock: one generator run shared by parallel test processes
#include <sys/wait.h>  // WIFEXITED: the status std::system returns
#include <unistd.h>    // getpid: log names unique to this test process

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace content_test {

std::string tool(const std::string& name) { return std::string(ZOLM_BIN_DIR) + "/" + name; }

int run(const std::string& command, std::string* output) {
    static int serial = 0;
    const std::string log = std::string(ZOLM_BIN_DIR) + "/scratch/content-run-" + std::to_string(getpid()) + "-" +
                            std::to_string(serial++) + ".log";
    fs::create_directories(fs::path(log).parent_path());
    const int status = std::system(("(" + command + ") >'" + log + "' 2>&1").c_str());
    if (output) {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        *output = text.str();
    }
    fs::remove(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool on_path(const std::string& program) { return run("command -v " + program) == 0; }

const std::string& generated_dir() {
    // ctest runs each test as its own process, several at once: the first one to get the lock
    // generates, the others reuse its output until the generator is rebuilt.
    static const std::string dir = [] {
        const std::string d = std::string(ZOLM_BIN_DIR) + "/scratch/content-generated";
        fs::create_directories(fs::path(d).parent_path());
        const int lock = open((d + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
        flock(lock, LOCK_EX);
        const fs::path stamp = d + "/.complete";
        std::error_code ec;
        if (!fs::exists(stamp) || fs::last_write_time(tool("zolm-mkdata"), ec) > fs::last_write_time(stamp, ec)) {
            fs::remove_all(d);
            std::string out;
            const int status = run(tool("zolm-mkdata") + " " + d + " --bars " + std::to_string(kTestBars), &out);
            EXPECT_EQ(status, 0) << out;
            if (status == 0) std::ofstream(stamp.string()) << "complete\n";
        }
        flock(lock, LOCK_UN);
        close(lock);
        return d;
    }();
    return dir;
}

}  // namespace content_test
