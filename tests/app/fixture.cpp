// fixture.cpp — demo folders and a runner for the end-to-end tests.
#include "tests/app/fixture.h"

#include <sys/wait.h>  // WIFEXITED / WEXITSTATUS of std::system's result
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/support/test_support.h"

namespace fx {

std::string ppm(int w, int h, uint32_t (*pixel)(int x, int y)) {
    std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    s.reserve(s.size() + size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixel(x, y);
            s += char(p >> 16);
            s += char(p >> 8);
            s += char(p);
        }
    return s;
}

namespace {

uint32_t gradient(int x, int y) { return uint32_t((x & 255) << 16 | (y & 255) << 8 | 0x40); }
uint32_t dark(int, int) { return 0x101820; }
// A progress bar: key blue (transparent) at the sides, a grey column in the middle.
uint32_t bar(int x, int) { return x >= 280 && x < 360 ? 0xA0A0A0 : 0x0000FF; }
// Overlays: transparent (pure red) except a frame of grey around the edge.
uint32_t overlay(int x, int y) {
    return x < 4 || y < 4 || x >= 636 || y >= 476 ? 0x808080 : 0xFF0000;
}

struct Picture {
    const char* name;
    int w, h;
    uint32_t (*pixel)(int, int);
};

// The sizes the parts demand: full-frame overlays and pictures 640 x 480, the tunnel's
// texture 512 x 512, the title and footer 640 x 60; textures a power of two.
const Picture pictures[] = {
    {"loading.ppm", 640, 480, dark},     {"progbar.ppm", 640, 480, bar},
    {"tunnel.ppm", 512, 512, gradient},  {"zolm.ppm", 640, 480, gradient},
    {"ecl_grad.ppm", 256, 1, gradient},  {"amiga.ppm", 64, 64, gradient},
    {"phong.ppm", 640, 480, overlay},    {"norm.ppm", 64, 64, gradient},
    {"refgold.ppm", 64, 64, gradient},   {"norm_over.ppm", 640, 480, overlay},
    {"overlap.ppm", 64, 64, gradient},   {"marble.ppm", 64, 64, gradient},
    {"title.ppm", 640, 60, gradient},    {"foot.ppm", 640, 60, gradient},
};

void write_page(FILE* f, const ogg_page& page) {
    std::fwrite(page.header, 1, size_t(page.header_len), f);
    std::fwrite(page.body, 1, size_t(page.body_len), f);
}

}  // namespace

void write_demo_folder(const std::string& dir, const char* script) {
    std::filesystem::create_directories(dir + "/data");
    for (const Picture& p : pictures)
        zt::write_file(dir + "/data/" + p.name, ppm(p.w, p.h, p.pixel));
    if (script) zt::write_file(dir + "/demoscript", script);
}

void write_ogg(const std::string& path, const Tone& tone) {
    static int serial = 0;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, tone.rate, 0.1f) != 0) {
        std::fprintf(stderr, "write_ogg: the encoder refuses %d Hz\n", tone.rate);
        std::abort();
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, ++serial);

    FILE* f = std::fopen(path.c_str(), "wb");
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) write_page(f, page);

    const int samples = int(std::lround(tone.seconds * tone.rate));
    float** buffer = vorbis_analysis_buffer(&vd, samples);
    const double step = 2 * M_PI * tone.hz / tone.rate;
    for (int i = 0; i < samples; ++i) buffer[0][i] = tone.amplitude * float(std::sin(step * i));
    vorbis_analysis_wrote(&vd, samples);
    vorbis_analysis_wrote(&vd, 0);  // end of stream
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&vd, &packet)) {
            ogg_stream_packetin(&os, &packet);
            while (ogg_stream_pageout(&os, &page)) write_page(f, page);
        }
    }
    while (ogg_stream_flush(&os, &page)) write_page(f, page);
    std::fclose(f);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
}

void write_ogg(const std::string& path) { write_ogg(path, Tone{}); }

Run run_in(const std::string& dir, const std::string& program, const std::string& args,
           const std::string& setup, const std::string& env) {
    const std::string out = dir + "/stdout.txt", err = dir + "/stderr.txt";
    const std::string cmd = "cd '" + dir + "' && " + (setup.empty() ? "" : setup + " && ") + "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + env + " timeout 900 '" +
                            std::string(ZOLM_BIN_DIR) + "/" + program + "' " + args + " >'" + out +
                            "' 2>'" + err + "'";
    const int raw = std::system(cmd.c_str());
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return Run{status, zt::read_file(out), zt::read_file(err)};
}

}  // namespace fx
