// image.cpp — loading and saving whole images, and the four clipped compositing operations.
#include "image/image.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>  // close
#include <utility>

#include "diag/diagnostics.h"
#include "image/output_file.h"
#include "image/picture.h"

namespace {

// The clipped overlap of a source placed at (x, y) on a destination; empty when rows or cols <= 0.
struct Region {
    const uint32_t* src = nullptr;  // first source pixel of the region
    uint32_t* dst = nullptr;        // first destination pixel of the region
    int32_t cols = 0;
    int32_t rows = 0;
};

// 64-bit arithmetic so extreme positions (e.g. INT_MIN) cannot overflow while clipping.
Region clip(Image& dst, int x, int y, const Image& src) {
    Region r;
    if (x >= dst.width || y >= dst.height) return r;
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t sx = x0 - x, sy = y0 - y;
    const int64_t cols = std::min<int64_t>(dst.width - x0, src.width - sx);
    const int64_t rows = std::min<int64_t>(dst.height - y0, src.height - sy);
    if (cols <= 0 || rows <= 0) return r;
    r.src = src.pixels + sy * src.width + sx;
    r.dst = dst.pixels + y0 * dst.width + x0;
    r.cols = int32_t(cols);
    r.rows = int32_t(rows);
    return r;
}

// Colour-keyed copy of the region's rows from first_row on.
void copy_keyed(Region r, const Image& dst, const Image& src, uint32_t key, int32_t first_row) {
    const uint32_t* s = r.src + int64_t(first_row) * src.width;
    uint32_t* d = r.dst + int64_t(first_row) * dst.width;
    for (int32_t row = first_row; row < r.rows; ++row, s += src.width, d += dst.width) {
        for (int32_t i = 0; i < r.cols; ++i)
            if (s[i] != key) d[i] = s[i];
    }
}

// One row of blend. Source and destination never overlap; saying so lets the compiler
// vectorise the loop.
void blend_span(uint32_t* __restrict d, const uint32_t* __restrict s, int32_t n, uint32_t a,
                uint32_t b) {
    for (int32_t i = 0; i < n; ++i) {
        d[i] = (d[i] & 0xFF000000u) | mix_bytes(s[i], d[i], a, b);
    }
}

// The picture being written and where its failure is reported.
struct SaveTarget {
    const char* path;
    const DiagnosticSink& sink;
};

void report_save_failure(const SaveTarget& target, const std::string& reason) {
    report_to(target.sink, Diagnostic{Severity::error, Stream::err, target.path, 0, "save_image failed: " + reason});
}

// Reports the failed step's system error as "save_image failed: <reason>" about the target (the
// picture asked for), closing file if open. errno is read before fclose can change it and
// holds the reason again afterwards, for callers that word their own message from it.
void report_save_error(const SaveTarget& target, FILE* file) {
    const int err = errno;
    if (file) std::fclose(file);
    report_save_failure(target, std::strerror(err));
    errno = err;
}

}  // namespace

bool load_image(Image& image, const char* path, const DiagnosticSink& sink) {
    int32_t width = 0, height = 0;
    uint32_t* pixels = load_ppm(path, &width, &height, sink);
    if (!pixels) return false;
    // The reader's malloc'ed array passes to the caller.
    image.width = width;
    image.height = height;
    image.pixels = pixels;
    return true;
}

namespace {

// Writes the PPM bytes to file and closes it; false after the report about target, the
// picture asked for.
bool write_ppm_file(const Image& image, FILE* file, const SaveTarget& target) {
    if (std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height) < 0) {
        report_save_error(target, file);
        return false;
    }
    // One row at a time through a small buffer instead of three putc calls per pixel.
    unsigned char row[3 * 1024];
    const uint32_t* p = image.pixels;
    const int64_t count = int64_t(image.width) * image.height;
    for (int64_t done = 0; done < count;) {
        const int64_t n = std::min<int64_t>(count - done, sizeof row / 3);
        for (int64_t i = 0; i < n; ++i, ++p) {
            row[3 * i] = uint8_t(*p >> 16);
            row[3 * i + 1] = uint8_t(*p >> 8);
            row[3 * i + 2] = uint8_t(*p);
        }
        if (std::fwrite(row, 3, size_t(n), file) != size_t(n)) {
            report_save_error(target, file);
            return false;
        }
        done += n;
    }
    // A full disk often shows only when the buffer is flushed or the file closed.
    if (std::fflush(file) != 0) {
        report_save_error(target, file);
        return false;
    }
    if (std::fclose(file) != 0) {
        report_save_error(target, nullptr);
        return false;
    }
    return true;
}

// Reports why, keeping errno: callers word their own message from it.
void report_refusal(const SaveTarget& target, const std::string& why) {
    const int err = errno;
    report_save_failure(target, why);
    errno = err;
}

}  // namespace

bool save_image(const Image& image, const char* path, const DiagnosticSink& sink) {
    const SaveTarget target{path, sink};
    if (image.width < 0 || image.height < 0 ||
        (!image.pixels && image.width > 0 && image.height > 0)) {
        report_save_failure(target, "invalid image");
        return false;
    }
    std::string why;
    const OutputTarget kind = output_target(path, why);
    if (kind == OutputTarget::refused) {
        report_refusal(target, why);
        return false;
    }
    if (kind == OutputTarget::in_place) {
        FILE* file = std::fopen(path, "wb");
        if (!file) report_save_error(target, nullptr);
        return file && write_ppm_file(image, file, target);
    }
    // Written under a temporary name made new beside the target and renamed into place only
    // when complete, so a full disk leaves the previous file as it was instead of a truncated
    // one; the part file removes itself on every failure.
    PartFile part;
    if (!part.create(path, why)) {
        report_refusal(target, why);
        return false;
    }
    const int fd = part.take_fd();
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        report_save_error(target, nullptr);
        close(fd);
        return false;
    }
    if (!write_ppm_file(image, file, target)) return false;
    if (!part.commit(why)) {
        report_refusal(target, why);
        return false;
    }
    return true;
}

void blit(Image& dst, int x, int y, const Image& src) {
    const Region r = clip(dst, x, y, src);
    const size_t span = size_t(r.cols) * sizeof(uint32_t);
    const uint32_t* s = r.src;
    uint32_t* d = r.dst;
    for (int32_t row = 0; row < r.rows; ++row, s += src.width, d += dst.width)
        std::memcpy(d, s, span);
}

void blit_ckey(Image& dst, int x, int y, const Image& src, Color key) {
    const Region r = clip(dst, x, y, src);
    if (r.rows > 0) copy_keyed(r, dst, src, key.value, 0);
}

void blit_hack(Image& dst, int x, int y, const Image& src, Color key, int skip) {
    const Region r = clip(dst, x, y, src);
    if (r.rows > 0 && r.rows > skip) copy_keyed(r, dst, src, key.value, std::max(skip, 0));
}

void blend(Image& dst, int x, int y, const Image& src, float alpha) {
    // Out-of-range weights (and NaN) are clamped so a and 256 - a stay within 0..256.
    if (!(alpha >= 0.0f)) alpha = 0.0f;
    if (alpha > 1.0f) alpha = 1.0f;
    const uint32_t a = uint32_t(alpha * 255.0f);  // truncation: 0.5 gives 127
    const uint32_t b = 256 - a;
    const Region r = clip(dst, x, y, src);
    const uint32_t* s = r.src;
    uint32_t* d = r.dst;
    for (int32_t row = 0; row < r.rows; ++row, s += src.width, d += dst.width) {
        blend_span(d, s, r.cols, a, b);
    }
}
