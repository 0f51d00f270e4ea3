// fuzz_composite.cpp — the compositing operations and the radial blur with random sizes,
// positions, keys, skips and weights. Every buffer is allocated to its exact size so any
// stray access is caught; the four clipped operations are also checked pixel by pixel
// against a plain per-pixel model of their rules.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_files.h"
#include "image/image.h"

namespace {

enum class Op { blit, blit_ckey, blit_hack, blend, radial_blur, radial_blur_null, count };

// A picture whose pixel array is exactly width * height (heap, so ASan guards both ends).
struct Picture {
    std::unique_ptr<uint32_t[]> store;
    Image image;
};

Picture make_picture(FuzzedDataProvider& in, uint32_t key) {
    Picture p;
    const int32_t w = in.ConsumeIntegralInRange<int32_t>(0, 80);
    const int32_t h = in.ConsumeIntegralInRange<int32_t>(0, 80);
    p.store = std::make_unique<uint32_t[]>(size_t(w) * size_t(h));
    p.image = Image{w, h, p.store.get()};
    // Pseudo-random pixels; roughly a quarter equal to the key so keyed copies skip some.
    uint32_t seed = in.ConsumeIntegral<uint32_t>();
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        seed = seed * 1664525u + 1013904223u;
        p.store[i] = (seed >> 30) == 0 ? key : seed ^ (seed >> 13);
    }
    return p;
}

// Mostly near the destination, sometimes anywhere in the int range.
int consume_position(FuzzedDataProvider& in) {
    return in.ConsumeBool() ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange(-100, 100);
}

// Any float bit pattern (NaN, infinities, huge values) or a plain weight between 0 and 1.
float consume_float(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) return in.ConsumeProbability<float>();
    const uint32_t bits = in.ConsumeIntegral<uint32_t>();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The per-pixel model: what one destination pixel must hold after the operation.
uint32_t model_pixel(Op op, uint32_t d, uint32_t s, uint32_t key, float alpha) {
    switch (op) {
        case Op::blit: return s;
        case Op::blit_ckey:
        case Op::blit_hack: return s == key ? d : s;
        default: break;
    }
    const float clamped = std::isnan(alpha) ? 0.0f : std::fmin(std::fmax(alpha, 0.0f), 1.0f);
    const uint32_t a = uint32_t(clamped * 255.0f);
    uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sb = (s >> shift) & 0xFF, db = (d >> shift) & 0xFF;
        out |= ((sb * a + db * (256 - a)) / 256) << shift;
    }
    return out;
}

void check_clipped_op(Op op, const Image& before, const Image& after, const Image& src, int x,
                      int y, uint32_t key, int skip, float alpha) {
    const int64_t first_row = std::max<int64_t>(y, 0);  // row 0 of the clipped region
    for (int64_t dy = 0; dy < before.height; ++dy) {
        for (int64_t dx = 0; dx < before.width; ++dx) {
            const size_t i = size_t(dy * before.width + dx);
            const int64_t sx = dx - x, sy = dy - y;
            uint32_t expected = before.pixels[i];
            const bool covered = sx >= 0 && sx < src.width && sy >= 0 && sy < src.height;
            const bool skipped = op == Op::blit_hack && dy - first_row < skip;
            if (covered && !skipped)
                expected = model_pixel(op, expected, src.pixels[sy * src.width + sx], key, alpha);
            if (after.pixels[i] != expected) fuzz::fail("compositing result differs from the model");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const Op op = Op(in.ConsumeIntegralInRange<int>(0, int(Op::count) - 1));
    const uint32_t key = in.ConsumeBool() ? 0x00FF0000u : in.ConsumeIntegral<uint32_t>();
    Picture dst = make_picture(in, key);
    const Picture src = make_picture(in, key);

    if (op == Op::radial_blur || op == Op::radial_blur_null) {
        const int cx = consume_position(in), cy = consume_position(in);
        const float alpha = consume_float(in);
        const float step = consume_float(in);
        radial_blur(op == Op::radial_blur ? &dst.image : nullptr, cx, cy, alpha, step);
        return 0;
    }

    const int x = consume_position(in), y = consume_position(in);
    const int skip = in.ConsumeBool() ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange(-5, 90);
    const float alpha = consume_float(in);

    const size_t count = size_t(dst.image.width) * size_t(dst.image.height);
    auto before_store = std::make_unique<uint32_t[]>(count);
    std::memcpy(before_store.get(), dst.store.get(), count * 4);
    const Image before{dst.image.width, dst.image.height, before_store.get()};

    switch (op) {
        case Op::blit: blit(dst.image, x, y, src.image); break;
        case Op::blit_ckey: blit_ckey(dst.image, x, y, src.image, Color(key)); break;
        case Op::blit_hack: blit_hack(dst.image, x, y, src.image, Color(key), skip); break;
        default: blend(dst.image, x, y, src.image, alpha); break;
    }
    check_clipped_op(op, before, dst.image, src.image, x, y, key, skip, alpha);
    return 0;
}
