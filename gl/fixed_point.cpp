// fixed_point.cpp — the sine and cosine tables behind fixed_sin and fixed_cos.
#include "gl/fixed_point.h"

#include <cmath>  // sin, cos for the table entries

namespace {

// Both tables, built once during start-up and never written again, so any thread may read them.
struct sin_cos_tables_t {
    fixed sin[256];
    fixed cos[256];
    sin_cos_tables_t() {
        for (int i = 0; i < 256; ++i) {
            const float angle = float(i * 0.024543692578125);  // 6.2831853 / 256, in single precision
            sin[i] = double_to_int(std::sin(double(angle)) * 65536);
            cos[i] = double_to_int(std::cos(double(angle)) * 65536);
        }
    }
};
const sin_cos_tables_t tables;

// Signed table index of an angle. The factor 255 (not 256) makes one full turn land on 255.
int lut_index(fixed angle) {
    const int64_t turns = int64_t(angle) * 65536 / 411774;  // 411774 = 2π in fixed
    const int64_t k = (turns * 255) >> 16;                 // flooring shift
    return int(k % 256);                                   // keeps the sign of k
}

}  // namespace

fixed fixed_sin(fixed angle) {
    const int i = lut_index(angle);
    return i >= 0 ? tables.sin[i] : -tables.sin[-i];
}

fixed fixed_cos(fixed angle) {
    const int i = lut_index(angle);
    return tables.cos[i < 0 ? -i : i];
}
