// reload.cpp — re-reading the script with rollback, and catching what the readers print.
#include "tools/live/reload.h"

#include <unistd.h>  // dup, dup2: the readers print straight to the standard streams

#include <cstdio>
#include <sstream>

#include "demo/demo.h"
#include "demo/demoscript.h"
#include "demo/overlays.h"
#include "tools/live/schedule.h"

namespace {

// Sends standard output and standard error into a temporary file while it lives; text()
// ends the capture and returns what was printed.
class Capture {
public:
    Capture() : file_(std::tmpfile()) {
        if (!file_) return;
        std::fflush(stdout);
        std::fflush(stderr);
        saved_out_ = dup(STDOUT_FILENO);
        saved_err_ = dup(STDERR_FILENO);
        dup2(fileno(file_), STDOUT_FILENO);
        dup2(fileno(file_), STDERR_FILENO);
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    ~Capture() { text(); }

    std::string text() {
        if (!file_) return {};
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(saved_out_, STDOUT_FILENO);
        dup2(saved_err_, STDERR_FILENO);
        close(saved_out_);
        close(saved_err_);
        std::string out;
        std::rewind(file_);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) out.append(buffer, n);
        std::fclose(file_);
        file_ = nullptr;
        return out;
    }

private:
    FILE* file_;
    int saved_out_ = -1;
    int saved_err_ = -1;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// Reads the script into a cleared schedule; false when it must not stay in force.
bool read_fresh(const std::string& path) {
    clear_schedule();
    if (!process_demo_script(path.c_str())) {
        std::printf("ERROR: bad demoscript\n");
        return false;
    }
    end_demo_at(scheduled_end());  // what init_demo fixes at start-up
    return load_slides();
}

}  // namespace

ReloadResult reload_script(const std::string& path) {
    const Schedule previous = current_schedule();
    ReloadResult result;
    std::string printed;
    {
        Capture capture;
        result.ok = read_fresh(path);
        if (!result.ok && !restore_schedule(previous))
            std::printf("a picture of the previous schedule could not be read again\n");
        printed = capture.text();
    }
    std::fputs(printed.c_str(), stdout);
    result.messages = lines_of(printed);
    if (!result.ok) {
        result.messages.push_back(kept_schedule_note);
        std::printf("%s\n", kept_schedule_note);
    }
    std::fflush(stdout);
    return result;
}
