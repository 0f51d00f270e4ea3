// p_glow.h — the "glow" part: the built-in mesh tumbling with a sphere-mapped reflection above a
// normal-mapped, per-pixel lit copper floor, framed by a colour-keyed overlay; and the tumble
// angle, exposed so it can be checked on its own.
//
// The object owns its two textures (in the renderer context current at init), its overlay and
// the mesh's corners as the renderer takes them. Single-threaded like the renderer it drives;
// glow_angle is a pure function.
#pragma once

#include <cstdint>
#include <vector>

#include "demo/part.h"
#include "gl/fixed_point.h"
#include "image/picture.h"

// Degrees the object has turned, first about x and then about y, at a time: 50 per second,
// rounded to single precision as drawn.
// The mesh's tumbling angle in degrees at time, turning by rate degrees per ms.
float glow_angle(uint32_t time, double rate = 0.05);

class GlowPart final : public Part {
public:
    // Loads data/norm.ppm (the floor's normal map), data/refgold.ppm (the reflection) and
    // data/norm_over.ppm (the overlay), converts the mesh and prepares the specular powers.
    bool init(const DiagnosticSink& diagnostics, const LoadProgress& progress) override;
    void run(FrameTarget& target, uint32_t time, int32_t param) override;
    const PartValueTable& values() const override;

    // One corner of the object as the renderer receives it.
    struct Corner {
        fixed nx, ny, nz;
        fixed x, y, z;
    };

private:
    void draw_floor(const float (&colour)[4]) const;
    void draw_object(float angle, float height) const;

    unsigned normal_map_ = 0;
    unsigned reflection_ = 0;
    Picture overlay_;  // the full-frame overlay, kept for the whole run
    std::vector<Corner> corners_;
};
