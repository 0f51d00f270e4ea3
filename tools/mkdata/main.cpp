// main.cpp — zolm-mkdata: writes every picture and the music the demo reads into <dir>/data.
//
// usage: zolm-mkdata <run-dir> [--bars N] [--font-dir DIR]
// The song is synthesized on a second thread while this one draws the pictures and then
// encodes the song's finished bars as they arrive: synthesis and the Vorbis encode take a
// few seconds each, and overlapping them keeps the whole run well under ten seconds.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/frontend/help.h"
#include "tools/mkdata/output.h"
#include "tools/mkdata/pictures.h"
#include "tools/mkdata/song.h"
#include "tools/mkdata/text.h"
#include "tools/mkdata/vorbis_out.h"

namespace {

constexpr const char* kDefaultFontDir = "/usr/share/fonts/truetype/dejavu";
constexpr float kVorbisQuality = 0.5f;

struct Options {
    std::string run_dir;
    std::string font_dir = kDefaultFontDir;
    int bars = mk::kSongBars;  // fewer bars make a short song, for quick tests
};

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: zolm-mkdata <run-dir> [--bars N] [--font-dir DIR]\n"
                 "  writes the demo's pictures and music into <run-dir>/data\n"
                 "  --bars N        only the first N of %d bars of music (default all)\n"
                 "  --font-dir DIR  where the DejaVu fonts are (default %s)\n",
                 mk::kSongBars, kDefaultFontDir);
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--bars" && i + 1 < argc) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || n < 1 || n > mk::kSongBars) {
                std::fprintf(stderr, "zolm-mkdata: --bars takes 1 to %d, not %s\n", mk::kSongBars, argv[i]);
                return false;
            }
            o.bars = int(n);
        } else if (a == "--font-dir" && i + 1 < argc) {
            o.font_dir = argv[++i];
        } else if (!a.empty() && a[0] != '-' && o.run_dir.empty()) {
            o.run_dir = a;
        } else {
            return false;
        }
    }
    return !o.run_dir.empty();
}

// Hands finished pieces of the song from the synthesizer thread to the encoder.
class ChunkQueue {
public:
    void push(const float* left, const float* right, size_t n) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            chunks_.push_back({std::vector<float>(left, left + n), std::vector<float>(right, right + n)});
        }
        ready_.notify_one();
    }
    void close() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        ready_.notify_one();
    }
    // Waits for the next piece; false once the queue is closed and empty.
    bool pop(std::vector<float>& left, std::vector<float>& right) {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return closed_ || !chunks_.empty(); });
        if (chunks_.empty()) return false;
        left = std::move(chunks_.front().left);
        right = std::move(chunks_.front().right);
        chunks_.pop_front();
        return true;
    }

private:
    struct Chunk {
        std::vector<float> left, right;
    };
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Chunk> chunks_;
    bool closed_ = false;
};

void synthesize(int bars, ChunkQueue& queue) {
    mk::render_song(bars, [&queue](const float* l, const float* r, size_t n) { queue.push(l, r, n); });
    queue.close();
}

// Encodes everything the synthesizer produces, then writes the file.
bool encode_music(ChunkQueue& queue, const std::string& path, std::string& error) {
    mk::VorbisEncoder encoder;
    if (!encoder.open(kVorbisQuality, error)) return false;
    std::vector<float> left, right;
    while (queue.pop(left, right)) encoder.write(left.data(), right.data(), left.size());
    encoder.finish();
    return mk::write_bytes(path, encoder.bytes(), error);
}

}  // namespace

int main(int argc, char** argv) {
    if (asks_for_help(argc, argv)) {
        usage(stdout);
        return 0;
    }
    Options o;
    if (!parse(argc, argv, o)) {
        usage(stderr);
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    const std::string data = o.run_dir + "/data";
    std::string error;
    mk::Fonts fonts;
    // Fonts and folder first: a missing font should fail before anything is written.
    if (!mk::open_fonts(fonts, o.font_dir, error) || !mk::make_folder(data, error)) {
        std::fprintf(stderr, "zolm-mkdata: %s\n", error.c_str());
        return 1;
    }

    ChunkQueue queue;
    std::thread synth_thread(synthesize, o.bars, std::ref(queue));

    int written = 0;
    bool ok = true;
    for (const mk::PictureJob& job : mk::all_picture_jobs()) {
        if (!mk::write_picture(data + "/" + job.name, job.make(fonts), error)) {
            std::fprintf(stderr, "zolm-mkdata: %s\n", error.c_str());
            ok = false;
            break;
        }
        ++written;
    }
    if (ok && !encode_music(queue, data + "/music.ogg", error)) {
        std::fprintf(stderr, "zolm-mkdata: %s\n", error.c_str());
        ok = false;
    }
    // The queue never blocks the synthesizer, so it ends by itself even when nothing encodes.
    synth_thread.join();
    if (!ok) return 1;

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("zolm-mkdata: wrote %d pictures and music.ogg (%d bars, %.1f s) to %s in %.1f s\n", written,
                o.bars, double(mk::song_samples(o.bars)) / mk::kSampleRate, data.c_str(), seconds);
    return 0;
}
