// loading.cpp — the loading screen: its background picture and the progress bar over it.
#include "app/startup.h"

#include <optional>
#include <utility>

#include "app/screen.h"
#include "demo/demo.h"
#include "image/image.h"

namespace {

LoadingScreen the_loading_screen;  // the program's own; its pictures stay until the process ends

// Reads a picture into picture; false (after the reader's report) leaves it as it was.
bool load_into(Picture& picture, const char* file) {
    std::optional<Picture> read = read_picture(file, process_wide_sink());
    if (!read) return false;
    picture = std::move(*read);
    return true;
}

// Blue (0, 0, 255) in the picture file: transparent in the progress bar.
constexpr Color progress_key(255, 0, 0);

// The locked screen as a 640 x 480 picture; no pixels when there is no screen.
Image lock_frame() {
    const Screen& s = current_screen();
    return Image{frame_width, frame_height, s.lock ? s.lock() : nullptr};
}

void unlock_frame() {
    if (current_screen().unlock) current_screen().unlock();
}

}  // namespace

void show_progress(LoadingScreen& screen, float fraction) {
    if (screen.progress_bar.empty()) return;
    Image frame = lock_frame();
    if (!frame.pixels) return;
    // Rows above skip stay as they are: the bar grows upwards as the fraction rises.
    const int skip = int((1.0 - double(fraction)) * 480.0);
    blit_hack(frame, 0, 0, screen.progress_bar.view(), progress_key, skip);
    unlock_frame();
    if (current_screen().flip) current_screen().flip();
}

bool load_secret_progress_bar(LoadingScreen& screen) {
    return load_into(screen.progress_bar, "data/secret.ppm");
}

bool load_loading_pictures(LoadingScreen& screen) {
    if (screen.progress_bar.empty() && !load_into(screen.progress_bar, "data/progbar.ppm")) return false;
    return load_into(screen.background, "data/loading.ppm");
}

void show_loading_picture(LoadingScreen& screen) {
    if (screen.background.empty()) return;
    Image frame = lock_frame();
    if (!frame.pixels) return;
    blit(frame, 0, 0, screen.background.view());
    unlock_frame();
}

bool load_secret_progress_bar() { return load_secret_progress_bar(the_loading_screen); }
bool load_loading_pictures() { return load_loading_pictures(the_loading_screen); }
void show_loading_picture() { show_loading_picture(the_loading_screen); }
void progress(float fraction) { show_progress(the_loading_screen, fraction); }
