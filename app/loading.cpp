// loading.cpp — the loading screen: its background picture and the progress bar over it.
#include "app/startup.h"

#include <utility>

#include "demo/demo.h"
#include "image/image.h"
#include "image/picture.h"

namespace {

// Both pictures are kept from start-up until the process ends (or reset_loading_screen).
Picture progress_picture;
Picture loading_picture;
Image progress_record;         // views of the two pictures
Image loading_record;
Image* prog_img = nullptr;     // the progress bar's picture
Image* loading_img = nullptr;  // the loading screen's background

// Reads a picture and points record at it; false (after the reader's message) leaves both.
bool load_into(Picture& picture, Image& record, const char* file) {
    std::optional<Picture> read = read_picture(file);
    if (!read) return false;
    picture = std::move(*read);
    record = picture.view();
    return true;
}

// Blue (0, 0, 255) in the picture file: transparent in the progress bar.
constexpr Color progress_key(255, 0, 0);

// Locks the screen and points the frame image at it; false when there is no screen.
bool lock_frame() {
    const Screen& s = current_screen();
    if (!s.lock || !fbimg) return false;
    fbimg->pixels = s.lock();
    return fbimg->pixels != nullptr;
}

void unlock_frame() {
    if (current_screen().unlock) current_screen().unlock();
}

bool load_progress_bar(const char* file) {
    if (!load_into(progress_picture, progress_record, file)) return false;
    prog_img = &progress_record;
    return true;
}

}  // namespace

void progress(float fraction) {
    if (!prog_img || !lock_frame()) return;
    // Rows above skip stay as they are: the bar grows upwards as the fraction rises.
    const int skip = int((1.0 - double(fraction)) * 480.0);
    blit_hack(*fbimg, 0, 0, *prog_img, progress_key, skip);
    unlock_frame();
    if (current_screen().flip) current_screen().flip();
}

bool load_secret_progress_bar() { return load_progress_bar("data/secret.ppm"); }

bool load_loading_pictures() {
    if (!prog_img && !load_progress_bar("data/progbar.ppm")) return false;
    if (!load_into(loading_picture, loading_record, "data/loading.ppm")) return false;
    loading_img = &loading_record;
    return true;
}

void show_loading_picture() {
    if (!loading_img || !lock_frame()) return;
    blit(*fbimg, 0, 0, *loading_img);
    unlock_frame();
}

void reset_loading_screen() {
    progress_picture = Picture{};
    loading_picture = Picture{};
    progress_record = loading_record = Image{};
    prog_img = loading_img = nullptr;
}
