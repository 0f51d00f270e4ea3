// test_ppm.cpp — reading and writing PPM files: valid headers, every refusal and its message.
#include <gtest/gtest.h>

#include <sys/resource.h>  // setrlimit: a file-size limit stands in for a full disk
#include <sys/stat.h>      // mkfifo

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/picture.h"
#include "tests/support/test_support.h"

namespace {

using namespace std::string_literals;  // "..."s keeps embedded NUL bytes

const std::string red_blue = "\xFF\x00\x00\x00\x00\xFF"s;  // pure red, then pure blue

struct Loaded {
    uint32_t* pixels = nullptr;
    int32_t width = -1;
    int32_t height = -1;
    std::string err;
};

Loaded load_bytes(const std::string& dir, const std::string& bytes) {
    const std::string path = dir + "/in.ppm";
    zt::write_file(path, bytes);
    Loaded r;
    testing::internal::CaptureStderr();
    r.pixels = load_ppm(path.c_str(), &r.width, &r.height, print_diagnostic);
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

struct ValidCase {
    const char* name;
    std::string bytes;
    int32_t width;
    int32_t height;
    std::vector<uint32_t> pixels;
};

TEST(LoadPpm, ReadsValidFiles) {
    const std::string long_zero_width = std::string(62, '0') + "2";  // 63 characters fit
    const ValidCase cases[] = {
        {"plain", "P6\n2 1\n255\n" + red_blue, 2, 1, {0xFF0000, 0x0000FF}},
        {"comment line", "P6\n# made by hand\n2 1\n255\n" + red_blue, 2, 1, {0xFF0000, 0x0000FF}},
        {"crlf header", "P6\r\n2 1\r\n255\r\n" + red_blue, 2, 1, {0xFF0000, 0x0000FF}},
        {"two comment lines", "P6\n#a\n#b\n2 1\n255\n" + red_blue, 2, 1, {0xFF0000, 0x0000FF}},
        {"comment then indented line", "P6\n#a\n   2 1\n255\n" + red_blue, 2, 1,
         {0xFF0000, 0x0000FF}},
        {"comment after every token", "P6#m\n2#w\n1#h\r\n255#max\n" + red_blue, 2, 1,
         {0xFF0000, 0x0000FF}},
        {"comment lines in crlf", "P6\r\n#a\r\n#b\r\n2 1\r\n255\r\n" + red_blue, 2, 1,
         {0xFF0000, 0x0000FF}},
        {"space as first red byte", "P6\n1 1\n255\n\x20\x01\x02"s, 1, 1, {0x200102}},
        {"line feed as first red byte", "P6\n1 1\n255\n\x0A\x01\x02"s, 1, 1, {0x0A0102}},
        {"cr as first red byte", "P6\n1 1\n255\n\x0D\x0A\x02"s, 1, 1, {0x0D0A02}},
        {"lone cr then pixel data", "P6\n1 1\n255\r\x01\x02\x03"s, 1, 1, {0x010203}},
        // One separator byte follows the max value. After a CR, a byte 10 is the header's (CR LF)
        // when the pixel data fits after it, else the first pixel byte.
        {"crlf then line feed byte", "P6\r\n1 1\r\n255\r\n\x0A\x0A\x0A"s, 1, 1, {0x0A0A0A}},
        {"lone cr then line feed as first red byte", "P6\n1 1\n255\r\x0A\x01\x02"s, 1, 1, {0x0A0102}},
        {"cr header, line feed first of two pixels", "P6\r2 1\r255\r\x0A\x00\x00\x00\x00\xFF"s, 2, 1,
         {0x0A0000, 0x0000FF}},
        {"crlf and trailing bytes", "P6\r\n1 1\r\n255\r\n\x01\x02\x03\x0A"s, 1, 1, {0x010203}},
        {"comment ended by crlf after max value", "P6\n1 1\n255#m\r\n\x01\x02\x03"s, 1, 1, {0x010203}},
        {"comment ended by cr, line feed first red byte", "P6\n1 1\n255#m\r\x0A\x01\x02"s, 1, 1, {0x0A0102}},
        {"max value 0255", "P6\n2 1\n0255\n" + red_blue, 2, 1, {0xFF0000, 0x0000FF}},
        {"digits then letters", "P6\n2px 1px\n255\n" + red_blue, 2, 1, {0xFF0000, 0x0000FF}},
        {"63-character token", "P6\n" + long_zero_width + " 1\n255\n" + red_blue, 2, 1,
         {0xFF0000, 0x0000FF}},
        {"trailing bytes ignored", "P6\n1 1\n255\n\x01\x02\x03trailing"s, 1, 1, {0x010203}},
        {"tabs and form feeds", "P6\t2\f1\v255\t" + red_blue, 2, 1, {0xFF0000, 0x0000FF}},
    };
    const std::string dir = zt::scratch_dir();
    for (const ValidCase& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded r = load_bytes(dir, c.bytes);
        ASSERT_NE(r.pixels, nullptr) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(std::vector<uint32_t>(r.pixels, r.pixels + c.pixels.size()), c.pixels);
        free_ppm(r.pixels);
    }
}

struct BadCase {
    const char* name;
    std::string bytes;
    std::string message;  // "%s" stands for the file's path
};

TEST(LoadPpm, RefusesBadFilesWithTheirMessage) {
    const std::string long_token(64, '1');
    const std::string max_255 = "%s: the max value must be 255\n";
    const std::string bad_width = "%s: the width must be a number from 1 to 16384\n";
    const std::string bad_height = "%s: the height must be a number from 1 to 16384\n";
    const std::string not_ppm = "%s is not a ppm file\n";
    const std::string to_8_bits =
        "%s: rescale it to 8 bits per channel: `convert in.ppm -depth 8 out.ppm` or `pnmdepth 255 in.ppm > out.ppm`\n";
    const BadCase cases[] = {
        // Files of other kinds: what they are and how to convert them, when the first bytes tell.
        {"grey-scale P5", "P5\n2 1\n255\n\xFF\x00"s,
         not_ppm + "%s: it is a PGM grey-scale picture (P5); only binary PPM (P6, max value 255) is read: "
                   "`convert in.pgm -depth 8 out.ppm` or `ppmtoppm < in.pgm | pnmdepth 255 > out.ppm`\n"},
        {"plain-text P3", "P3\n1 1\n255\n255 0 0\n",
         not_ppm + "%s: it is a plain-text PPM (P3); only binary PPM (P6, max value 255) is read: "
                   "`convert in.ppm -depth 8 out.ppm` or `ppmtoppm < in.ppm | pnmdepth 255 > out.ppm`\n"},
        {"PAM", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n\x01\x02\x03"s,
         not_ppm + "%s: it is a PAM file (P7); only binary PPM (P6, max value 255) is read: "
                   "`convert in.pam -depth 8 out.ppm` or `pamtopnm in.pam | ppmtoppm | pnmdepth 255 > out.ppm`\n"},
        {"PNG", "\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR\x00\x00\x00\x01"s,
         not_ppm + "%s: it is a PNG file; only binary PPM (P6, max value 255) is read: "
                   "`convert in.png -depth 8 out.ppm` or `pngtopnm in.png | ppmtoppm | pnmdepth 255 > out.ppm`\n"},
        {"JPEG", "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01"s,
         not_ppm + "%s: it is a JPEG file; only binary PPM (P6, max value 255) is read: "
                   "`convert in.jpg -depth 8 out.ppm` or `jpegtopnm in.jpg | ppmtoppm > out.ppm`\n"},
        {"PNG signature cut short", "\x89PNG\r\n"s, not_ppm},
        {"magic without P", "X6\n2 1\n255\n" + red_blue, not_ppm},
        {"empty file", "", not_ppm},
        {"binary garbage", "\x00\x01\x02\xFF"s, not_ppm},
        {"max value 65535", "P6\n2 1\n65535\n" + red_blue,
         "load_ppm: invalid or unsupported max value: 65535\n" + max_255 + to_8_bits},
        {"max value 254", "P6\n2 1\n254\n" + red_blue,
         "load_ppm: invalid or unsupported max value: 254\n" + max_255 + to_8_bits},
        {"max value 0", "P6\n2 1\n0\n" + red_blue, "load_ppm: invalid or unsupported max value: 0\n" + max_255},
        {"max value 65536", "P6\n2 1\n65536\n" + red_blue,
         "load_ppm: invalid or unsupported max value: 65536\n" + max_255},
        {"max value letters", "P6\n2 1\nmax\n" + red_blue,
         "load_ppm: invalid or unsupported max value: max\n" + max_255},
        {"huge max value", "P6\n2 1\n99999999999999999999999255\n" + red_blue,
         "load_ppm: invalid or unsupported max value: 99999999999999999999999255\n" + max_255},
        {"width letters", "P6\nwide 1\n255\n" + red_blue, "load_ppm: invalid width: wide\n" + bad_width},
        {"height letters", "P6\n2 tall\n255\n" + red_blue, "load_ppm: invalid height: tall\n" + bad_height},
        {"negative width", "P6\n-2 1\n255\n" + red_blue, "load_ppm: invalid width: -2\n" + bad_width},
        {"zero width", "P6\n0 1\n255\n", "load_ppm: invalid width: 0\n" + bad_width},
        {"zero height", "P6\n1 000\n255\n", "load_ppm: invalid height: 000\n" + bad_height},
        {"width over limit", "P6\n16385 1\n255\n", "load_ppm: invalid width: 16385\n" + bad_width},
        {"height over limit", "P6\n1 16385\n255\n", "load_ppm: invalid height: 16385\n" + bad_height},
        {"width overflowing 32 bits", "P6\n4294967298 1\n255\n",
         "load_ppm: invalid width: 4294967298\n" + bad_width},
        {"huge height", "P6\n1 99999999999999999999999999\n255\n",
         "load_ppm: invalid height: 99999999999999999999999999\n" + bad_height},
        {"NUL as width", "P6\n\0 1\n255\n"s, "load_ppm: invalid width: \n" + bad_width},
        {"overlong token", "P6\n" + long_token + " 1\n255\n",
         "load_ppm: header token longer than 63 characters: " + long_token.substr(0, 63) +
             "...\n%s: a header token is longer than 63 characters\n"},
        {"truncated pixel data", "P6\n2 1\n255\n\xFF\x00\x00\x00\x00"s,
         "load_ppm: EOF while reading pixel data\n%s: the pixel data ends early: 2 x 1 pixels need 6 bytes\n"},
        {"no pixel data", "P6\n2 2\n255\n",
         "load_ppm: EOF while reading pixel data\n%s: the pixel data ends early: 2 x 2 pixels need 12 bytes\n"},
        {"largest size, no data", "P6\n16384 16384\n255\n",
         "load_ppm: EOF while reading pixel data\n"
         "%s: the pixel data ends early: 16384 x 16384 pixels need 805306368 bytes\n"},
        // The header cut after each token.
        {"ends after magic", "P6\n", "%s: the header ends before the width\n"},
        {"magic without line end", "P6", "%s: the header ends before the width\n"},
        {"ends after width", "P6\n2 ", "%s: the header ends before the height\n"},
        {"ends after width, no blank", "P6 512", "%s: the header ends before the height\n"},
        {"ends after height", "P6\n2 1", "%s: the header ends before the max value\n"},
        {"no max value", "P6\n2 1\n", "%s: the header ends before the max value\n"},
        {"ends inside comment", "P6\n2 1\n# no max value", "%s: the header ends before the max value\n"},
        {"comment to the end", "P6\n# no size at all", "%s: the header ends before the width\n"},
    };
    const std::string dir = zt::scratch_dir();
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded r = load_bytes(dir, c.bytes);
        EXPECT_EQ(r.pixels, nullptr);
        free_ppm(r.pixels);
        std::string expected = c.message;
        for (size_t at; (at = expected.find("%s")) != std::string::npos;) expected.replace(at, 2, dir + "/in.ppm");
        EXPECT_EQ(r.err, expected);
        EXPECT_EQ(r.width, -1) << "outputs are written only on success";
        EXPECT_EQ(r.height, -1);
    }
}

// What is not a regular file is refused at once, by name: a FIFO without a writer would block
// in open() for ever, /dev/zero would never end.
TEST(LoadPpm, RefusesWhatIsNotARegularFile) {
    const std::string dir = zt::scratch_dir();
    const struct {
        const char* name;
        std::string path;
        std::function<void(const std::string&)> make;
        const char* why;
    } cases[] = {
        {"FIFO", dir + "/fifo.ppm", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "is a FIFO, not a regular file"},
        {"folder", dir + "/folder.ppm", [](const std::string& p) { std::filesystem::create_directory(p); },
         "is a folder, not a regular file"},
        {"device", "/dev/zero", [](const std::string&) {}, "is a device, not a regular file"},
        {"link to a device", dir + "/zero.ppm",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "is a device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(c.path);
        const std::string expected = c.path + ": " + c.why + "\n";
        testing::internal::CaptureStderr();
        EXPECT_EQ(load_ppm(c.path.c_str(), nullptr, nullptr, print_diagnostic), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
        std::vector<uint32_t> pixels;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(load_ppm_exact(c.path.c_str(), 2, 1, pixels, print_diagnostic));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    }
}

TEST(LoadPpm, ReportsAMissingFileWithTheSystemReason) {
    const std::string path = zt::scratch_dir() + "/missing.ppm";
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_ppm(path.c_str(), nullptr, nullptr, print_diagnostic), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "load_ppm(" + path + "): open failed: No such file or directory\n");
}

TEST(LoadPpm, AcceptsNullSizeOutputs) {
    const std::string path = zt::scratch_dir() + "/in.ppm";
    zt::write_file(path, "P6\n2 1\n255\n" + red_blue);
    uint32_t* pixels = load_ppm(path.c_str(), nullptr, nullptr, print_diagnostic);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[1], 0x0000FFu);
    free_ppm(pixels);
    int32_t width = 0;
    pixels = load_ppm(path.c_str(), &width, nullptr, print_diagnostic);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 2);
    free_ppm(pixels);
}

