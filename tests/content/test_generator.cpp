// test_generator.cpp — zolm-mkdata: the pictures fit what the parts read, the normal map and
// the music are sound, the output is deterministic, and failures leave no partial files.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "image/image.h"
#include "tests/content/content_fixture.h"
#include "tests/support/test_support.h"
#include "tools/mkdata/song.h"  // the tempo grid and the song's length

namespace fs = std::filesystem;
using content_test::generated_dir;
using content_test::run;
using content_test::tool;

namespace {

constexpr uint32_t kRedKey = 0xFF0000;   // overlays and slides: pure red (255, 0, 0)
constexpr uint32_t kBlueKey = 0x0000FF;  // progress bars: pure blue (0, 0, 255)

struct Loaded {
    int32_t width = 0, height = 0;
    std::unique_ptr<uint32_t, decltype(&free_ppm)> pixels{nullptr, free_ppm};
    uint32_t at(int x, int y) const { return pixels.get()[size_t(y) * size_t(width) + size_t(x)]; }
    size_t count(uint32_t value) const {
        size_t n = 0;
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i) n += pixels.get()[i] == value;
        return n;
    }
};

Loaded load(const std::string& name) {
    Loaded l;
    const std::string path = generated_dir() + "/data/" + name;
    l.pixels.reset(load_ppm(path.c_str(), &l.width, &l.height, print_diagnostic));
    return l;
}

bool power_of_two(int v) { return v > 0 && (v & (v - 1)) == 0; }

enum class Kind { plain, texture, red_keyed, blue_keyed };

struct PictureCase {
    const char* name;
    int width, height;  // 0: any size
    Kind kind;
};

const PictureCase kPictures[] = {
    {"loading.ppm", 640, 480, Kind::plain},        {"progbar.ppm", 640, 480, Kind::blue_keyed},
    {"secret.ppm", 640, 480, Kind::blue_keyed},    {"tunnel.ppm", 512, 512, Kind::plain},
    {"zolm.ppm", 640, 480, Kind::plain},           {"ecl_grad.ppm", 0, 0, Kind::plain},
    {"amiga.ppm", 0, 0, Kind::texture},            {"phong.ppm", 640, 480, Kind::red_keyed},
    {"norm.ppm", 0, 0, Kind::texture},             {"refgold.ppm", 0, 0, Kind::texture},
    {"norm_over.ppm", 640, 480, Kind::red_keyed},  {"overlap.ppm", 0, 0, Kind::texture},
    {"marble.ppm", 0, 0, Kind::texture},           {"title.ppm", 640, 60, Kind::plain},
    {"foot.ppm", 640, 60, Kind::plain},            {"slide_title.ppm", 0, 0, Kind::red_keyed},
    {"slide_code.ppm", 0, 0, Kind::red_keyed},     {"slide_music.ppm", 0, 0, Kind::red_keyed},
    {"slide_gfx.ppm", 0, 0, Kind::red_keyed},      {"slide_quote.ppm", 0, 0, Kind::red_keyed},
    {"slide_greet1.ppm", 0, 0, Kind::red_keyed},   {"slide_greet2.ppm", 0, 0, Kind::red_keyed},
    {"slide_greet3.ppm", 0, 0, Kind::red_keyed},   {"slide_end.ppm", 0, 0, Kind::red_keyed},
};

TEST(Generator, PicturesHaveTheSizesAndKeysThePartsRead) {
    for (const PictureCase& c : kPictures) {
        SCOPED_TRACE(c.name);
        const Loaded p = load(c.name);
        ASSERT_NE(p.pixels, nullptr);
        if (c.width) {
            EXPECT_EQ(p.width, c.width);
            EXPECT_EQ(p.height, c.height);
        }
        if (c.kind == Kind::texture) {
            EXPECT_TRUE(power_of_two(p.width) && power_of_two(p.height)) << p.width << " x " << p.height;
        }
        if (c.kind == Kind::red_keyed || c.kind == Kind::blue_keyed) {
            const uint32_t key = c.kind == Kind::red_keyed ? kRedKey : kBlueKey;
            const size_t keyed = p.count(key), total = size_t(p.width) * size_t(p.height);
            EXPECT_GT(keyed, 0u) << "nothing shows through";
            EXPECT_LT(keyed, total) << "nothing is drawn";
        }
    }
}

// Anti-aliased letters mixed into the red key would leave a red fringe on screen: slide
// pixels are either the key exactly or clearly not red.
TEST(Generator, SlidesHaveNoRedFringe) {
    for (const PictureCase& c : kPictures) {
        if (c.kind != Kind::red_keyed) continue;
        SCOPED_TRACE(c.name);
        const Loaded p = load(c.name);
        ASSERT_NE(p.pixels, nullptr);
        size_t fringe = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint32_t v = p.at(x, y);
                const int r = int(v >> 16 & 255), g = int(v >> 8 & 255), b = int(v & 255);
                fringe += v != kRedKey && r > 160 && g < 60 && b < 60;
            }
        EXPECT_EQ(fringe, 0u);
    }
}

