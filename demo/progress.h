// progress.h — the loading bar as a value passed down from the front end: a callback that shows
// a fraction, and the stretch of the bar the current step of start-up may fill.
//
// The timeline hands each part its stretch while the part initialises; a part that builds long
// tables (eclipse) moves the bar through that stretch itself. Nothing here draws: the front
// end's callback does. The front end may also be asked to quit during the start-up: a part
// that loops over long work asks stopping() between rounds and, when it holds, returns at once
// (its tables unfinished); the front end then abandons the start-up.
#pragma once

struct LoadProgress {
    void (*show)(float fraction) = nullptr;  // null: nobody watches, reports go nowhere
    float from = 0.0f;                       // where the bar stands when the step starts
    float to = 1.0f;                         // where the timeline moves it once the step ends
    bool (*stop)() = nullptr;                // null: the start-up is never stopped

    void report(float fraction) const {
        if (show) show(fraction);
    }
    bool stopping() const { return stop && stop(); }
};