TEST(LoadImage, FillsTheImageOnlyOnSuccess) {
    const std::string dir = zt::scratch_dir();
    zt::write_file(dir + "/good.ppm", "P6\n2 1\n255\n" + red_blue);
    zt::write_file(dir + "/short.ppm", "P6\n2 1\n255\n\xFF"s);
    uint32_t sentinel = 0xDEADBEEF;
    Image image{7, 9, &sentinel};

    testing::internal::CaptureStderr();
    EXPECT_FALSE(load_image(image, (dir + "/short.ppm").c_str(), print_diagnostic));
    EXPECT_FALSE(load_image(image, (dir + "/absent.ppm").c_str(), print_diagnostic));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 9);
    EXPECT_EQ(image.pixels, &sentinel);

    ASSERT_TRUE(load_image(image, (dir + "/good.ppm").c_str(), print_diagnostic));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 1);
    ASSERT_NE(image.pixels, &sentinel);
    EXPECT_EQ(image.pixels[0], 0xFF0000u);
    EXPECT_EQ(image.pixels[1], 0x0000FFu);
    free_ppm(image.pixels);
}

TEST(ReadPicture, OwnsWhatTheReaderReadAndSaysWhatItSays) {
    const std::string dir = zt::scratch_dir();
    zt::write_file(dir + "/good.ppm", "P6\n2 1\n255\n" + red_blue);
    zt::write_file(dir + "/short.ppm", "P6\n2 1\n255\n\xFF"s);

    std::optional<Picture> picture = read_picture((dir + "/good.ppm").c_str(), print_diagnostic);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 2);
    EXPECT_EQ(picture->height, 1);
    EXPECT_EQ(picture->pixels, (std::vector<uint32_t>{0xFF0000u, 0x0000FFu}));
    const Image view = picture->view();
    EXPECT_EQ(view.pixels, picture->pixels.data());
    EXPECT_EQ(view.width * view.height, 2);

    // The same refusals and messages as the reader underneath.
    for (const char* name : {"short.ppm", "absent.ppm"}) {
        const std::string path = dir + "/" + name;
        testing::internal::CaptureStderr();
        EXPECT_EQ(load_ppm(path.c_str(), nullptr, nullptr, print_diagnostic), nullptr);
        const std::string reader_says = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(read_picture(path.c_str(), print_diagnostic));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), reader_says) << name;
    }
}