// The 3D scenes fill rows 60..419; their overlays must leave that window open (a thin frame
// aside) and cover the bands above and below completely.
TEST(Generator, SceneOverlaysOpenTheSceneWindowOnly) {
    for (const char* name : {"phong.ppm", "norm_over.ppm"}) {
        SCOPED_TRACE(name);
        const Loaded p = load(name);
        ASSERT_NE(p.pixels, nullptr);
        size_t band_keys = 0, window_keys = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool key = p.at(x, y) == kRedKey;
                if (y < 60 || y >= 420) band_keys += key;
                else window_keys += key;
            }
        EXPECT_EQ(band_keys, 0u);
        EXPECT_GT(window_keys, 640u * 360u * 9 / 10);
    }
}

// The loading screen's first steps draw only the bottom rows of the bar picture (25 rows at
// 5 %): something must be lit there, or the bar seems stuck.
TEST(Generator, ProgressBarsShowFromTheFirstStep) {
    for (const char* name : {"progbar.ppm", "secret.ppm"}) {
        SCOPED_TRACE(name);
        const Loaded p = load(name);
        ASSERT_NE(p.pixels, nullptr);
        size_t lit = 0;
        for (int y = 455; y < 480; ++y)
            for (int x = 0; x < 640; ++x) lit += p.at(x, y) != kBlueKey;
        EXPECT_GT(lit, 0u);
    }
}

// Mean absolute channel difference between two columns (or rows) of a picture.
double line_difference(const Loaded& p, int a, int b, bool columns) {
    const int n = columns ? p.height : p.width;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t u = columns ? p.at(a, i) : p.at(i, a);
        const uint32_t v = columns ? p.at(b, i) : p.at(i, b);
        for (int s = 0; s < 24; s += 8) sum += std::abs(int(u >> s & 255) - int(v >> s & 255));
    }
    return sum / n;
}

// Repeating textures must not show a seam: the step across the wrap is no bigger than the
// steps between neighbouring lines inside the picture.
TEST(Generator, RepeatingTexturesAreSeamless) {
    for (const char* name : {"tunnel.ppm", "overlap.ppm", "marble.ppm", "norm.ppm"}) {
        SCOPED_TRACE(name);
        const Loaded p = load(name);
        ASSERT_NE(p.pixels, nullptr);
        for (const bool columns : {true, false}) {
            const int n = columns ? p.width : p.height;
            double inside = 0;
            for (int i = 0; i + 1 < n; ++i) inside += line_difference(p, i, i + 1, columns);
            inside /= n - 1;
            EXPECT_LE(line_difference(p, n - 1, 0, columns), 3 * inside + 2) << (columns ? "columns" : "rows");
        }
    }
}

// The corona indexes the ramp from 45 % at the disc outward and saturates at its last entry
// in the corners of its 400 x 400 pictures: hot just past 45 %, black at the end, or the
// pictures' square edges would show on the black frame.
TEST(Generator, CoronaRampIsHotInsideAndBlackAtTheEnd) {
    const Loaded p = load("ecl_grad.ppm");
    ASSERT_NE(p.pixels, nullptr);
    const uint32_t hot = p.at(p.width * 55 / 100, 0), last = p.at(p.width - 1, 0);
    EXPECT_GT(int(hot >> 16 & 255), 200);
    EXPECT_EQ(last, 0u);
}

// The renderer reads a normal as x from red, y from blue, z from green, each byte k meaning
// (2k - 255) / 255. Every texel must be a unit vector facing up out of the floor.
TEST(Generator, NormalMapHoldsUnitNormalsFacingUp) {
    const Loaded p = load("norm.ppm");
    ASSERT_NE(p.pixels, nullptr);
    const auto channel = [](uint32_t v, int shift) { return (2.0 * double(v >> shift & 255) - 255.0) / 255.0; };
    double worst = 0;
    int not_up = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint32_t v = p.at(x, y);
            const double nx = channel(v, 16), nz = channel(v, 8), ny = channel(v, 0);
            worst = std::max(worst, std::fabs(std::sqrt(nx * nx + ny * ny + nz * nz) - 1.0));
            not_up += ny <= 0.3;
        }
    EXPECT_LT(worst, 0.015);  // one step of 2/255 in each channel at most
    EXPECT_EQ(not_up, 0);
}

