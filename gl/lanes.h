// lanes.h — the lane layer: the few operations the renderer's wide paths are written in, once
// per processor, and which of them this process runs.
//
// A lane set is a struct of static functions over N 32-bit integer lanes (I) and N
// single-precision lanes (F); a mask is an I whose lanes are all ones or all zeros:
//   LanesAvx2     8 lanes, x86-64; run only when the processor has AVX2 (checked once)
//   LanesSse      4 lanes, x86-64; SSE2, with SSE4.1's instructions where the build targets it
//   LanesSimd128  4 lanes, WebAssembly SIMD (-msimd128)
//   LanesNeon     4 lanes, arm64
// Lanes4 names the build's four-lane set. The plain build (ZOLM_PLAIN_PATHS) has none.
//
// Each operation does, lane by lane, exactly what the scalar step it stands for does: wrapping
// 32-bit integer arithmetic, the low 32 bits of products, arithmetic shifts on signed values,
// and correctly rounded single-precision operations (never fused: -ffp-contract=off). So
// whatever is written over a lane set gives the plain path's bits on every processor.
//
// The span fills and the per-pixel lighting are written once over a lane set in
// lane_paths.h and instantiated per set (lane_paths.cpp, lane_paths_avx2.cpp).
#pragma once

#include <cstdint>
#include <initializer_list>

// ZOLM_LANES_FOUR: the build has a four-lane set (Lanes4); ZOLM_LANES_AVX2: it has AVX2 too.
#if !defined(ZOLM_PLAIN_PATHS)
#if defined(__x86_64__)
#define ZOLM_LANES_SSE 1
#define ZOLM_LANES_AVX2 1
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#define ZOLM_LANES_SIMD128 1
#include <wasm_simd128.h>
#elif defined(__aarch64__)
#define ZOLM_LANES_NEON 1
#include <arm_neon.h>
#endif
#if defined(ZOLM_LANES_SSE) || defined(ZOLM_LANES_SIMD128) || defined(ZOLM_LANES_NEON)
#define ZOLM_LANES_FOUR 1
#endif
#endif

// The lane sets a process may run, by width.
enum class LaneSet : uint8_t { none = 0, four = 4, eight = 8 };

// The name of the build's set of that width ("AVX2", "SSE4.1", "SSE2", "SIMD128", "NEON"), or
// null where the build has none.
constexpr const char* lane_set_name(LaneSet set) {
    if (set == LaneSet::eight) {
#ifdef ZOLM_LANES_AVX2
        return "AVX2";
#endif
    } else if (set == LaneSet::four) {
#if defined(ZOLM_LANES_SSE) && defined(__SSE4_1__)
        return "SSE4.1";
#elif defined(ZOLM_LANES_SSE)
        return "SSE2";
#elif defined(ZOLM_LANES_SIMD128)
        return "SIMD128";
#elif defined(ZOLM_LANES_NEON)
        return "NEON";
#endif
    }
    return nullptr;
}

