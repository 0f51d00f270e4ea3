// p_slimy.h — the "slimy" part: a textured cube over a turning tiled floor, smeared through a
// ring of past pictures, with a title and a footer over the bands above and below the scene.
//
// The object owns its ring, its two textures (in the renderer context current at init) and
// its banners. Single-threaded like the renderer it drives.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "demo/part.h"
#include "image/picture.h"

constexpr int slime_ring = 110;  // past cube pictures kept
constexpr int slime_hack = 152;  // row offset of the delay pattern

// The ring slot whose picture row `row` of the cube's window shows while `current` receives
// this frame's picture: the delay grows by one frame every two rows and wraps around the ring.
constexpr int slime_slot(int current, int row) {
    return (current + (row + slime_hack) / 2) % slime_ring;
}

class SlimyPart final : public Part {
public:
    // Announces the ring's size ("allocating: 48 mb for slime buffers"), allocates it, gives the
    // renderer its buffers, and loads data/overlap.ppm, data/marble.ppm, data/title.ppm and
    // data/foot.ppm. A ring picture that cannot be allocated is reported as "malloc failure:
    // <reason>"; those allocated before it stay. A repeated initialisation starts again from
    // an empty ring without reallocating.
    bool init(const DiagnosticSink& diagnostics, const LoadProgress& progress) override;
    void run(FrameTarget& target, uint32_t time, int32_t param) override;
    const PartValueTable& values() const override;
    uint32_t history_frames() const override { return slime_ring; }
    // Empties the ring, as after initialisation: the smear then shows only frames drawn from now on.
    void forget() override;

private:
    struct Free {
        void operator()(uint32_t* p) const { std::free(p); }
    };
    bool allocate_ring(const DiagnosticSink& diagnostics, const LoadProgress& progress);
    bool load_banners(const DiagnosticSink& diagnostics);
    void smear(uint32_t* frame, const uint32_t* scene);

    std::array<std::unique_ptr<uint32_t, Free>, slime_ring> frames_;
    int current_ = 0;  // the slot receiving this frame's picture
    unsigned floor_tex_ = 0, cube_tex_ = 0;
    Picture logo_;  // title over the top rows; empty until loaded and checked
    Picture foot_;  // footer over the bottom rows
};
