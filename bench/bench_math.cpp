// bench_math.cpp — costs of the vector math the tunnel relies on (its per-pixel direction
// table and per-frame rotation), of the heavier matrix and quaternion operations, and of our
// own sine below and beyond the simple reduction.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "math/matrix.h"
#include "math/portable_math.h"
#include "math/quat.h"
#include "plainmath/matrix_c.h"
#include "plainmath/quat_c.h"

namespace {

// The tunnel's 640×480 table of normalised view directions.
void BM_normalize_view_table(benchmark::State& state) {
    std::vector<Vector3> table(640 * 480);
    for (auto _ : state) {
        for (int row = 0; row < 480; ++row) {
            const float y = float(row - 240) * 0.004166667f;
            for (int col = 0; col < 640; ++col) {
                const float x = float(col - 320) * 0.003125f * 1.3333334f;
                table[size_t(row) * 640 + size_t(col)] = Vector3(x, y, 1).normalized();
            }
        }
        benchmark::DoNotOptimize(table.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_normalize_view_table);

// What the tunnel does each time its angles change: one Euler rotation, two axes.
void BM_euler_rotation_axes(benchmark::State& state) {
    Vector2 angles(0.1f, -0.2f);
    for (auto _ : state) {
        Matrix3x3 m;
        m.set_rotation(angles);
        const Vector3 dir = Vector3(0, 0, 1).transformed(m);
        const Vector3 diry = Vector3(1, 0, 0).transformed(m);
        benchmark::DoNotOptimize(dir);
        benchmark::DoNotOptimize(diry);
        angles.x += 1e-4f;
    }
}
BENCHMARK(BM_euler_rotation_axes);

void BM_matrix4x4_inverse(benchmark::State& state) {
    Matrix4x4 m;
    m.set_rotation(Vector3(0.3f, -0.7f, 1.1f));
    m.translate(Vector3(1, 2, 3));
    for (auto _ : state) {
        benchmark::DoNotOptimize(m);
        const Matrix4x4 inv = m.inverse();
        benchmark::DoNotOptimize(inv);
    }
}
BENCHMARK(BM_matrix4x4_inverse);

void BM_m4_inverse_in_place(benchmark::State& state) {
    float m[4][4] = {{4, 1, 0, 2}, {1, 5, 1, 0}, {0, 1, 6, 1}, {2, 0, 1, 7}};
    for (auto _ : state) {
        m4_inverse(m, m);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_m4_inverse_in_place);

void BM_quaternion_rotate_vector(benchmark::State& state) {
    const Quaternion q(Vector3(0.6f, 0.8f, 0), 0.9f);
    Vector3 v(1, 2, 3);
    for (auto _ : state) {
        v.transform(q);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_quaternion_rotate_vector);

void BM_slerp(benchmark::State& state) {
    const Quaternion p(Vector3(0, 0, 1), 0.3f), q(Vector3(0, 1, 0), 1.4f);
    const vec4_t a{p.v.x, p.v.y, p.v.z, p.s}, b{q.v.x, q.v.y, q.v.z, q.s};
    float t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(slerp(p, q, t));
        benchmark::DoNotOptimize(quat_slerp(a, b, t));
        t = t < 1 ? t + 0.001f : 0;
    }
}
BENCHMARK(BM_slerp);

// 1024 arguments spread geometrically over [2^range(0), 2^range(1)), signs alternating.
template <typename T>
std::vector<T> spread_arguments(const benchmark::State& state) {
    const double low = std::ldexp(1.0, int(state.range(0))), high = std::ldexp(1.0, int(state.range(1)));
    std::vector<T> xs(1024);
    for (size_t i = 0; i < xs.size(); ++i)
        xs[i] = T((i % 2 ? -low : low) * std::pow(high / low, double(i) / double(xs.size())));
    return xs;
}

// Below 120 one multiply-add reduces; beyond it the exact bits of 2/pi do (Euler angles that grew).
void BM_sinf(benchmark::State& state) {
    const std::vector<float> xs = spread_arguments<float>(state);
    for (auto _ : state) {
        for (const float x : xs) benchmark::DoNotOptimize(pm::sinf(x));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(xs.size()));
}
BENCHMARK(BM_sinf)->Args({-4, 6})->Args({7, 24})->Args({24, 128})->ArgNames({"log2_low", "log2_high"});

// The double sine: double-double below 2^26, a 256-bit product with 2/pi beyond.
void BM_sin(benchmark::State& state) {
    const std::vector<double> xs = spread_arguments<double>(state);
    for (auto _ : state) {
        for (const double x : xs) benchmark::DoNotOptimize(pm::sin(x));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(xs.size()));
}
BENCHMARK(BM_sin)->Args({-4, 26})->Args({26, 1023})->ArgNames({"log2_low", "log2_high"});

}  // namespace
