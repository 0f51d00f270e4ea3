// test_support.h — helpers shared by the test folders: scratch folders and golden frames.
//
// Golden frames are kept as 64-bit checksums in the tests. Every passing check also caches
// the frame under <build>/golden/<name>.ppm, so that when a later change breaks it the
// failure can write the actual frame and a difference picture beside that expected one and
// name the first differing pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image.h"

namespace zt {

// A fresh, empty folder under the build tree, unique to the calling test.
std::string scratch_dir();

// Writes bytes to a file, creating or truncating it.
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// FNV-1a over the pixels' 32-bit values (fourth byte included).
uint64_t frame_checksum(const uint32_t* pixels, size_t count);

// Checks frame against the expected checksum; see the header comment for what a failure leaves.
void expect_golden(const Image& frame, const std::string& name, uint64_t expected);

// Compares two frames pixel by pixel; on a difference writes name.expected.ppm,
// name.actual.ppm and name.diff.ppm under <build>/failures and names the first differences.
void expect_frames_equal(const Image& expected, const Image& actual, const std::string& name);

}  // namespace zt