TEST(LoadPpmExact, TakesOnlyAPictureOfTheRequiredSize) {
    const std::string dir = zt::scratch_dir();
    const std::string path = dir + "/good.ppm";
    zt::write_file(path, "P6\n2 1\n255\n" + red_blue);
    std::vector<uint32_t> pixels = {7, 8, 9};

    testing::internal::CaptureStderr();
    EXPECT_FALSE(load_ppm_exact(path.c_str(), 1, 2, pixels, print_diagnostic));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": must be 1 x 2 pixels, is 2 x 1\n");
    EXPECT_EQ(pixels, (std::vector<uint32_t>{7, 8, 9}));

    testing::internal::CaptureStderr();
    EXPECT_FALSE(load_ppm_exact((dir + "/absent.ppm").c_str(), 2, 1, pixels, print_diagnostic));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(pixels, (std::vector<uint32_t>{7, 8, 9}));

    // The size comes from the header: a picture of the wrong size is refused as such even when
    // its pixel data is missing, so a huge one is never read.
    const std::string empty = dir + "/empty.ppm";
    zt::write_file(empty, "P6\n16384 16384\n255\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load_ppm_exact(empty.c_str(), 2, 1, pixels, print_diagnostic));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), empty + ": must be 2 x 1 pixels, is 16384 x 16384\n");
    EXPECT_EQ(pixels, (std::vector<uint32_t>{7, 8, 9}));
    // The header alone gives the size, pixel data or not.
    int32_t w = 0, h = 0;
    EXPECT_TRUE(load_ppm_size(empty.c_str(), &w, &h, print_diagnostic));
    EXPECT_EQ(w, 16384);
    EXPECT_EQ(h, 16384);

    const std::string cut = dir + "/cut.ppm";
    zt::write_file(cut, "P6\n2 1\n255\n\xFF"s);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load_ppm_exact(cut.c_str(), 2, 1, pixels, print_diagnostic));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "load_ppm: EOF while reading pixel data\n" + cut + ": the pixel data ends early: 2 x 1 pixels need 6 bytes\n");
    EXPECT_EQ(pixels, (std::vector<uint32_t>{7, 8, 9}));

    ASSERT_TRUE(load_ppm_exact(path.c_str(), 2, 1, pixels, print_diagnostic));
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFF0000u, 0x0000FFu}));
}

