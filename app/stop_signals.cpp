// stop_signals.cpp — the handler only records the signal; the main loop acts on it.
#include "app/stop_signals.h"

#include <signal.h>

namespace {

volatile sig_atomic_t caught = 0;

void on_stop_signal(int signal_number) {
    if (caught == 0) caught = signal_number;
}

}  // namespace

void catch_stop_signals(std::initializer_list<int> signals) {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked write returns EINTR and the caller looks
    for (const int s : signals) sigaction(s, &action, nullptr);
}

int stop_signal() { return caught; }

bool stop_requested() { return caught != 0; }
