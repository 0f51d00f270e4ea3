// p_amiga.h — the "amiga" part: a textured ball bouncing over a glossy floor, with its
// reflection, drawn by the renderer and framed by a colour-keyed overlay; and the ball's motion,
// exposed so it can be checked on its own.
//
// The object owns its texture (in the renderer context current at init), its overlay and the
// ball's corner table. Single-threaded like the renderer it drives; ball_pose is a pure function.
#pragma once

#include <array>
#include <cstdint>

#include "demo/part.h"
#include "gl/fixed_point.h"
#include "image/picture.h"

// Where the ball is and how it is deformed at a time: centre (x, y, z), squash amount k
// (1 at the bottom of a bounce, 0 from the quarter bounce on, negative just before the next
// bottom) and vertical scale s. Every value is rounded to single precision as drawn.
struct BallPose {
    float x, y, z;
    float k, s;
};

// How high and how hard the ball bounces: the part's values, in the double precision the
// pose is computed in.
struct BallBounce {
    double height = 1.6;  // from the lowest to the highest point of the ball's centre
    double lift = 0.7;    // the centre's height at the lowest point
    double squash = 0.25; // how much the ball flattens when it lands
};

BallPose ball_pose(uint32_t time, const BallBounce& bounce = {});

class AmigaPart final : public Part {
public:
    // Loads data/amiga.ppm (the ball's texture) and data/phong.ppm (the overlay), builds the
    // ball's corners and prepares the specular powers.
    bool init(const DiagnosticSink& diagnostics, const LoadProgress& progress) override;
    void run(FrameTarget& target, uint32_t time, int32_t param) override;
    const PartValueTable& values() const override;

    // One corner of the ball: texture coordinates and a point that is also its normal.
    struct BallVertex {
        fixed s, t;
        fixed x, y, z;
    };
    static constexpr int ball_vertex_count = 10 * 20 * 4;  // 10 bands of 20 quads

private:
    void draw_ball(uint32_t time, const BallPose& pose, double spin, bool mirrored) const;

    unsigned texture_ = 0;
    Picture overlay_;  // the full-frame overlay, kept for the whole run
    std::array<BallVertex, ball_vertex_count> ball_{};
};