// Whether this process runs the set: the build has it, and for AVX2 the processor too. The
// processor is asked once, on the first call (thread-safely); the answer never changes.
inline bool lane_set_runs(LaneSet set) {
    if (set == LaneSet::none || lane_set_name(set) == nullptr) return false;
    if (set == LaneSet::four) return true;
#ifdef ZOLM_LANES_AVX2
    static const bool avx2 = [] {
        __builtin_cpu_init();  // needed when the first call runs before main
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
#else
    return false;
#endif
}

// The widest set that runs here with at most max_width lanes; none when no set does.
inline LaneSet widest_lanes(int max_width) {
    for (const LaneSet set : {LaneSet::eight, LaneSet::four})
        if (int(set) <= max_width && lane_set_runs(set)) return set;
    return LaneSet::none;
}

// Every function defined between ZOLM_AVX2_BEGIN and ZOLM_AVX2_END (the bodies instantiated
// for AVX2) is compiled for AVX2 whatever the build's flags; it may only be called once
// lane_set_runs(LaneSet::eight) said so.
#ifdef ZOLM_LANES_AVX2
#if defined(__clang__)
#define ZOLM_AVX2_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define ZOLM_AVX2_END _Pragma("clang attribute pop")
#else
#define ZOLM_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define ZOLM_AVX2_END _Pragma("GCC pop_options")
#endif
#endif

// The operations every set offers (the AVX2 set shows the intrinsic each stands for):
//   splat(v), splat_f(v), zero(), iota() (lane k holds k)
//   load(p), store(p, v), load_f(p), store_f(p, v): N unaligned words
//   load_first(p, n): lanes k < min(n, N) from p[k], the others 0; reads nothing beyond; n ≥ 1
//   store_where(p, mask, v, n): p[k] = lane k where the mask is set; the mask is clear for
//       k >= n, and those words are not touched
//   gather(base, index), gather_f(base, index): base[index lane by lane]
//   add, sub, mul_low (the low 32 bits of the product), and_, or_, xor_
//   shr<n> (arithmetic), shr_logical<n>, shl<n>, shl_by(v, n) (n the same for every lane)
//   min, max (signed); greater(a, b) (signed a > b); below(a, b) (unsigned a < b)
//   select(mask, a, b): a where the mask is set, else b
//   any(mask), all(mask), bits(mask) (bit k set when lane k is)
//   to_float (nearest), truncate (toward zero, for values below 2^22 in magnitude; anything for
//   NaN), fadd, fmul, fdiv, fsqrt,
//   fgreater(a, b) (false when either is NaN), fmin(a, b) = a < b ? a : b, any_nan(v)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // wide vectors passed between always-inlined functions only

#ifdef ZOLM_LANES_AVX2
#define ZOLM_LANE_OP __attribute__((target("avx2"), always_inline)) static inline
struct LanesAvx2 {
    using I = __m256i;
    using F = __m256;
    static constexpr int N = 8;

    ZOLM_LANE_OP I splat(int32_t v) { return _mm256_set1_epi32(v); }
    ZOLM_LANE_OP F splat_f(float v) { return _mm256_set1_ps(v); }
    ZOLM_LANE_OP I zero() { return _mm256_setzero_si256(); }
    ZOLM_LANE_OP I iota() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    ZOLM_LANE_OP I load(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    ZOLM_LANE_OP void store(int32_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    ZOLM_LANE_OP F load_f(const float* p) { return _mm256_loadu_ps(p); }
    ZOLM_LANE_OP void store_f(float* p, F v) { _mm256_storeu_ps(p, v); }
    ZOLM_LANE_OP I load_first(const int32_t* p, int32_t n) {
        return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), greater(splat(n), iota()));
    }
    ZOLM_LANE_OP void store_where(int32_t* p, I mask, I v, int32_t) {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(p), mask, v);
    }
    ZOLM_LANE_OP I gather(const int32_t* base, I index) {
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), index, 4);
    }
    ZOLM_LANE_OP F gather_f(const float* base, I index) { return _mm256_i32gather_ps(base, index, 4); }

    ZOLM_LANE_OP I add(I a, I b) { return _mm256_add_epi32(a, b); }
    ZOLM_LANE_OP I sub(I a, I b) { return _mm256_sub_epi32(a, b); }
    ZOLM_LANE_OP I mul_low(I a, I b) { return _mm256_mullo_epi32(a, b); }
    ZOLM_LANE_OP I and_(I a, I b) { return _mm256_and_si256(a, b); }
    ZOLM_LANE_OP I or_(I a, I b) { return _mm256_or_si256(a, b); }
    ZOLM_LANE_OP I xor_(I a, I b) { return _mm256_xor_si256(a, b); }
    template <int n>
    ZOLM_LANE_OP I shr(I v) { return _mm256_srai_epi32(v, n); }
    template <int n>
    ZOLM_LANE_OP I shr_logical(I v) { return _mm256_srli_epi32(v, n); }
    template <int n>
    ZOLM_LANE_OP I shl(I v) { return _mm256_slli_epi32(v, n); }
    ZOLM_LANE_OP I shl_by(I v, int32_t n) { return _mm256_sll_epi32(v, _mm_cvtsi32_si128(n)); }
    ZOLM_LANE_OP I min(I a, I b) { return _mm256_min_epi32(a, b); }
    ZOLM_LANE_OP I max(I a, I b) { return _mm256_max_epi32(a, b); }
    ZOLM_LANE_OP I greater(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    ZOLM_LANE_OP I below(I a, I b) {  // flipping the sign bits turns the unsigned order signed
        const I sign = splat(INT32_MIN);
        return _mm256_cmpgt_epi32(_mm256_xor_si256(b, sign), _mm256_xor_si256(a, sign));
    }
    ZOLM_LANE_OP I select(I mask, I a, I b) { return _mm256_blendv_epi8(b, a, mask); }
    ZOLM_LANE_OP int bits(I mask) { return _mm256_movemask_ps(_mm256_castsi256_ps(mask)); }
    ZOLM_LANE_OP bool any(I mask) { return bits(mask) != 0; }
    ZOLM_LANE_OP bool all(I mask) { return bits(mask) == 0xFF; }

    ZOLM_LANE_OP F to_float(I v) { return _mm256_cvtepi32_ps(v); }
    ZOLM_LANE_OP I truncate(F v) { return _mm256_cvttps_epi32(v); }
    ZOLM_LANE_OP F fadd(F a, F b) { return _mm256_add_ps(a, b); }
    ZOLM_LANE_OP F fmul(F a, F b) { return _mm256_mul_ps(a, b); }
    ZOLM_LANE_OP F fdiv(F a, F b) { return _mm256_div_ps(a, b); }
    ZOLM_LANE_OP F fsqrt(F v) { return _mm256_sqrt_ps(v); }
    ZOLM_LANE_OP I fgreater(F a, F b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_GT_OQ)); }
    ZOLM_LANE_OP F fmin(F a, F b) { return _mm256_min_ps(a, b); }
    ZOLM_LANE_OP bool any_nan(F v) { return _mm256_movemask_ps(_mm256_cmp_ps(v, v, _CMP_UNORD_Q)) != 0; }
};
#undef ZOLM_LANE_OP
#endif

