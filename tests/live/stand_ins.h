// stand_ins.h — parts that draw nothing, registered once per test process under the names
// the scripts use, so that timeline and session tests need no effect data.
#pragma once

#include "demo/demo.h"

namespace live_test {

inline void no_run(uint32_t, int32_t) {}
inline bool no_init() { return true; }

// The registry outlives the tests: register the stand-ins once.
inline void register_stand_ins() {
    static const bool done = [] {
        for (const char* name : {"slimy", "tunnel", "radial"}) add_part(Part{no_init, no_run}, name);
        return true;
    }();
    (void)done;
}

}  // namespace live_test
