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

#include "effects/perlin.h"
#include "image/picture.h"

namespace {

constexpr size_t flame_pixels = size_t(flame_size) * flame_size;
constexpr int slice_rows = 25;  // rows of a picture per deferred slice
static_assert(flame_size % slice_rows == 0, "a picture ends with a whole slice");

// Rows first..end-1 of picture n: black inside the disc, the turbulent ramp outside it.
void render_picture_rows(const std::vector<uint32_t>& ramp, int n, int first, int end, uint32_t* picture) {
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

unsigned worker_count() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 0;  // a std::thread aborts there instead of throwing: render on this thread
#endif
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 2 : (cores > 8 ? 8 : cores);
}

}  // namespace

// Pictures handed out one at a time to the workers; the caller reports them in order. Asked to
// stop, the workers take no new picture and the caller reports no more.
void Corona::render_parallel(unsigned threads, const LoadProgress& progress, float step) {
    std::atomic<int> next{0};
    std::atomic<bool> stopped{false};
    std::mutex lock;
    std::condition_variable finished;
    std::array<bool, flame_count> done{};

    const auto work = [&] {
        for (int n; !stopped && (n = next.fetch_add(1)) < flame_count;) {
            render(n);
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
    for (int n = 0; n < flame_count && !stopped; ++n) {
        {
            std::unique_lock<std::mutex> hold(lock);
            finished.wait(hold, [&] { return done[size_t(n)]; });
        }
        progress_value += step;
        progress.report(progress_value);
        stopped = progress.stopping();
    }
    for (std::thread& t : pool) t.join();
}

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

bool Corona::load(const DiagnosticSink& diagnostics, const char* gradient_path, const LoadProgress& progress) {
    const std::optional<Picture> gradient = read_picture(gradient_path, diagnostics);
    if (!gradient) return false;
    if (gradient->width < 1 || gradient->height < 1) {
        diagnostics(Diagnostic{Severity::error, Stream::err, gradient_path, 0,
                               std::string(gradient_path) + ": must be at least 1 x 1 pixels, is " +
                                   std::to_string(gradient->width) + " x " + std::to_string(gradient->height)});
        return false;
    }
    ramp_.assign(gradient->pixels.begin(), gradient->pixels.begin() + gradient->width);

    try {
        storage_.clear();
        storage_.reserve(flame_pixels * flame_count);
    } catch (const std::bad_alloc&) {
        diagnostics(Diagnostic{Severity::error, Stream::err, "", 0, "eclipse: cannot allocate the corona pictures"});
        return false;
    }
    // Cleared one picture at a time: mapping 82 MB takes a second on a busy machine, and a
    // request to quit should not wait for all of it. Within the reserve, nothing moves.
    for (int n = 0; n < flame_count; ++n) {
        if (progress.stopping()) {
            storage_.clear();
            return true;
        }
        storage_.resize(storage_.size() + flame_pixels, 0);
    }
    for (int n = 0; n < flame_count; ++n)
        flame_[size_t(n)] = Image{flame_size, flame_size, storage_.data() + size_t(n) * flame_pixels};
    return true;
}

void Corona::render(int n) { render_rows(n, 0, flame_size); }

void Corona::render_rows(int n, int first, int end) {
    if (n < 0 || n >= flame_count || storage_.empty() || first < 0 || end > flame_size) return;
    render_picture_rows(ramp_, n, first, end, flame_[size_t(n)].pixels);
}

void Corona::render_all(unsigned threads, const LoadProgress& progress) {
    if (storage_.empty() || progress.stopping()) return;
    // A stretch 0.25..1.0 gives steps of 0.75 / 128, exact in binary, so the last report is 1.0.
    const float step = (progress.to - progress.from) / float(flame_count);
    if (threads == 0) {
        float progress_value = progress.from;
        for (int n = 0; n < flame_count && !progress.stopping(); ++n) {
            render(n);
            progress_value += step;
            progress.report(progress_value);
        }
        return;
    }
    render_parallel(threads, progress, step);
}

bool EclipsePart::init(const DiagnosticSink& diagnostics, const LoadProgress& progress) {
    return init_from(diagnostics, progress, "data/ecl_grad.ppm");
}

bool EclipsePart::init_from(const DiagnosticSink& diagnostics, const LoadProgress& progress,
                            const char* gradient_path) {
    if (!corona_.load(diagnostics, gradient_path, progress)) return false;
    next_picture_ = next_row_ = 0;
    stretch_ = progress;
    bar_ = progress.from;
    if (!deferred_) corona_.render_all(worker_count(), progress);
    return true;
}

bool EclipsePart::init_slice() {
    if (!deferred_ || !corona_.loaded() || next_picture_ >= flame_count) return false;
    corona_.render_rows(next_picture_, next_row_, next_row_ + slice_rows);
    next_row_ += slice_rows;
    if (next_row_ == flame_size) {
        next_row_ = 0;
        ++next_picture_;
        // The same values render_all reports: the step added once per picture, in order.
        bar_ += (stretch_.to - stretch_.from) / float(flame_count);
        stretch_.report(bar_);
    }
    return true;
}

namespace {

enum Value : size_t { loop, shift_x, shift_y };

// A shift in whole pixels, kept to where the picture can still be seen (and int can hold it).
int pixels(float shift) {
    if (!(std::fabs(shift) < float(frame_width))) return shift < 0 ? -frame_width : frame_width;
    return int(shift);
}

// Loops per ms for a loop of seconds; the default's exact factor, and a still picture for a
// loop that is not positive.
double loops_per_ms(float seconds) {
    if (seconds == 20.0f) return 0.00005;
    return seconds > 0 ? 1.0 / (1000.0 * double(seconds)) : 0.0;
}

}  // namespace

const PartValueTable& EclipsePart::values() const {
    static const PartValueTable table = {
        {"loop", 20.0f, "the seconds the corona takes to go through its pictures once (0: still)"},
        {"x", 0.0f, "how far in pixels the corona sits right of the middle (negative: left)"},
        {"y", 0.0f, "how far in pixels the corona sits below the middle (negative: above)"},
    };
    return table;
}

void EclipsePart::run(FrameTarget& target, uint32_t time, int32_t) {
    Image& frame = target.fbimg;
    std::memset(target.fb, 0, size_t(frame.width) * size_t(frame.height) * sizeof(uint32_t));
    const Image& first = corona_.picture(0);
    const int x0 = (frame.width - first.width) / 2 + pixels(value(target, shift_x));
    const int y0 = (frame.height - first.height) / 2 + pixels(value(target, shift_y));

    const float phase = float(std::fmod(time * loops_per_ms(value(target, loop)), 1.0));  // one loop per 20 s
    int f = int(phase * 128);
    if (f > flame_count - 1) f = flame_count - 1;  // a phase rounded up to 1.0 stays in range
    const int g = (f + 1) % flame_count;
    blit(frame, x0, y0, corona_.picture(f));
    blend(frame, x0, y0, corona_.picture(g), phase * 128 - float(f));
}
