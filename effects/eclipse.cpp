// eclipse.cpp — the "eclipse" part: a black disc in a corona of noise flames, precomputed.
#include "effects/eclipse.h"

#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>           // bad_alloc: the 82 MB of pictures may not be there
#include <string>
#include <system_error>  // a worker thread that cannot be started
#include <thread>
#include <vector>

#include "demo/demo.h"
#include "effects/parts.h"
#include "effects/perlin.h"
#include "diag/diagnostics.h"
#include "image/picture.h"

namespace {

constexpr size_t flame_pixels = size_t(flame_size) * flame_size;

std::vector<uint32_t> ramp;     // first row of the gradient picture
std::vector<uint32_t> storage;  // all pictures, one after the other
std::array<Image, flame_count> flame;
bool deferred = false;  // the front end renders the pictures with eclipse_render_next
int next_picture = 0;
LoadProgress deferred_progress;  // the loading bar's stretch, kept for the deferred pictures

// Rows first..end-1 of picture n: black inside the disc, the turbulent ramp outside it.
void render_rows(int n, int first, int end, uint32_t* picture) {
    const float z = float(n * 0.045);
    const int32_t width = int32_t(ramp.size());
    const uint32_t* colours = ramp.data();
    const double half = flame_size / 2;
    uint32_t* out = picture + size_t(first) * flame_size;
    for (int i = first; i < end; ++i) {
        const double y = (i - half) / half;
        for (int j = 0; j < flame_size; ++j, ++out) {
            const double x = (j - half) / half;
            const float r = float(std::sqrt(x * x + y * y));
            if (r < 0.5f) {
                *out = 0;
                continue;
            }
            // A one-colour ramp maps every turbulence to entry 0, so its noise is not needed.
            const float t = width > 1 ? sum_abs_noise(float(2 * x), float(2 * y), z, 6) : 0.0f;
            const double k = (double(r) - 0.05 + double(t) * 0.5) * width;
            // Clamped before the conversion; equal to truncating first and clamping after.
            const int32_t index = k > 0.0 ? (k < double(width) ? int32_t(k) : width - 1) : 0;
            *out = colours[index];
        }
    }
}

// Pictures handed out one at a time to the workers; the caller reports them in order.
void render_parallel(unsigned threads, const LoadProgress& progress, float step) {
    std::atomic<int> next{0};
    std::mutex lock;
    std::condition_variable finished;
    std::array<bool, flame_count> done{};

    const auto work = [&] {
        for (int n; (n = next.fetch_add(1)) < flame_count;) {
            eclipse_render(n);
            {
                const std::lock_guard<std::mutex> hold(lock);
                done[size_t(n)] = true;
            }
            finished.notify_all();
        }
    };

    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer workers; the caller's thread picks up the rest below
        }
    }
    if (pool.empty()) work();

    float progress_value = progress.from;
    for (int n = 0; n < flame_count; ++n) {
        {
            std::unique_lock<std::mutex> hold(lock);
            finished.wait(hold, [&] { return done[size_t(n)]; });
        }
        progress_value += step;
        progress.report(progress_value);
    }
    for (std::thread& t : pool) t.join();
}

unsigned worker_count() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 0;  // a std::thread aborts there instead of throwing: render on this thread
#endif
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 2 : (cores > 8 ? 8 : cores);
}

}  // namespace

float sum_abs_noise(float x, float y, float z, int n) {
    // The octaves come in batches so their noise evaluations can overlap; the sum is still
    // rounded to single precision after every octave, in order.
    constexpr int batch = 8;
    double octaves[batch];
    double q[3] = {x, y, z};
    float sum = 0.0f, weight = 1.0f;
    for (int done = 0; done < n;) {
        const int count = n - done < batch ? n - done : batch;
        noise3_octaves(q, count, octaves);
        for (int o = 0; o < count; ++o) {
            sum = float(double(sum) + std::fabs(octaves[o]) * double(weight));
            weight *= 0.5f;
            q[0] *= 2.0;
            q[1] *= 2.0;
            q[2] *= 2.0;
        }
        done += count;
    }
    return sum;
}

