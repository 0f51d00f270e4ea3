// portable_math.h — sine, cosine and arc cosine computed by our own code, so that every
// platform (the native build and the WebAssembly build alike) gets the same bits.
//
// The C libraries differ in the last bit of these functions, and in the tunnel such a bit
// reaches pixels. sin and cos are correctly rounded (double-double evaluation) for every
// double. sinf, cosf and acosf give exactly the bits of Debian's C library on x86-64 for
// every float, whose own approximations are not always correctly rounded: the tunnel's
// pixels came from them. Large arguments are reduced with the exact bits of 2/pi;
// build/check_sincosf compares sinf and cosf with the C library over all 2^32 inputs.
// Pure functions, safe on any thread.
#pragma once

namespace pm {

double sin(double x);
double cos(double x);
float sinf(float x);
float cosf(float x);
float acosf(float x);

}  // namespace pm
