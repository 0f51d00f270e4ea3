// test_soak.cpp — a thousand consecutive frames of each part with flat memory after warm-up.
//
// Runs build/zolm-render soak, which composes the frames and compares its resident size after
// the warm-up with the size at the end. Skipped under AddressSanitizer, whose quarantine and
// shadow memory make resident sizes say nothing about the program's own allocations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/parts.h"
#include "tests/app/fixture.h"
#include "tests/support/test_support.h"

namespace {

class Soak : public testing::TestWithParam<const char*> {};

TEST_P(Soak, ThousandFramesKeepMemoryFlat) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "resident sizes are meaningless under AddressSanitizer";
#endif
    const std::string part = GetParam();
    const std::string dir = zt::scratch_dir();
    fx::write_demo_folder(dir, ("inst " + part + " 0 25000\n").c_str());
    const fx::Run r = fx::run_in(dir, "zolm-render", "soak 1000");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("soak: 1000 frames"), std::string::npos) << r.out;
}

// A part that first draws late: its first frames build its tables, which a baseline taken
// after the first 120 frames would count as a leak. The baseline waits for its 120th frame.
TEST(SoakBaseline, WaitsUntilEveryScheduledPartHasDrawn) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "resident sizes are meaningless under AddressSanitizer";
#endif
    const std::string dir = zt::scratch_dir();
    // The tunnel draws 40 frames (0 to 975 ms), the slime cube from frame 800 on.
    fx::write_demo_folder(dir, "inst tunnel 0 1000\ninst slimy 20000 25000\n");
    fx::Run r = fx::run_in(dir, "zolm-render", "soak 1000");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("soak: 1000 frames, resident "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" KiB after 920 frames, "), std::string::npos) << r.out;

    r = fx::run_in(dir, "zolm-render", "soak 920");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zolm-render: this script needs a soak of more than 920 frames: every part draws first\n");
}

// Every part of the part table.
std::vector<const char*> part_names() {
    std::vector<const char*> names;
    for (const PartKind& kind : part_table()) names.push_back(kind.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(EveryPart, Soak, testing::ValuesIn(part_names()),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