TEST(Generator, MusicDecodesToTheSongLengthAt44100Hz) {
    const std::string path = generated_dir() + "/data/music.ogg";
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen(path.c_str(), &vf), 0);
    const vorbis_info* info = ov_info(&vf, -1);
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->rate, 44100);
    EXPECT_EQ(ov_pcm_total(&vf, -1), mk::song_samples(content_test::kTestBars));

    // Decoded, it is sound: audible, and not clipped.
    double energy = 0, peak = 0;
    int64_t samples = 0;
    std::vector<char> buffer(1 << 16);
    int section = 0;
    for (long n; (n = ov_read(&vf, buffer.data(), int(buffer.size()), 0, 2, 1, &section)) > 0;) {
        const auto* s = reinterpret_cast<const int16_t*>(buffer.data());
        for (long i = 0; i < n / 2; ++i) {
            const double v = s[i] / 32768.0;
            energy += v * v;
            peak = std::max(peak, std::fabs(v));
        }
        samples += n / 4;
    }
    ov_clear(&vf);
    EXPECT_EQ(samples, mk::song_samples(content_test::kTestBars));
    EXPECT_GT(std::sqrt(energy / double(2 * samples)), 0.02);
    EXPECT_LT(peak, 0.999);
}

// Same bytes every run: the pictures, the synthesizer and the encoder use no clock and no
// unseeded randomness, and the two threads do not race.
TEST(Generator, WritesTheSameBytesEveryRun) {
    const std::string again = zt::scratch_dir() + "/run";
    ASSERT_EQ(run(tool("zolm-mkdata") + " " + again + " --bars " + std::to_string(content_test::kTestBars)), 0);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(generated_dir() + "/data")) {
        const std::string name = entry.path().filename().string();
        if (name[0] == '.') continue;
        SCOPED_TRACE(name);
        EXPECT_TRUE(zt::read_file(entry.path().string()) == zt::read_file(again + "/data/" + name));
        ++files;
    }
    EXPECT_EQ(files, std::size(kPictures) + 1);  // the pictures and music.ogg, nothing else
}

// No leftovers of an interrupted write: neither a temporary file nor a partial final file.
std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

TEST(Generator, FailuresSayWhatAndWhereAndLeaveNoPartialFiles) {
    const std::string dir = zt::scratch_dir();
    std::string out;

    // The run folder lies under a regular file: nothing can be created.
    zt::write_file(dir + "/file", "x");
    EXPECT_EQ(run(tool("zolm-mkdata") + " " + dir + "/file/run --bars 1", &out), 1);
    EXPECT_NE(out.find(dir + "/file/run/data"), std::string::npos) << out;

    // A font folder without the fonts: fails before writing anything.
    EXPECT_EQ(run(tool("zolm-mkdata") + " " + dir + "/nofont --bars 1 --font-dir " + dir, &out), 1);
    EXPECT_NE(out.find(dir + "/DejaVuSans-Bold.ttf"), std::string::npos) << out;
    EXPECT_TRUE(files_in(dir + "/nofont/data").empty());

    // Only the core DejaVu package's fonts: the message names the package that ships the
    // missing face, so a new user knows what to install.
    fs::create_directories(dir + "/corefonts");
    for (const char* face : {"DejaVuSans-Bold.ttf", "DejaVuSans.ttf"})
        fs::create_symlink(std::string("/usr/share/fonts/truetype/dejavu/") + face, dir + "/corefonts/" + face);
    EXPECT_EQ(run(tool("zolm-mkdata") + " " + dir + "/core --bars 1 --font-dir " + dir + "/corefonts", &out), 1);
    EXPECT_NE(out.find("DejaVuSans-ExtraLight.ttf (Debian package fonts-dejavu-extra)"), std::string::npos) << out;

    // A final name that cannot be replaced (a folder stands there): the picture and the music
    // are refused, the folder left as it is, and no temporary file stays.
    for (const char* blocked : {"zolm.ppm", "music.ogg"}) {
        SCOPED_TRACE(blocked);
        const std::string run_dir = dir + "/blocked-" + blocked;
        fs::create_directories(run_dir + "/data/" + blocked);
        EXPECT_EQ(run(tool("zolm-mkdata") + " " + run_dir + " --bars 1", &out), 1);
        EXPECT_NE(out.find("zolm-mkdata: " + run_dir + "/data/" + blocked + " exists and is a folder; it is left as it is\n"),
                  std::string::npos)
            << out;
        for (const std::string& name : files_in(run_dir + "/data")) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
        EXPECT_TRUE(fs::is_directory(run_dir + "/data/" + blocked));
    }

    // Bad arguments: the usage, status 2.
    EXPECT_EQ(run(tool("zolm-mkdata") + " " + dir + "/x --bars 0", &out), 2);
    EXPECT_EQ(run(tool("zolm-mkdata"), &out), 2);
    EXPECT_NE(out.find("usage: zolm-mkdata"), std::string::npos) << out;
}

}  // namespace