bool eclipse_load(const char* gradient_path) {
    const std::optional<Picture> gradient = read_picture(gradient_path, process_wide_sink());
    if (!gradient) return false;
    if (gradient->width < 1 || gradient->height < 1) {
        report(Diagnostic{Severity::error, Stream::err, gradient_path, 0,
                          std::string(gradient_path) + ": must be at least 1 x 1 pixels, is " +
                              std::to_string(gradient->width) + " x " + std::to_string(gradient->height)});
        return false;
    }
    ramp.assign(gradient->pixels.begin(), gradient->pixels.begin() + gradient->width);

    try {
        storage.assign(flame_pixels * flame_count, 0);
    } catch (const std::bad_alloc&) {
        report(Severity::error, Stream::err, "eclipse: cannot allocate the corona pictures");
        return false;
    }
    for (int n = 0; n < flame_count; ++n)
        flame[size_t(n)] = Image{flame_size, flame_size, storage.data() + size_t(n) * flame_pixels};
    next_picture = 0;
    return true;
}

void eclipse_render(int n) { eclipse_render_rows(n, 0, flame_size); }

void eclipse_render_rows(int n, int first, int end) {
    if (n < 0 || n >= flame_count || storage.empty() || first < 0 || end > flame_size) return;
    render_rows(n, first, end, flame[size_t(n)].pixels);
}

void eclipse_render_all(unsigned threads, const LoadProgress& progress) {
    if (storage.empty()) return;
    // The first noise call fills the tables; make it here, before any worker
    // exists, so the tables are the same whatever the thread count.
    const double origin[3] = {0.0, 0.0, 0.0};
    noise3(origin);
    // A stretch 0.25..1.0 gives steps of 0.75 / 128, exact in binary, so the last report is 1.0.
    const float step = (progress.to - progress.from) / float(flame_count);
    if (threads == 0) {
        float progress_value = progress.from;
        for (int n = 0; n < flame_count; ++n) {
            eclipse_render(n);
            progress_value += step;
            progress.report(progress_value);
        }
        return;
    }
    render_parallel(threads, progress, step);
}

const Image& eclipse_picture(int n) { return flame[size_t(n)]; }

void eclipse_defer_pictures(bool defer) { deferred = defer; }

bool eclipse_render_next(const LoadProgress& progress) {
    if (storage.empty() || next_picture >= flame_count) return false;
    if (next_picture == 0) {
        const double origin[3] = {0.0, 0.0, 0.0};
        noise3(origin);  // fills the noise tables, as eclipse_render_all does first
    }
    eclipse_render(next_picture);
    ++next_picture;
    // The same values eclipse_render_all reports: the step added once per picture, in order.
    const float step = (progress.to - progress.from) / float(flame_count);
    float value = progress.from;
    for (int n = 0; n < next_picture; ++n) value += step;
    progress.report(value);
    return true;
}

bool eclipse_render_next() { return eclipse_render_next(deferred_progress); }

bool eclipse_init_with_progress(const LoadProgress& progress) {
    if (!eclipse_load("data/ecl_grad.ppm")) return false;
    if (deferred)
        deferred_progress = progress;  // the front end renders them later, through this stretch
    else
        eclipse_render_all(worker_count(), progress);
    return true;
}

bool eclipse_init() { return eclipse_init_with_progress(LoadProgress{}); }

void eclipse_run(uint32_t time, int32_t) {
    Image& frame = *fbimg;
    std::memset(fb, 0, size_t(frame.width) * size_t(frame.height) * sizeof(uint32_t));
    const int x0 = (frame.width - flame[0].width) / 2;
    const int y0 = (frame.height - flame[0].height) / 2;

    const float phase = float(std::fmod(time * 0.00005, 1.0));  // one loop per 20 s
    int f = int(phase * 128);
    if (f > flame_count - 1) f = flame_count - 1;  // a phase rounded up to 1.0 stays in range
    const int g = (f + 1) % flame_count;
    blit(frame, x0, y0, flame[size_t(f)]);
    blend(frame, x0, y0, flame[size_t(g)], phase * 128 - float(f));
}
