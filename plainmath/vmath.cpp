// vmath.cpp — integration, the normal density and the cubic curve evaluators.
#include "plainmath/vmath.h"

namespace {

// Curve basis matrices, row by row: row r holds the coefficients of t^(3−r).
const float bspline_mat[4][4] = {
    {-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 0, 3, 0}, {1, 4, 1, 0}};
const float crspline_mat[4][4] = {
    {-1, 3, -3, 1}, {2, -5, 4, -1}, {-1, 0, 1, 0}, {0, 2, 0, 0}};

// [t³, t², t, 1] · (scale · mat) · [p0, p1, p2, p3]: the coefficients first, then the powers.
float cubic(const float mat[4][4], float scale, float p0, float p1, float p2, float p3, float t) {
    float c[4];
    for (int r = 0; r < 4; ++r)
        c[r] = mat[r][0] * scale * p0 + mat[r][1] * scale * p1 + mat[r][2] * scale * p2 +
               mat[r][3] * scale * p3;
    return c[0] * t * t * t + c[1] * t * t + c[2] * t + c[3];
}

}  // namespace

float integral(float (*f)(float), float low, float high, int n) {
    const float h = (high - low) / float(n);
    const double h3 = h * (1.0 / 3.0);  // the weight factor is kept in double
    float sum = 0.0f;
    for (int i = 0; i <= n; ++i) {
        const float x = low + h * float(i);
        const int weight = (i == 0 || i == n) ? 1 : (i % 2 == 1 ? 4 : 2);
        sum = float(sum + f(x) * h3 * weight);  // each term in double, the running sum a float
    }
    return sum;
}

float gaussian(float x, float mean, float sdev) {
    const float d = x - mean;
    const float sqrt_2pi = 2.5066283f;
    return std::exp(-(d * d) / (2.0f * sdev * sdev)) / (sdev * sqrt_2pi);
}

float bspline(float p0, float p1, float p2, float p3, float t) {
    return cubic(bspline_mat, 0.16666667f, p0, p1, p2, p3, t);
}

float catmull_rom_spline(float p0, float p1, float p2, float p3, float t) {
    return cubic(crspline_mat, 0.5f, p0, p1, p2, p3, t);
}

float bezier(float p0, float p1, float p2, float p3, float t) {
    const float u = 1.0f - t;
    return u * u * u * p0 + 3.0f * t * u * u * p1 + 3.0f * t * t * u * p2 + t * t * t * p3;
}
