// enlarge.cpp — the off-screen frame enlarged by whole pixels for --size. Kept out of
// headless.cpp, which the browser build compiles without the scaler.
#include <vector>

#include "app/scaler.h"
#include "tools/render/render.h"

const Image& headless_frame_at(Size size) {
    if (size.w == frame_width && size.h == frame_height) return headless_frame();
    static std::vector<uint32_t> enlarged;
    static Image image;
    const ScaleLayout layout = plan_scale({frame_width, frame_height}, size, ScalePolicy::integer);
    if (image.width != size.w || image.height != size.h) {
        enlarged.assign(size_t(size.w) * size_t(size.h), 0);
        image = Image{size.w, size.h, enlarged.data()};
        clear_borders(enlarged.data(), size.w, layout);
    }
    scale_frame(headless_frame().pixels, enlarged.data(), size.w, layout);
    return image;
}
