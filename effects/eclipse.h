// eclipse.h — the "eclipse" part: a black disc in a corona of noise flames, 128 pictures
// rendered at start-up and played as a loop.
//
// A Corona holds the colour ramp and the pictures; tests and benchmarks load a ramp from any
// path and render single pictures with it. Everything runs on the calling thread except
// Corona::render_all, which spreads the pictures over worker threads and still reports
// progress on the calling thread, in order. The EclipsePart owns its Corona.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "demo/part.h"
#include "demo/progress.h"
#include "diag/diagnostics.h"
#include "image/image.h"

constexpr int flame_count = 128;
constexpr int flame_size = 400;  // width and height of each picture

// Turbulence: sum over octaves o < n of |noise3(2^o (x, y, z))| * 0.5^o; 0 when n < 1.
float sum_abs_noise(float x, float y, float z, int n);

class Corona {
public:
    // Loads the colour ramp (first row of the picture, at least 1 x 1) and allocates the
    // pictures, all black. False after reporting why to diagnostics (the picture reader reports
    // an unreadable file itself). Once progress.stopping() holds (asked after each picture's
    // memory is cleared) it returns true with nothing allocated: not loaded().
    bool load(const DiagnosticSink& diagnostics, const char* gradient_path, const LoadProgress& progress = {});
    bool loaded() const { return !storage_.empty(); }

    // Renders picture n (0..127) with the loaded ramp.
    void render(int n);
    // Renders rows first..end-1 of picture n only; the rows come out as render makes them.
    void render_rows(int n, int first, int end);
    // Renders all pictures with up to `threads` workers (0: on the calling thread). After each
    // picture, in order and on the calling thread, the bar moves one 128th of the way from
    // progress.from to progress.to (from 0.25: 0.25 + (n + 1) * 0.005859375). Once
    // progress.stopping() holds (asked after each picture) it returns, the rest unrendered.
    void render_all(unsigned threads, const LoadProgress& progress);

    // Picture n as rendered so far (an empty picture before a ramp is loaded).
    const Image& picture(int n) const { return flame_[size_t(n)]; }

private:
    void render_parallel(unsigned threads, const LoadProgress& progress, float step);

    std::vector<uint32_t> ramp_;     // first row of the gradient picture
    std::vector<uint32_t> storage_;  // all pictures, one after the other
    std::array<Image, flame_count> flame_{};
};

class EclipsePart final : public Part {
public:
    // Loads data/ecl_grad.ppm and renders the pictures, moving the bar through its stretch
    // (on worker threads, unless the work was deferred).
    bool init(const DiagnosticSink& diagnostics, const LoadProgress& progress) override;
    // The same from another ramp file.
    bool init_from(const DiagnosticSink& diagnostics, const LoadProgress& progress, const char* gradient_path);
    void run(FrameTarget& target, uint32_t time, int32_t param) override;
    const PartValueTable& values() const override;

    // Deferred, init only loads; each slice then renders 25 rows of the next picture on the
    // calling thread, and the bar moves as render_all moves it once a picture is complete.
    void defer_long_work() override { deferred_ = true; }
    bool init_slice() override;

    const Corona& corona() const { return corona_; }
    Corona& corona() { return corona_; }

private:
    Corona corona_;
    bool deferred_ = false;
    LoadProgress stretch_;  // the bar's stretch, kept for the deferred pictures
    float bar_ = 0.0f;      // where the deferred pictures have moved the bar
    int next_picture_ = 0;  // the next deferred picture and row
    int next_row_ = 0;
};
