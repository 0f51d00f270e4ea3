// pictures.h — every picture the demo reads, each made by one function from fixed seeds.
//
// Offers: the table of pictures (file name under data/ and the function that makes it).
// Textures for the renderer have power-of-two sides; overlays and slides mark their holes
// with pure red (255, 0, 0) and the progress bars with pure blue (0, 0, 255), exactly.
// The functions share no state: call them from one thread (each needs that thread's Fonts).
#pragma once

#include <vector>

#include "tools/mkdata/canvas.h"
#include "tools/mkdata/text.h"

namespace mk {

// The colour keys as the PPM reader hands the pixels back (0x00RRGGBB).
constexpr uint32_t kRedKey = 0xFF0000;
constexpr uint32_t kBlueKey = 0x0000FF;

struct PictureJob {
    const char* name;  // file name under data/
    Picture (*make)(Fonts& fonts);
};

// Textures and full-frame pictures for the effects (textures.cpp).
Picture make_tunnel(Fonts&);
Picture make_ecl_grad(Fonts&);
Picture make_amiga(Fonts&);
Picture make_norm(Fonts&);
Picture make_refgold(Fonts&);
Picture make_overlap(Fonts&);
Picture make_marble(Fonts&);

// Pictures with text: loading screen, overlays, bands and slides (screens.cpp, slides.cpp).
Picture make_loading(Fonts&);
Picture make_progbar(Fonts&);
Picture make_secret(Fonts&);
Picture make_zolm(Fonts&);
Picture make_phong_overlay(Fonts&);
Picture make_norm_overlay(Fonts&);
Picture make_title_band(Fonts&);
Picture make_foot_band(Fonts&);

// The slides the demo script shows (slides.cpp).
const std::vector<PictureJob>& slide_jobs();

// Every picture, slides included, in the order they are written.
std::vector<PictureJob> all_picture_jobs();

}  // namespace mk
