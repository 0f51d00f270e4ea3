// p_tunnel.h — the "tunnel" part: a turning, travelling tube with breathing fog.
//
// The object owns its view of the tube (effects/tunnel.h) and the wall texture. Every frame
// sets the whole view from its own time and parameter, so a frame never depends on the one
// before it. The texture can be loaded from any path (tests, tools). Single-threaded.
#pragma once

#include <cstdint>
#include <vector>

#include "demo/part.h"
#include "effects/tunnel.h"

// The replica count used for a script parameter: below 1 gives 1, above 307200 gives 307200.
uint32_t tunnel_replica_for(int32_t param);

// How fast the tube moves: the part's values at one frame.
struct TunnelMotion {
    float speed = 4.0f;        // how far the wall travels per second
    float turn = 0.125f;       // the view's first rotation angle per second
    float tilt = 0.33333334f;  // the view's second rotation angle per second
    float breath = 10.0f;      // the fog's pulse in radians per second
};

class TunnelPart final : public Part {
public:
    // Builds the view's tables now, behind the loading bar rather than on the first frame, and
    // loads data/tunnel.ppm.
    bool init(const DiagnosticSink& diagnostics, const LoadProgress& progress) override;
    // One frame at time / 1000 seconds with the replica count for param.
    void run(FrameTarget& target, uint32_t time, int32_t param) override;
    const PartValueTable& values() const override;

    // Loads the 512 x 512 wall texture. False after reporting why (a console prints it on
    // standard error) when the file is unreadable or has another size.
    bool load(const DiagnosticSink& diagnostics, const char* path);
    // Draws one frame for t seconds, computing every replica-th pixel.
    void render(Image& frame, float t, uint32_t replica, const TunnelMotion& motion = {});
    // The view as the last frame set it.
    const TunnelView& view() const { return view_; }

private:
    TunnelView view_;
    std::vector<uint32_t> texture_pixels_;
    Image texture_;
};
