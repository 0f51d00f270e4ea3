// test_soak.cpp — a thousand consecutive frames of each part with flat memory after warm-up.
//
// Runs build/zolm-render soak, which composes the frames and compares its resident size after
// the warm-up with the size at the end. Skipped under AddressSanitizer, whose quarantine and
// shadow memory make resident sizes say nothing about the program's own allocations.
#include <gtest/gtest.h>

#include <string>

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

INSTANTIATE_TEST_SUITE_P(EveryPart, Soak,
                         testing::Values("slimy", "tunnel", "radial", "amiga", "glow", "eclipse"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
