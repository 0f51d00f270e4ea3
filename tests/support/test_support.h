// test_support.h — helpers shared by the test folders: scratch folders and golden frames.
//
// Golden frames are PNG files in tests/golden/<name>.png, full size and lossless (every byte
// of every pixel, see frame_png.h), compared pixel for pixel. A failing check writes the
// expected frame, the actual one and a difference picture to <build>/failures/ and names the
// first differing pixels. Run the tests with UPDATE_GOLDEN=1 in the environment
// (`UPDATE_GOLDEN=1 make test-release`) to rewrite the files from the frames drawn now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "diag/diagnostics.h"
#include "image/image.h"

namespace zt {

// The sink a test hands a part: every report goes on to the process-wide sink, which prints
// it as a program does (test_main.cpp), so tests of messages read the standard streams.
const DiagnosticSink& process_sink();

// A fresh, empty folder under the build tree, unique to the calling test.
std::string scratch_dir();

// Writes bytes to a file, creating or truncating it.
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// Checks frame against tests/golden/<name>.png; see the header comment.
void expect_golden(const Image& frame, const std::string& name);

// Compares two frames pixel by pixel; on a difference writes name.expected.png,
// name.actual.png and name.diff.png under <build>/failures and names the first differences.
void expect_frames_equal(const Image& expected, const Image& actual, const std::string& name);

}  // namespace zt
