// lane_paths_avx2.cpp — the wide paths instantiated for AVX2, x86-64 only. They are compiled
// for AVX2 whatever the build's flags and run only where the processor has it (lane_paths).
#include "gl/lanes.h"

#ifdef ZOLM_LANES_AVX2
// Everything the bodies use is included first, so that only the bodies below are compiled
// for AVX2: an inline function of a shared header compiled here must not need AVX2.
#include <utility>

#include "gl/shade.h"
#include "gl/spans.h"

ZOLM_AVX2_BEGIN
#include "gl/lane_paths.h"

extern const lane_paths_t eight_lane_paths;
constexpr lane_paths_t eight_lane_paths = LanePaths<LanesAvx2>::paths();
ZOLM_AVX2_END
#endif
