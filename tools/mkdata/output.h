// output.h — writing the generated files so that a failure never leaves a partial file behind.
//
// Every file is written under "<name>.part", made new beside its final name (never through a
// link standing there), and renamed into place only once it is complete; a regular file under
// the final name is replaced, a folder or FIFO there left as it is (image/output_file.h).
// Errors come back as text naming the file and the reason.
// Safe to call from several threads for different files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/canvas.h"

namespace mk {

// Creates the folder and its parents if needed.
bool make_folder(const std::string& path, std::string& error);
// Writes a raw PPM (P6, 255).
bool write_picture(const std::string& path, const Picture& picture, std::string& error);
bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace mk