// What the four-lane sets share: a span's last, partial group of lanes.
#define ZOLM_LANE_OP __attribute__((always_inline)) static inline
struct PartialLanes {
    // n ≥ 1 (a group holds at least one pixel of its span). Word by word rather than a loop,
    // which compilers turn into a call to memcpy.
    template <class L>
    ZOLM_LANE_OP typename L::I load_first(const int32_t* p, int32_t n) {
        if (n >= 4) return L::load(p);
        const int32_t words[4] = {p[0], n > 1 ? p[1] : 0, n > 2 ? p[2] : 0, 0};
        return L::load(words);
    }
    // Whole groups write back the words they keep; a partial one writes lane by lane.
    template <class L>
    ZOLM_LANE_OP void store_where(int32_t* p, typename L::I mask, typename L::I v, int32_t n) {
        if (n >= 4) return L::store(p, L::select(mask, v, L::load(p)));
        int32_t words[4];
        L::store(words, v);
        const int set = L::bits(mask);
        for (int32_t k = 0; k < n; ++k)
            if (set >> k & 1) p[k] = words[k];
    }
};
#define ZOLM_PARTIAL_LANES(L)                                                                                    \
    ZOLM_LANE_OP I load_first(const int32_t* p, int32_t n) { return PartialLanes::load_first<L>(p, n); }         \
    ZOLM_LANE_OP void store_where(int32_t* p, I mask, I v, int32_t n) { PartialLanes::store_where<L>(p, mask, v, n); }

#ifdef ZOLM_LANES_SSE
struct LanesSse {
    using I = __m128i;
    using F = __m128;
    static constexpr int N = 4;
    ZOLM_PARTIAL_LANES(LanesSse)

