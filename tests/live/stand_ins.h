// stand_ins.h — parts that draw nothing, registered once per test process under the names
// the scripts use, so that timeline and session tests need no effect data. "slimy" stands for
// a part with a history of two past frames: it records the times it is drawn at and counts
// how often it forgets.
#pragma once

#include <cstdint>
#include <vector>

#include "demo/demo.h"

namespace live_test {

inline void no_run(uint32_t, int32_t) {}
inline bool no_init() { return true; }
inline std::vector<uint32_t> slimy_runs;
inline int slimy_forgets = 0;
inline void record_run(uint32_t t, int32_t) { slimy_runs.push_back(t); }
inline void count_forget() { ++slimy_forgets; }

// The registry outlives the tests: register the stand-ins once.
inline void register_stand_ins() {
    static const bool done = [] {
        add_part(Part{no_init, record_run, nullptr, 2, count_forget}, "slimy");
        for (const char* name : {"tunnel", "radial"}) add_part(Part{no_init, no_run}, name);
        return true;
    }();
    (void)done;
}

}  // namespace live_test
