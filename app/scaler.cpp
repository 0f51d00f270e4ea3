// scaler.cpp — the picture's rectangle for each policy, and whole-pixel and sharp scaling.
#include "app/scaler.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The largest rectangle of source's shape inside target, rounded to whole pixels.
Size fit(Size source, Size target) {
    if (int64_t(target.w) * source.h >= int64_t(target.h) * source.w) {
        const int64_t w = (int64_t(target.h) * source.w * 2 + source.h) / (2 * int64_t(source.h));
        return {int32_t(std::min<int64_t>(w, target.w)), target.h};
    }
    const int64_t h = (int64_t(target.w) * source.h * 2 + source.w) / (2 * int64_t(source.w));
    return {target.w, int32_t(std::min<int64_t>(h, target.h))};
}

// Per channel: p * (256 - w) / 256 + q * w / 256, two channels at a time. Equal pixels come
// out unchanged whatever the weight, so uniform areas stay exact.
inline uint32_t mix(uint32_t p, uint32_t q, uint32_t w) {
    const uint32_t iw = 256 - w;
    const uint32_t rb = (((p & 0xFF00FFu) * iw + (q & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    const uint32_t ag = (((p >> 8) & 0xFF00FFu) * iw + ((q >> 8) & 0xFF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

// One output column or row: the source pixel it starts from, and the weight 0..256 of the
// next source pixel blended in.
struct Tap {
    int32_t index;
    uint32_t weight;
};

// The taps of dst output pixels from src source pixels. Enlarged (factor >= 1), an output pixel
// covers at most one source pixel's edge: the blend is the share of it beyond the edge, so
// every source pixel stays a solid block with one soft column on each side, as if enlarged by
// factor first and resampled by area. Shrunk (factor 0): a linear blend at the pixel's centre.
std::vector<Tap> taps(int32_t src, int32_t dst, int32_t factor) {
    std::vector<Tap> out(size_t(std::max(dst, 0)));
    const int64_t s = src, d = dst;
    for (int64_t i = 0; i < d; ++i) {
        Tap& t = out[size_t(i)];
        if (factor > 0) {
            // The pixel spans [i * s, (i + 1) * s) in source pixels of d units each.
            const int64_t a = i * s / d, edge = (a + 1) * d, end = (i + 1) * s;
            const bool crosses = edge < end && a + 1 < s;
            t = {int32_t(a), crosses ? uint32_t(((end - edge) * 256 + s / 2) / s) : 0u};
            continue;
        }
        // The centre, less a half, in source pixels: num / (2 * d).
        const int64_t num = (2 * i + 1) * s - d;
        const int64_t a = num < 0 ? 0 : num / (2 * d);
        const bool inside = num >= 0 && a + 1 < s;
        t = {int32_t(a), inside ? uint32_t(((num % (2 * d)) * 256 + d) / (2 * d)) : 0u};
    }
    return out;
}

// The columns of a row: the first output column of each source pixel, and the columns that
// mix two source pixels. Each source pixel is written over a fixed run of columns (the next
// one overwrites the excess), four at a time, so the copy has no branch that depends on the
// data; the mixed columns are written after. Enlarged, a column mixes at most the two pixels
// of one edge, so the mixes are computed edge by edge in one loop the compiler vectorises.
struct Columns {
    int32_t width = 0;           // output columns
    std::vector<int32_t> first;  // per source pixel
    int32_t blocks = 0;          // groups of four columns each source pixel writes
    int32_t spare = 0;           // a column past the width that takes the unused mixes
    // Enlarged: per edge between source pixels a and a + 1, the column it mixes into (spare
    // for none) and the weight, repeated for each byte of a pixel.
    std::vector<int32_t> edge_column;
    std::vector<uint16_t> edge_weight;
    std::vector<Tap> taps;  // shrunk: every column's taps
    bool by_edge = false;
};

Columns columns_of(int32_t src_w, int32_t factor, std::vector<Tap> taps) {
    Columns c;
    c.width = int32_t(taps.size());
    c.first.assign(size_t(src_w), c.width);
    for (size_t i = taps.size(); i-- > 0;) c.first[size_t(taps[i].index)] = int32_t(i);
    for (int32_t x = src_w - 1; x > 0; --x) c.first[size_t(x - 1)] = std::min(c.first[size_t(x - 1)], c.first[size_t(x)]);
    int32_t run = 1;
    for (int32_t x = 0; x < src_w; ++x)
        run = std::max(run, (x + 1 < src_w ? c.first[size_t(x + 1)] : c.width) - c.first[size_t(x)]);
    c.blocks = (run + 3) / 4;
    c.spare = c.width + 4 * c.blocks;
    c.by_edge = factor > 0;
    if (c.by_edge) {
        c.edge_column.assign(size_t(std::max(src_w - 1, 0)), c.spare);
        c.edge_weight.assign(c.edge_column.size() * 4, 0);
        for (size_t i = 0; i < taps.size(); ++i) {
            if (!taps[i].weight) continue;
            const size_t a = size_t(taps[i].index);
            c.edge_column[a] = int32_t(i);
            std::fill_n(c.edge_weight.begin() + std::ptrdiff_t(4 * a), 4, uint16_t(taps[i].weight));
        }
    }
    c.taps = std::move(taps);
    return c;
}

// Four pixels stored at once (one vector register where the target has them).
typedef uint32_t Quad __attribute__((vector_size(16)));

// out has room for spare + 1 columns; scratch for a source row.
void scale_row(const uint32_t* src, uint32_t* out, uint32_t* scratch, const Columns& columns) {
    const size_t n = columns.first.size();
    const int32_t* first = columns.first.data();
    const int32_t blocks = columns.blocks;
    for (size_t x = 0; x < n; ++x) {
        const Quad v = {src[x], src[x], src[x], src[x]};
        uint32_t* o = out + first[x];
        for (int32_t b = 0; b < blocks; ++b) std::memcpy(o + 4 * b, &v, sizeof v);
    }
    if (!columns.by_edge) {
        for (size_t i = 0; i < columns.taps.size(); ++i) {
            const Tap& t = columns.taps[i];
            if (t.weight) out[i] = mix(src[t.index], src[t.index + 1], t.weight);
        }
        return;
    }
    // The same sums as mix, byte by byte: pixel a with pixel a + 1, four bytes further on.
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
    uint8_t* m = reinterpret_cast<uint8_t*>(scratch);
    const uint16_t* w = columns.edge_weight.data();
    const size_t bytes = columns.edge_weight.size();
    for (size_t i = 0; i < bytes; ++i) m[i] = uint8_t(uint16_t(s[i] * uint16_t(256 - w[i]) + s[i + 4] * w[i]) >> 8);
    const int32_t* at = columns.edge_column.data();
    for (size_t a = 0; a < columns.edge_column.size(); ++a) out[at[a]] = scratch[a];
}

// mix over whole rows, byte by byte (the same sums as mix), which compilers vectorise.
void mix_rows(const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t n, uint32_t weight) {
    const uint8_t* pa = reinterpret_cast<const uint8_t*>(a);
    const uint8_t* pb = reinterpret_cast<const uint8_t*>(b);
    uint8_t* po = reinterpret_cast<uint8_t*>(out);
    const uint16_t w = uint16_t(weight), iw = uint16_t(256 - weight);
    for (size_t i = 0; i < size_t(n) * 4; ++i) po[i] = uint8_t(uint16_t(pa[i] * iw + pb[i] * w) >> 8);
}

// Every source pixel becomes a factor x factor block: each row is widened once and copied down.
void scale_whole(const uint32_t* src, uint32_t* dst, int32_t pitch, const ScaleLayout& l) {
    const int32_t k = l.factor;
    for (int32_t sy = 0; sy < l.source.h; ++sy) {
        const uint32_t* s = src + size_t(sy) * size_t(l.source.w);
        uint32_t* first = dst + size_t(l.y + sy * k) * size_t(pitch) + size_t(l.x);
        if (k == 1) {
            std::memcpy(first, s, size_t(l.w) * 4);
            continue;
        }
        uint32_t* d = first;
        for (int32_t sx = 0; sx < l.source.w; ++sx) {
            const uint32_t v = s[sx];
            for (int32_t r = 0; r < k; ++r) *d++ = v;
        }
        for (int32_t r = 1; r < k; ++r) std::memcpy(first + size_t(r) * size_t(pitch), first, size_t(l.w) * 4);
    }
}

// Rows widened from the source, kept for the output rows that need them; rows are asked for
// in rising order, so two are enough.
class WidenedRows {
public:
    WidenedRows(const uint32_t* src, int32_t src_w, const Columns& columns)
        : src_(src), src_w_(src_w), columns_(columns), scratch_(size_t(src_w)),
          rows_{std::vector<uint32_t>(size_t(columns.spare + 1)), std::vector<uint32_t>(size_t(columns.spare + 1))} {}

    const uint32_t* get(int32_t row) {
        for (int slot = 0; slot < 2; ++slot)
            if (keys_[slot] == row) return rows_[slot].data();
        const int slot = keys_[0] < keys_[1] ? 0 : 1;  // the older row goes
        scale_row(src_ + size_t(row) * size_t(src_w_), rows_[slot].data(), scratch_.data(), columns_);
        keys_[slot] = row;
        return rows_[slot].data();
    }

private:
    const uint32_t* src_;
    int32_t src_w_;
    const Columns& columns_;
    std::vector<uint32_t> scratch_;
    std::vector<uint32_t> rows_[2];
    int32_t keys_[2] = {-1, -1};
};

void scale_smooth(const uint32_t* src, uint32_t* dst, int32_t pitch, const ScaleLayout& l) {
    const Columns columns = columns_of(l.source.w, l.factor, taps(l.source.w, l.w, l.factor));
    const std::vector<Tap> rows = taps(l.source.h, l.h, l.factor);
    WidenedRows widened(src, l.source.w, columns);
    for (int32_t y = 0; y < l.h; ++y) {
        uint32_t* out = dst + size_t(l.y + y) * size_t(pitch) + size_t(l.x);
        const Tap r = rows[size_t(y)];
        if (r.weight == 0) {
            std::memcpy(out, widened.get(r.index), size_t(l.w) * 4);
        } else {
            const uint32_t* a = widened.get(r.index);
            mix_rows(a, widened.get(r.index + 1), out, l.w, r.weight);
        }
    }
}

void fill(uint32_t* dst, int32_t pitch, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return;
    for (int32_t row = y; row < y + h; ++row) std::fill_n(dst + size_t(row) * size_t(pitch) + size_t(x), w, 0u);
}

}  // namespace


ScaleLayout plan_scale(Size source, Size target, ScalePolicy policy) {
    ScaleLayout l;
    l.source = source;
    l.target = target;
    if (source.w <= 0 || source.h <= 0 || target.w <= 0 || target.h <= 0) return l;
    const int32_t k = std::min(target.w / source.w, target.h / source.h);
    Size picture;
    if (k == 0) {
        picture = fit(source, target);
    } else if (policy == ScalePolicy::native) {
        picture = source;
    } else if (policy == ScalePolicy::integer) {
        picture = {source.w * k, source.h * k};
    } else {
        picture = fit(source, target);
    }
    l.w = picture.w;
    l.h = picture.h;
    l.factor = std::min(picture.w / source.w, picture.h / source.h);
    l.x = (target.w - picture.w) / 2;
    l.y = (target.h - picture.h) / 2;
    return l;
}

void scale_frame(const uint32_t* src, uint32_t* dst, int32_t pitch, const ScaleLayout& layout) {
    if (layout.w <= 0 || layout.h <= 0) return;
    if (layout.whole())
        scale_whole(src, dst, pitch, layout);
    else
        scale_smooth(src, dst, pitch, layout);
}

void clear_borders(uint32_t* dst, int32_t pitch, const ScaleLayout& l) {
    const Size t = l.target;
    if (l.w <= 0 || l.h <= 0) return fill(dst, pitch, 0, 0, t.w, t.h);
    fill(dst, pitch, 0, 0, t.w, l.y);                              // above
    fill(dst, pitch, 0, l.y + l.h, t.w, t.h - l.y - l.h);          // below
    fill(dst, pitch, 0, l.y, l.x, l.h);                            // left
    fill(dst, pitch, l.x + l.w, l.y, t.w - l.x - l.w, l.h);        // right
}

Size screen_size_for(Size source, Size desktop, bool fullscreen, ScalePolicy policy) {
    const bool known = desktop.w > 0 && desktop.h > 0;
    if (policy == ScalePolicy::native || !known) return source;
    if (fullscreen) return desktop;
    // 85 %: room for the panels and the window's own frame.
    const int32_t k = std::min(desktop.w * 85 / 100 / source.w, desktop.h * 85 / 100 / source.h);
    return {source.w * std::max(k, 1), source.h * std::max(k, 1)};
}