    ZOLM_LANE_OP I splat(int32_t v) { return _mm_set1_epi32(v); }
    ZOLM_LANE_OP F splat_f(float v) { return _mm_set1_ps(v); }
    ZOLM_LANE_OP I zero() { return _mm_setzero_si128(); }
    ZOLM_LANE_OP I iota() { return _mm_setr_epi32(0, 1, 2, 3); }
    ZOLM_LANE_OP I load(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    ZOLM_LANE_OP void store(int32_t* p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    ZOLM_LANE_OP F load_f(const float* p) { return _mm_loadu_ps(p); }
    ZOLM_LANE_OP void store_f(float* p, F v) { _mm_storeu_ps(p, v); }
    template <int k>
    ZOLM_LANE_OP int32_t lane(I v) { return _mm_cvtsi128_si32(_mm_shuffle_epi32(v, k)); }
    ZOLM_LANE_OP I gather(const int32_t* base, I i) {
        return _mm_setr_epi32(base[lane<0>(i)], base[lane<1>(i)], base[lane<2>(i)], base[lane<3>(i)]);
    }
    ZOLM_LANE_OP F gather_f(const float* base, I i) {
        return _mm_setr_ps(base[lane<0>(i)], base[lane<1>(i)], base[lane<2>(i)], base[lane<3>(i)]);
    }

    ZOLM_LANE_OP I add(I a, I b) { return _mm_add_epi32(a, b); }
    ZOLM_LANE_OP I sub(I a, I b) { return _mm_sub_epi32(a, b); }
    ZOLM_LANE_OP I mul_low(I a, I b) {
#ifdef __SSE4_1__
        return _mm_mullo_epi32(a, b);
#else  // even and odd lanes' 64-bit products, their low halves interleaved back
        const I even = _mm_mul_epu32(a, b);
        const I odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
        return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                  _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
#endif
    }
    ZOLM_LANE_OP I and_(I a, I b) { return _mm_and_si128(a, b); }
    ZOLM_LANE_OP I or_(I a, I b) { return _mm_or_si128(a, b); }
    ZOLM_LANE_OP I xor_(I a, I b) { return _mm_xor_si128(a, b); }
    template <int n>
    ZOLM_LANE_OP I shr(I v) { return _mm_srai_epi32(v, n); }
    template <int n>
    ZOLM_LANE_OP I shr_logical(I v) { return _mm_srli_epi32(v, n); }
    template <int n>
    ZOLM_LANE_OP I shl(I v) { return _mm_slli_epi32(v, n); }
    ZOLM_LANE_OP I shl_by(I v, int32_t n) { return _mm_sll_epi32(v, _mm_cvtsi32_si128(n)); }
    ZOLM_LANE_OP I select(I mask, I a, I b) {
#ifdef __SSE4_1__
        return _mm_blendv_epi8(b, a, mask);
#else
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
#endif
    }
    ZOLM_LANE_OP I greater(I a, I b) { return _mm_cmpgt_epi32(a, b); }
    ZOLM_LANE_OP I below(I a, I b) {  // flipping the sign bits turns the unsigned order signed
        const I sign = splat(INT32_MIN);
        return _mm_cmpgt_epi32(_mm_xor_si128(b, sign), _mm_xor_si128(a, sign));
    }
    ZOLM_LANE_OP I min(I a, I b) {
#ifdef __SSE4_1__
        return _mm_min_epi32(a, b);
#else
        return select(greater(a, b), b, a);
#endif
    }
    ZOLM_LANE_OP I max(I a, I b) {
#ifdef __SSE4_1__
        return _mm_max_epi32(a, b);
#else
        return select(greater(a, b), a, b);
#endif
    }
    ZOLM_LANE_OP int bits(I mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask)); }
    ZOLM_LANE_OP bool any(I mask) { return bits(mask) != 0; }
    ZOLM_LANE_OP bool all(I mask) { return bits(mask) == 0xF; }

