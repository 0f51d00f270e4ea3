// part_values.h — the values a part draws with, as the part declares them and as the timeline
// hands them over for one frame; kept apart from part.h so that the script reader, which
// checks the names, needs nothing of frames.
#pragma once

#include <cstddef>
#include <vector>

// One value a part draws with, as it declares it: the name scripts set keys on
// ("<part>.<name>"), the value it has when no track sets it (today's constant, so an
// unkeyed frame is what it always was), and what it changes in the picture.
struct PartValue {
    const char* name;
    float default_value;
    const char* meaning;
};
using PartValueTable = std::vector<PartValue>;
using PartValueTables = std::vector<PartValueTable>;  // by part index

// The values one part draws its frame with, as the timeline evaluated their tracks at the
// part's frame time: one float per entry of the part's table, or none (every value at its
// default) when the part is run outside the timeline.
struct PartValues {
    const float* values = nullptr;
    size_t count = 0;
};

// A value where the part computes in double precision with a constant that a float cannot
// hold exactly (1.6): the constant itself while the value is the constant's float, so a frame
// without a track is what it always was.
inline double exact_value(float value, double constant) {
    return value == float(constant) ? constant : double(value);
}
