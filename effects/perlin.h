// perlin.h — lattice gradient noise in one, two and three dimensions, and octave sums.
//
// All arithmetic is in double precision. The permutation and gradient tables are constants,
// filled before main runs from our own copy of the unseeded rand() sequence of Debian's C
// library (so every platform gets the same tables); every function here only reads them and
// may run on any thread.
// Inputs are meant to stay above -4096; below that the result is no longer continuous noise.
#pragma once

double noise1(double x);
double noise2(const double v[2]);
double noise3(const double v[3]);
// noise3 at v, 2v, 4v, ... (n points) into out[0..n-1]: the octaves of a turbulence sum in one
// call, so the evaluations can overlap. Each value equals the separate noise3 call.
void noise3_octaves(const double v[3], int n, double* out);

// Octave sums: n octaves, the k-th weighted 1/alpha^k at the point scaled by beta^k; 0 for n <= 0.
double perlin_noise_1d(double x, double alpha, double beta, int n);
double perlin_noise_2d(double x, double y, double alpha, double beta, int n);
double perlin_noise_3d(double x, double y, double z, double alpha, double beta, int n);

// Scale in place to length 1. A zero vector is left as it is.
void normalize2(double v[2]);
void normalize3(double v[3]);