TEST(SaveImage, WritesTheHeaderAndRgbBytesAndReadsBack) {
    const std::string path = zt::scratch_dir() + "/out.ppm";
    uint32_t pixel = 0xAB112233;  // the fourth byte is not written
    ASSERT_TRUE(save_image(Image{1, 1, &pixel}, path.c_str(), print_diagnostic));
    EXPECT_EQ(zt::read_file(path), "P6\n1 1\n255\n\x11\x22\x33");

    Image back;
    ASSERT_TRUE(load_image(back, path.c_str(), print_diagnostic));
    ASSERT_EQ(back.width, 1);
    EXPECT_EQ(back.pixels[0], 0x112233u);
    free_ppm(back.pixels);
}

// Larger than the writer's row buffer, with odd sizes, so chunk seams would show.
TEST(SaveImage, RoundTripsALargerPicture) {
    const std::string path = zt::scratch_dir() + "/big.ppm";
    std::vector<uint32_t> pixels(97 * 53);
    uint32_t v = 12345;
    for (uint32_t& p : pixels) p = (v = v * 1103515245u + 12345u) & 0xFFFFFF;
    ASSERT_TRUE(save_image(Image{97, 53, pixels.data()}, path.c_str(), print_diagnostic));
    Image back;
    ASSERT_TRUE(load_image(back, path.c_str(), print_diagnostic));
    ASSERT_EQ(back.width, 97);
    ASSERT_EQ(back.height, 53);
    EXPECT_EQ(std::vector<uint32_t>(back.pixels, back.pixels + pixels.size()), pixels);
    free_ppm(back.pixels);
}