    ZOLM_LANE_OP F to_float(I v) { return _mm_cvtepi32_ps(v); }
    ZOLM_LANE_OP I truncate(F v) { return _mm_cvttps_epi32(v); }
    ZOLM_LANE_OP F fadd(F a, F b) { return _mm_add_ps(a, b); }
    ZOLM_LANE_OP F fmul(F a, F b) { return _mm_mul_ps(a, b); }
    ZOLM_LANE_OP F fdiv(F a, F b) { return _mm_div_ps(a, b); }
    ZOLM_LANE_OP F fsqrt(F v) { return _mm_sqrt_ps(v); }
    ZOLM_LANE_OP I fgreater(F a, F b) { return _mm_castps_si128(_mm_cmpgt_ps(a, b)); }
    ZOLM_LANE_OP F fmin(F a, F b) { return _mm_min_ps(a, b); }
    ZOLM_LANE_OP bool any_nan(F v) { return _mm_movemask_ps(_mm_cmpunord_ps(v, v)) != 0; }
};
using Lanes4 = LanesSse;
#endif

#ifdef ZOLM_LANES_SIMD128
struct LanesSimd128 {
    using I = v128_t;  // one type for both kinds of lane
    using F = v128_t;
    static constexpr int N = 4;
    ZOLM_PARTIAL_LANES(LanesSimd128)

    ZOLM_LANE_OP I splat(int32_t v) { return wasm_i32x4_splat(v); }
    ZOLM_LANE_OP F splat_f(float v) { return wasm_f32x4_splat(v); }
    ZOLM_LANE_OP I zero() { return wasm_i32x4_splat(0); }
    ZOLM_LANE_OP I iota() { return wasm_i32x4_make(0, 1, 2, 3); }
    ZOLM_LANE_OP I load(const int32_t* p) { return wasm_v128_load(p); }
    ZOLM_LANE_OP void store(int32_t* p, I v) { wasm_v128_store(p, v); }
    ZOLM_LANE_OP F load_f(const float* p) { return wasm_v128_load(p); }
    ZOLM_LANE_OP void store_f(float* p, F v) { wasm_v128_store(p, v); }
    ZOLM_LANE_OP I gather(const int32_t* base, I i) {
        return wasm_i32x4_make(base[wasm_i32x4_extract_lane(i, 0)], base[wasm_i32x4_extract_lane(i, 1)],
                               base[wasm_i32x4_extract_lane(i, 2)], base[wasm_i32x4_extract_lane(i, 3)]);
    }
    ZOLM_LANE_OP F gather_f(const float* base, I i) {
        return wasm_f32x4_make(base[wasm_i32x4_extract_lane(i, 0)], base[wasm_i32x4_extract_lane(i, 1)],
                               base[wasm_i32x4_extract_lane(i, 2)], base[wasm_i32x4_extract_lane(i, 3)]);
    }

    ZOLM_LANE_OP I add(I a, I b) { return wasm_i32x4_add(a, b); }
    ZOLM_LANE_OP I sub(I a, I b) { return wasm_i32x4_sub(a, b); }
    ZOLM_LANE_OP I mul_low(I a, I b) { return wasm_i32x4_mul(a, b); }
    ZOLM_LANE_OP I and_(I a, I b) { return wasm_v128_and(a, b); }
    ZOLM_LANE_OP I or_(I a, I b) { return wasm_v128_or(a, b); }
    ZOLM_LANE_OP I xor_(I a, I b) { return wasm_v128_xor(a, b); }
    template <int n>
    ZOLM_LANE_OP I shr(I v) { return wasm_i32x4_shr(v, n); }
    template <int n>
    ZOLM_LANE_OP I shr_logical(I v) { return wasm_u32x4_shr(v, n); }
    template <int n>
    ZOLM_LANE_OP I shl(I v) { return wasm_i32x4_shl(v, n); }
    // As a product: LLVM turns a shift by a count held outside the loop into four scalar shifts.
    ZOLM_LANE_OP I shl_by(I v, int32_t n) { return wasm_i32x4_mul(v, wasm_i32x4_splat(int32_t(1u << n))); }
    ZOLM_LANE_OP I min(I a, I b) { return wasm_i32x4_min(a, b); }
    ZOLM_LANE_OP I max(I a, I b) { return wasm_i32x4_max(a, b); }
    ZOLM_LANE_OP I greater(I a, I b) { return wasm_i32x4_gt(a, b); }
    ZOLM_LANE_OP I below(I a, I b) { return wasm_u32x4_lt(a, b); }
    ZOLM_LANE_OP I select(I mask, I a, I b) { return wasm_v128_bitselect(a, b, mask); }
    ZOLM_LANE_OP int bits(I mask) { return int(wasm_i32x4_bitmask(mask)); }
    ZOLM_LANE_OP bool any(I mask) { return wasm_v128_any_true(mask); }
    ZOLM_LANE_OP bool all(I mask) { return wasm_i32x4_all_true(mask); }

