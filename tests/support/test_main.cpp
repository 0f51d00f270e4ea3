// test_main.cpp — the tests' entry point: like a program, the test process prints what the
// library reports, so tests of messages read them from the standard streams.
#include <gtest/gtest.h>

#include "diag/diagnostics.h"

int main(int argc, char** argv) {
    set_diagnostic_sink(print_diagnostic);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
