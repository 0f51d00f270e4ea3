// stop_signals.h — turning SIGINT, SIGTERM (and SIGHUP where asked) into a request to stop
// that the main loop polls, so the programs end in order instead of dying mid-frame.
//
// One process-wide flag, set from the signal handler and read by the main thread.
#pragma once

#include <initializer_list>

// Installs the handler for each given signal. Install it before SDL starts: SDL keeps a
// handler it finds in place instead of turning the signal into a quit event.
void catch_stop_signals(std::initializer_list<int> signals);

// The first caught signal, 0 while none has arrived.
int stop_signal();
// Whether a signal has arrived: the start-up's stop test (app/startup.h).
bool stop_requested();