    ZOLM_LANE_OP F to_float(I v) { return wasm_f32x4_convert_i32x4(v); }
    // Rounded toward zero to a whole float, which plus 1.5·2^23 is exact and holds the whole
    // number in its low mantissa bits (cheaper than the saturating conversion's range checks).
    ZOLM_LANE_OP I truncate(F v) {
        const F magic = wasm_f32x4_splat(12582912.0f);
        return wasm_i32x4_sub(wasm_f32x4_add(wasm_f32x4_trunc(v), magic), magic);
    }
    ZOLM_LANE_OP F fadd(F a, F b) { return wasm_f32x4_add(a, b); }
    ZOLM_LANE_OP F fmul(F a, F b) { return wasm_f32x4_mul(a, b); }
    ZOLM_LANE_OP F fdiv(F a, F b) { return wasm_f32x4_div(a, b); }
    ZOLM_LANE_OP F fsqrt(F v) { return wasm_f32x4_sqrt(v); }
    ZOLM_LANE_OP I fgreater(F a, F b) { return wasm_f32x4_gt(a, b); }
    ZOLM_LANE_OP F fmin(F a, F b) { return wasm_f32x4_pmin(b, a); }  // pmin(x, y) = y < x ? y : x
    ZOLM_LANE_OP bool any_nan(F v) { return wasm_v128_any_true(wasm_f32x4_ne(v, v)); }
};
using Lanes4 = LanesSimd128;
#endif

#ifdef ZOLM_LANES_NEON
struct LanesNeon {
    using I = int32x4_t;
    using F = float32x4_t;
    static constexpr int N = 4;
    ZOLM_PARTIAL_LANES(LanesNeon)

    ZOLM_LANE_OP I splat(int32_t v) { return vdupq_n_s32(v); }
    ZOLM_LANE_OP F splat_f(float v) { return vdupq_n_f32(v); }
    ZOLM_LANE_OP I zero() { return vdupq_n_s32(0); }
    ZOLM_LANE_OP I iota() {
        static constexpr int32_t k[4] = {0, 1, 2, 3};
        return vld1q_s32(k);
    }
    ZOLM_LANE_OP I load(const int32_t* p) { return vld1q_s32(p); }
    ZOLM_LANE_OP void store(int32_t* p, I v) { vst1q_s32(p, v); }
    ZOLM_LANE_OP F load_f(const float* p) { return vld1q_f32(p); }
    ZOLM_LANE_OP void store_f(float* p, F v) { vst1q_f32(p, v); }
    ZOLM_LANE_OP I gather(const int32_t* base, I i) {
        I v = vld1q_dup_s32(base + vgetq_lane_s32(i, 0));
        v = vld1q_lane_s32(base + vgetq_lane_s32(i, 1), v, 1);
        v = vld1q_lane_s32(base + vgetq_lane_s32(i, 2), v, 2);
        return vld1q_lane_s32(base + vgetq_lane_s32(i, 3), v, 3);
    }
    ZOLM_LANE_OP F gather_f(const float* base, I i) {
        F v = vld1q_dup_f32(base + vgetq_lane_s32(i, 0));
        v = vld1q_lane_f32(base + vgetq_lane_s32(i, 1), v, 1);
        v = vld1q_lane_f32(base + vgetq_lane_s32(i, 2), v, 2);
        return vld1q_lane_f32(base + vgetq_lane_s32(i, 3), v, 3);
    }

