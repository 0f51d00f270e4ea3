// scene_data.h — synthetic input pictures for the 3D parts and a frame to draw them into.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// The slimy, amiga and glow initialisations in the demo's order, from dir; true if all passed.
bool init_parts(const std::string& dir);

// A 640 x 480 frame that the timeline's targets point at while it exists.
struct Frame {
    std::vector<uint32_t> pixels;
    Image image;
    explicit Frame(uint32_t fill = 0);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * 640 + size_t(x)]; }
};

// The overlay pattern written by write_scene_data (as load_ppm returns it): pure red
// (transparent) over most of the picture, opaque pixels, black ones included, elsewhere.
uint32_t overlay_pixel(int x, int y);

}  // namespace e3d
