// scene_data.h — synthetic input pictures for the 3D parts, the parts initialised from them,
// and a frame to draw them into.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "demo/part.h"
#include "effects/p_amiga.h"
#include "effects/p_glow.h"
#include "effects/p_slimy.h"
#include "image/image.h"

namespace e3d {

// Writes every picture the slimy, amiga and glow parts read into dir/data/. Each is a small
// deterministic pattern of the size the part needs; `black_floor` makes the slimy floor texture
// black, so its floor pass leaves the colour buffer at zero.
void write_scene_data(const std::string& dir, bool black_floor = false);

// Overwrites dir/data/<name> with a w x h picture.
void write_picture(const std::string& dir, const std::string& name, int w, int h);

// Runs fn with dir as the working directory (the parts read "data/..." relative to it) and
// returns its result; the previous working directory is restored.
int in_dir(const std::string& dir, const std::function<int()>& fn);

// Initialises part from dir (reports go to the process-wide sink); true if it passed.
bool init_part(const std::string& dir, Part& part);

// The three 3D parts, as start-up has them: in one renderer context.
struct Scene {
    SlimyPart slimy;
    AmigaPart amiga;
    GlowPart glow;
    // The part called name: "slimy", "amiga" or "glow".
    Part& part(const std::string& name);
};
// Creates a fresh renderer context (as start-up does) and initialises the three parts from
// dir in the part table's order, or the other way round; true if all passed.
bool init_parts(const std::string& dir, Scene& scene, bool reversed = false);

// A 640 x 480 frame and the frame target over it.
struct Frame {
    std::vector<uint32_t> pixels;
    FrameTarget target;
    Image& image = target.fbimg;
    explicit Frame(uint32_t fill = 0);
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * 640 + size_t(x)]; }
};

// The overlay pattern written by write_scene_data (as load_ppm returns it): pure red
// (transparent) over most of the picture, opaque pixels, black ones included, elsewhere.
uint32_t overlay_pixel(int x, int y);

}  // namespace e3d
