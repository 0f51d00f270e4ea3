// p_radial.h — the "radial" part: a fixed picture smeared from a wandering centre.
//
// The object owns its picture, which can be loaded from any path (tests, tools). Single-threaded.
#pragma once

#include <cstdint>
#include <vector>

#include "demo/part.h"

class RadialPart final : public Part {
public:
    // Loads data/zolm.ppm.
    bool init(const DiagnosticSink& diagnostics, const LoadProgress& progress) override;
    void run(FrameTarget& target, uint32_t time, int32_t param) override;
    const PartValueTable& values() const override;

    // Loads the 640 x 480 picture that run smears. False after reporting why (a console
    // prints it on standard error) when the file is unreadable or has another size.
    bool load(const DiagnosticSink& diagnostics, const char* path);

private:
    std::vector<uint32_t> picture_;  // empty until loaded
};
