// lane_paths.cpp — the wide paths instantiated for the build's four-lane set (SSE on x86-64,
// SIMD128 in WebAssembly, NEON on arm64); the plain build and other processors have none.
#include "gl/lane_paths.h"

#ifdef ZOLM_LANES_FOUR
extern const lane_paths_t four_lane_paths;
constexpr lane_paths_t four_lane_paths = LanePaths<Lanes4>::paths();
#endif