TEST(SaveImage, ReportsFailuresInsteadOfSuccess) {
    uint32_t pixels[64 * 64] = {};
    const Image image{64, 64, pixels};
    const Image bad{-1, 2, pixels};
    const std::string missing_dir = zt::scratch_dir() + "/no/such/dir/out.ppm";
    const struct {
        const char* name;
        const Image& image;
        std::string path;
        std::string message;
    } cases[] = {
        {"full disk", image, "/dev/full", "save_image failed: No space left on device\n"},
        {"missing folder", image, missing_dir, "save_image failed: No such file or directory\n"},
        {"negative width", bad, missing_dir, "save_image failed: invalid image\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(save_image(c.image, c.path.c_str(), print_diagnostic));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
}

// A write that fails half-way (here: past a file-size limit, as on a full disk) leaves the
// previous file as it was and no temporary file behind.
TEST(SaveImage, AFailedWriteKeepsThePreviousFile) {
    const std::string dir = zt::scratch_dir();
    const std::string path = dir + "/out.ppm";
    zt::write_file(path, "previous");
    std::vector<uint32_t> pixels(64 * 64, 0x123456);
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    const bool saved_ok = save_image(Image{64, 64, pixels.data()}, path.c_str(), print_diagnostic);
    const std::string err = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(err, "save_image failed: File too large\n");
    EXPECT_EQ(zt::read_file(path), "previous");
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    // Without the limit the same call replaces it.
    ASSERT_TRUE(save_image(Image{64, 64, pixels.data()}, path.c_str(), print_diagnostic));
    EXPECT_EQ(zt::read_file(path).size(), 13 + 64 * 64 * 3u);  // "P6\n64 64\n255\n" and the pixels
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

}  // namespace
