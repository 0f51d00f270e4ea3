// part_values.h — what the timeline hands a part when a track moves one of its values, for
// testing parts on their own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "demo/part.h"
#include "tests/support/test_support.h"

namespace zt {

// Every value of part's table at its default, but name (if given) at value.
inline std::vector<float> values_with(const Part& part, const std::string& name = "", float value = 0) {
    std::vector<float> values;
    bool found = name.empty();
    for (const PartValue& v : part.values()) {
        found = found || name == v.name;
        values.push_back(name == v.name ? value : v.default_value);
    }
    if (!found) ADD_FAILURE() << name << ": no such value";
    return values;
}

// Case of a part's frame with one value moved (none: value empty) and the golden frame it makes.
struct ValueCase {
    uint32_t time;
    const char* value;  // "" hands the defaults over: today's frame
    float to;
    const char* golden;
};

// Draws each case with part into target after reset (which clears the pixels and whatever
// history the part keeps), after lead_in frames 100 ms apart before it for a part whose
// picture shows its past frames: the frame must match its golden picture, and a moved value
// must change the frame the defaults give at that time.
inline void expect_value_frames(Part& part, FrameTarget& target, const std::vector<ValueCase>& cases,
                                const std::function<void()>& reset, uint32_t lead_in = 0) {
    const auto draw = [&](uint32_t time, const std::vector<float>& values) {
        reset();
        target.values = PartValues{values.data(), values.size()};
        for (uint32_t k = lead_in; k > 0; --k) part.run(target, time - k * 100, 0);
        part.run(target, time, 0);
        target.values = PartValues{};
        return std::vector<uint32_t>(target.fb, target.fb + frame_pixels);
    };
    for (const ValueCase& c : cases) {
        const std::string moved = c.value;
        const std::vector<uint32_t> frame = draw(c.time, values_with(part, moved, c.to));
        expect_golden(target.fbimg, c.golden);
        if (!moved.empty()) {
            EXPECT_NE(frame, draw(c.time, values_with(part))) << c.golden << ": " << moved << " changed nothing";
        }
    }
}

}  // namespace zt
