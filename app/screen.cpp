// screen.cpp — the installed screen hooks and the demo's frame composed onto them.
#include "app/screen.h"

namespace {

Screen the_screen;  // the front end's, installed once at start

}  // namespace

void set_screen(const Screen& screen) { the_screen = screen; }

const Screen& current_screen() { return the_screen; }

DemoFrame show_demo_frame(uint32_t t) {
    if (t > get_demo_end()) return DemoFrame{true, 0};
    uint32_t* pixels = the_screen.lock ? the_screen.lock() : nullptr;
    if (!pixels) return DemoFrame{};  // no screen installed: nothing to draw on
    FrameTarget target(pixels);
    const DemoFrame frame = run_demo(target, t);
    if (the_screen.unlock) the_screen.unlock();
    if (the_screen.flip) the_screen.flip();
    return frame;
}
