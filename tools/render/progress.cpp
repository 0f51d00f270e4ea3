// progress.cpp — the progress line of the whole-demo modes on standard error.
#include <unistd.h>  // isatty: rewrite the line in place only on a terminal

#include <cstdio>

#include "tools/render/render.h"

Progress::Progress(uint32_t total) : total_(total), tty_(isatty(STDERR_FILENO) == 1) {}

void Progress::update(uint32_t done) {
    const double elapsed = seconds_since_start();
    const bool last = done == total_;
    if (tty_ ? (elapsed - shown_ < 0.25 && !last) : (done * 10 / total_ == shown_tenth_ && !last)) return;
    shown_ = elapsed;
    shown_tenth_ = done * 10 / total_;
    const double rate = elapsed > 0 ? done / elapsed : 0;
    const int left = rate > 0 ? int((total_ - done) / rate + 0.5) : 0;
    std::fprintf(stderr, "%szolm-render: frame %u/%u  %.1f fps  %d:%02d left   %s", tty_ ? "\r" : "",
                 unsigned(done), unsigned(total_), rate, left / 60, left % 60, tty_ && !last ? "" : "\n");
    std::fflush(stderr);
}

double Progress::seconds_since_start() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}
