// stand_ins.h — parts that draw nothing, registered once per test process under the names
// the scripts use, so that timeline and session tests need no effect data. "slimy" stands for
// a part with a history of two past frames: it records the times it is drawn at and counts
// how often it forgets.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "demo/demo.h"

namespace live_test {

inline std::vector<uint32_t> slimy_runs;
inline int slimy_forgets = 0;

// Draws nothing; with a history it records its times and counts how often it forgets.
class StandIn final : public Part {
public:
    explicit StandIn(uint32_t history = 0) : history_(history) {}
    bool init(const DiagnosticSink&, const LoadProgress&) override { return true; }
    void run(FrameTarget&, uint32_t t, int32_t) override {
        if (history_ > 0) slimy_runs.push_back(t);
    }
    // One value, so that scripts can set keys on every stand-in.
    const PartValueTable& values() const override {
        static const PartValueTable table = {{"speed", 1.0f, "a speed"}};
        return table;
    }
    uint32_t history_frames() const override { return history_; }
    void forget() override { ++slimy_forgets; }

private:
    uint32_t history_;
};

// The registry outlives the tests: register the stand-ins once.
inline void register_stand_ins() {
    static const bool done = [] {
        add_part(std::make_unique<StandIn>(2), "slimy");
        for (const char* name : {"tunnel", "radial"}) add_part(std::make_unique<StandIn>(), name);
        return true;
    }();
    (void)done;
}

}  // namespace live_test
