// test_output_file.cpp — a temporary file is renamed into place only while it is still the
// file created: one swapped for a link while another program wrote it is left alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "image/output_file.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The video export hands ffmpeg the temporary name; should a link take that name before the
// rename, neither committing nor discarding may act on it or what it points at.
TEST(PartFile, ASwappedTemporaryNameIsNeitherRenamedNorRemoved) {
    const std::string dir = zt::scratch_dir(), out = dir + "/out.mp4";
    zt::write_file(dir + "/victim.txt", "precious\n");
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "discard");
        PartFile part;
        std::string why;
        ASSERT_TRUE(part.create(out, why)) << why;
        EXPECT_EQ(part.name(), out + ".part");
        fs::remove(part.name());
        fs::create_symlink("victim.txt", part.name());
        if (commit) {
            EXPECT_FALSE(part.commit(why));
            EXPECT_EQ(errno, EEXIST);
            EXPECT_EQ(why, out + ".part was replaced while it was written; it is left as it is");
        } else {
            part.discard();
        }
        EXPECT_TRUE(fs::is_symlink(out + ".part"));
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(zt::read_file(dir + "/victim.txt"), "precious\n");
        fs::remove(out + ".part");
    }
}

// A file of the output's own format is replaced, known by its first bytes; anything else, or a
// name too short to tell, is left as it is.
TEST(OutputBlocked, OnlyAFileOfTheSameFormatIsReplaced) {
    const std::string dir = zt::scratch_dir(), file = dir + "/out";
    const struct {
        const char* bytes;
        size_t size;
        OutputFormat format;
        const char* refusal;  // null: replaced
    } cases[] = {
        {"\x89PNG\r\n\x1A\nIHDR", 12, OutputFormat::png, nullptr},
        {"\x89PNG", 4, OutputFormat::png, "not a PNG picture"},
        {"P6\n1 1\n255\nabc", 14, OutputFormat::ppm, nullptr},
        {"P3 1 1 255 1 2 3", 16, OutputFormat::ppm, nullptr},
        {"P65", 3, OutputFormat::ppm, "not a PPM picture"},
        {"", 0, OutputFormat::ppm, "not a PPM picture"},
        {"\0\0\0\x18" "ftypisom", 12, OutputFormat::mp4, nullptr},
        {"\x1A\x45\xDF\xA3", 4, OutputFormat::mp4, "not an MP4 video"},
        {"\x1A\x45\xDF\xA3", 4, OutputFormat::matroska, nullptr},
    };
    EXPECT_EQ(output_blocked(file, OutputFormat::png), "");  // nothing there
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bytes, c.size));
        zt::write_file(file, std::string(c.bytes, c.size));
        EXPECT_EQ(output_blocked(file, c.format),
                  c.refusal ? file + " exists and is " + c.refusal + "; it is left as it is" : "");
    }
}

}  // namespace