    ZOLM_LANE_OP I add(I a, I b) { return vaddq_s32(a, b); }
    ZOLM_LANE_OP I sub(I a, I b) { return vsubq_s32(a, b); }
    ZOLM_LANE_OP I mul_low(I a, I b) { return vmulq_s32(a, b); }
    ZOLM_LANE_OP I and_(I a, I b) { return vandq_s32(a, b); }
    ZOLM_LANE_OP I or_(I a, I b) { return vorrq_s32(a, b); }
    ZOLM_LANE_OP I xor_(I a, I b) { return veorq_s32(a, b); }
    template <int n>  // the immediate forms take shifts of 1 and more
    ZOLM_LANE_OP I shr(I v) {
        if constexpr (n == 0) return v;
        else return vshrq_n_s32(v, n);
    }
    template <int n>
    ZOLM_LANE_OP I shr_logical(I v) {
        if constexpr (n == 0) return v;
        else return vreinterpretq_s32_u32(vshrq_n_u32(vreinterpretq_u32_s32(v), n));
    }
    template <int n>
    ZOLM_LANE_OP I shl(I v) { return vshlq_n_s32(v, n); }
    ZOLM_LANE_OP I shl_by(I v, int32_t n) { return vshlq_s32(v, vdupq_n_s32(n)); }
    ZOLM_LANE_OP I min(I a, I b) { return vminq_s32(a, b); }
    ZOLM_LANE_OP I max(I a, I b) { return vmaxq_s32(a, b); }
    ZOLM_LANE_OP I greater(I a, I b) { return vreinterpretq_s32_u32(vcgtq_s32(a, b)); }
    ZOLM_LANE_OP I below(I a, I b) {
        return vreinterpretq_s32_u32(vcltq_u32(vreinterpretq_u32_s32(a), vreinterpretq_u32_s32(b)));
    }
    ZOLM_LANE_OP I select(I mask, I a, I b) { return vbslq_s32(vreinterpretq_u32_s32(mask), a, b); }
    ZOLM_LANE_OP int bits(I mask) {
        static constexpr uint32_t bit[4] = {1, 2, 4, 8};
        return int(vaddvq_u32(vandq_u32(vreinterpretq_u32_s32(mask), vld1q_u32(bit))));
    }
    ZOLM_LANE_OP bool any(I mask) { return vmaxvq_u32(vreinterpretq_u32_s32(mask)) != 0; }
    ZOLM_LANE_OP bool all(I mask) { return vminvq_u32(vreinterpretq_u32_s32(mask)) != 0; }

    ZOLM_LANE_OP F to_float(I v) { return vcvtq_f32_s32(v); }
    ZOLM_LANE_OP I truncate(F v) { return vcvtq_s32_f32(v); }
    ZOLM_LANE_OP F fadd(F a, F b) { return vaddq_f32(a, b); }
    ZOLM_LANE_OP F fmul(F a, F b) { return vmulq_f32(a, b); }
    ZOLM_LANE_OP F fdiv(F a, F b) { return vdivq_f32(a, b); }
    ZOLM_LANE_OP F fsqrt(F v) { return vsqrtq_f32(v); }
    ZOLM_LANE_OP I fgreater(F a, F b) { return vreinterpretq_s32_u32(vcgtq_f32(a, b)); }
    ZOLM_LANE_OP F fmin(F a, F b) { return vbslq_f32(vcltq_f32(a, b), a, b); }
    ZOLM_LANE_OP bool any_nan(F v) { return vminvq_u32(vceqq_f32(v, v)) == 0; }
};
using Lanes4 = LanesNeon;
#endif


#undef ZOLM_PARTIAL_LANES
#undef ZOLM_LANE_OP

#pragma GCC diagnostic pop
