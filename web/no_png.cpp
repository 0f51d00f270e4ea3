// no_png.cpp — the golden frames' PNG files in the WebAssembly build of the tests, which has
// no libpng: nothing can be read or written, and the golden-frame tests are not run there.
#include "tests/support/frame_png.h"

namespace zt {

bool write_frame_png(const Image&, const std::string&) { return false; }
bool read_frame_png(const std::string&, Frame&) { return false; }

}  // namespace zt
