// content_fixture.h — shared by the content tests: the generator's output, made once per
// test binary, and running the tools as programs.
#pragma once

#include <string>

namespace content_test {

// Bars of music the shared run generates: enough to test the encoding, quick under ASan.
constexpr int kTestBars = 2;

// A run folder whose data/ holds everything zolm-mkdata writes (with a kTestBars song).
const std::string& generated_dir();

// Runs a shell command; returns its exit status and, when output is given, its standard
// output and standard error together.
int run(const std::string& command, std::string* output = nullptr);

// Full path of a program in the build folder, e.g. tool("zolm-mkdata").
std::string tool(const std::string& name);

// Whether an executable of that name is on PATH.
bool on_path(const std::string& program);

}  // namespace content_test
