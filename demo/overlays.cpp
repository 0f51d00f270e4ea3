// overlays.cpp — slides and flashes: picture loading and per-frame drawing.
#include "demo/overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "diag/diagnostics.h"

namespace {

// Truncation toward zero of a position that may lie anywhere in the 32-bit range: floats at
// or beyond 2^31 are pinned rather than converted with undefined behaviour.
int truncate_position(float v) {
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v < -2147483648.0f) return INT32_MIN;
    return int(v);
}

// Pure red with a zero fourth byte: exactly the pixels read from a file as (255, 0, 0).
constexpr Color slide_key(0x00FF0000u);

}  // namespace

Image* get_slide(SlideCache& cache, const std::string& file, const DiagnosticSink& sink) {
    if (const auto it = cache.find(file); it != cache.end()) return &it->second.image;
    std::optional<Picture> picture = read_picture(file.c_str(), sink);
    if (!picture) return nullptr;
    CachedImage& cached = cache[file];
    cached.picture = std::move(*picture);
    cached.image = cached.picture.view();
    return &cached.image;
}

bool load_slides(std::vector<Slide>& slides, SlideCache& cache, const DiagnosticSink& sink) {
    for (Slide& s : slides) {
        const Image* image = get_slide(cache, s.file, sink);
        if (!image) {
            report_to(sink, Diagnostic{Severity::error, Stream::out, s.file, 0, "Failed loading image: " + s.file});
            const ScriptLine& o = s.origin;
            if (!o.file.empty())
                report_to(sink, Diagnostic{Severity::note, Stream::out, o.file, o.line, o.text, Prefix::place});
            return false;
        }
        s.image = *image;
    }
    return true;
}

bool slide_position(const Slide& s, uint32_t t, int& x, int& y) {
    if (s.start < t && t <= s.end && s.start != s.end) {
        // Double precision for h, single for the positions, then truncation toward zero.
        const double h = double(t - s.start) * (1.0 / double(s.end - s.start));
        x = truncate_position(float(h * s.x1 + (1 - h) * s.x0));
        y = truncate_position(float((1 - h) * s.y0 + h * s.y1));
        return true;
    }
    if (s.end < t && t <= s.end + s.hold) {  // 32-bit unsigned sum, as scheduled
        x = s.x1;
        y = s.y1;
        return true;
    }
    return false;
}

namespace {

bool flash_active(uint32_t time, uint32_t dur, uint32_t t) {
    const uint32_t half = dur / 2;
    const uint32_t begin = time - half;  // wraps, and the flash never shows, when half > time
    return begin <= t && t < time + half;
}

}  // namespace

int flash_weight(uint32_t time, uint32_t dur, uint32_t t) {
    if (!flash_active(time, dur, t)) return -1;
    const uint32_t begin = time - dur / 2;
    const float elapsed = float(t - begin);
    const float s = float(std::sin(double(elapsed) * 3.14159265 / double(dur)));
    const float intensity = s * 255;
    return intensity <= 0.0f ? 0 : (intensity >= 255.0f ? 255 : int(intensity));
}

bool flash_ever_shown(uint32_t time, uint32_t dur) {
    const uint32_t half = dur / 2;
    return uint32_t(time - half) < uint32_t(time + half);
}

void draw_slides(Image& frame, const std::vector<Slide>& slides, uint32_t t) {
    for (const Slide& s : slides) {
        int x = 0, y = 0;
        if (slide_position(s, t, x, y) && s.image.pixels) blit_ckey(frame, x, y, s.image, slide_key);
    }
}

int scaled_flash_weight(int weight, uint8_t strength) {
    if (strength == 255 || weight <= 0) return weight;
    return (weight * strength + 127) / 255;
}

void collect_flashes(const std::vector<Flash>& flashes, uint32_t t, std::vector<frame_mix::ColourMix>& mixes) {
    for (const Flash& f : flashes) {
        const int w = flash_weight(f.time, f.dur, t);
        if (w >= 0) mixes.push_back(frame_mix::ColourMix{f.colour.value, scaled_flash_weight(w, f.strength)});
    }
}

void FlashIndex::rebuild(const std::vector<Flash>& flashes) {
    spans_.clear();
    count_ = 0;
    for (const Flash& f : flashes) appended(f);
}

void FlashIndex::appended(const Flash& f) {
    if (count_ % run == 0) spans_.emplace_back();
    ++count_;
    if (!flash_ever_shown(f.time, f.dur)) return;
    Span& s = spans_.back();
    s.begin = std::min(s.begin, f.time - f.dur / 2);
    s.end = std::max(s.end, f.time + f.dur / 2);
}

FlashIndex::Backward::Backward(const std::vector<Flash>& flashes, const FlashIndex& index, uint32_t t)
    : flashes_(flashes), index_(index), t_(t), next_(flashes.size()) {}

bool FlashIndex::Backward::next_back(frame_mix::ColourMix& mix) {
    while (next_ > 0) {
        const size_t i = next_ - 1;
        // A whole run the index describes (and no more flashes indexed than there are) is
        // passed over when t lies outside its span.
        const size_t r = i / run;
        if (i % run == run - 1 && (r + 1) * run <= index_.count_ && index_.count_ <= flashes_.size()) {
            const Span& s = index_.spans_[r];
            if (!(s.begin <= t_ && t_ < s.end)) {
                next_ -= run;
                continue;
            }
        }
        --next_;
        const Flash& f = flashes_[i];
        // At strength 0 the weight is 0 whatever the phase: no sine needed.
        const int w = f.strength == 0 ? (flash_active(f.time, f.dur, t_) ? 0 : -1) : flash_weight(f.time, f.dur, t_);
        if (w >= 0) {
            mix = frame_mix::ColourMix{f.colour.value, scaled_flash_weight(w, f.strength)};
            return true;
        }
    }
    return false;
}

void mix_flashes(uint32_t* pixels, size_t n, const std::vector<Flash>& flashes, const FlashIndex& index, uint32_t t,
                 const std::vector<frame_mix::ColourMix>& after, frame_mix::MixScratch& scratch) {
    size_t later = after.size();
    FlashIndex::Backward active(flashes, index, t);
    const auto next_back = [&](frame_mix::ColourMix& mix) {
        if (later == 0) return active.next_back(mix);
        mix = after[--later];
        return true;
    };
    frame_mix::mix_colours_newest_first(pixels, n, next_back, scratch);
}
