// test_reports.cpp — the picture reader and writer report their messages as values: with a
// capture in place nothing reaches the standard streams and each line arrives whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "diag/diagnostics.h"
#include "image/image.h"
#include "image/picture.h"
#include "tests/support/test_support.h"

namespace {

struct Printed {
    std::string out;
    std::string err;
};

// Runs action with both standard streams captured.
Printed printed_by(const std::function<void()>& action) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    action();
    Printed p;
    p.out = testing::internal::GetCapturedStdout();
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

TEST(Reports, FailedLoadsAndSavesDeliverTheirLinesAsErrorsAboutTheFile) {
    const std::string dir = zt::scratch_dir();
    const std::string missing = dir + "/missing.ppm";
    const std::string bad_max = dir + "/max.ppm";
    zt::write_file(bad_max, "P6\n1 1\n65535\n\x01\x02\x03");
    const std::string wide = dir + "/wide.ppm";
    zt::write_file(wide, std::string("P6\n2 1\n255\n") + std::string(6, '\x7F'));
    const std::string unwritable = dir + "/no/such/dir/out.ppm";
    uint32_t pixel = 0;
    std::vector<uint32_t> pixels;
    const struct {
        const char* name;
        std::function<bool()> fails;
        std::string file;
        std::vector<std::string> lines;
    } cases[] = {
        {"missing file", [&] { return load_ppm(missing.c_str(), nullptr, nullptr) != nullptr; }, missing,
         {"load_ppm(" + missing + "): open failed: No such file or directory"}},
        {"unsupported max value", [&] { return read_picture(bad_max.c_str()).has_value(); }, bad_max,
         {"load_ppm: invalid or unsupported max value: 65535", bad_max + ": the max value must be 255",
          bad_max + ": rescale it to 8 bits per channel: `convert in.ppm -depth 8 out.ppm` or "
                    "`pnmdepth 255 in.ppm > out.ppm`"}},
        {"wrong size", [&] { return load_ppm_exact(wide.c_str(), 1, 1, pixels); }, wide,
         {wide + ": must be 1 x 1 pixels, is 2 x 1"}},
        {"folder missing", [&] { return save_image(Image{1, 1, &pixel}, unwritable.c_str()); }, unwritable,
         {"save_image failed: No such file or directory"}},
        {"full device", [&] { return save_image(Image{1, 1, &pixel}, "/dev/full"); }, "/dev/full",
         {"save_image failed: No space left on device"}},
        {"invalid image", [&] { return save_image(Image{-1, 1, &pixel}, unwritable.c_str()); }, unwritable,
         {"save_image failed: invalid image"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Diagnostic> reported;
        const Printed printed = printed_by([&] {
            DiagnosticCapture capture;
            EXPECT_FALSE(c.fails());
            reported = capture.diagnostics();
        });
        EXPECT_EQ(printed.out, "");
        EXPECT_EQ(printed.err, "");
        ASSERT_EQ(reported.size(), c.lines.size());
        for (size_t i = 0; i < reported.size(); ++i) {
            EXPECT_EQ(reported[i].severity, Severity::error);
            EXPECT_EQ(reported[i].stream, Stream::err);
            EXPECT_EQ(reported[i].file, c.file);
            EXPECT_EQ(reported[i].line, 0u);
            EXPECT_EQ(reported[i].text, c.lines[i]);
        }
    }
}

// Callers word their own message from errno (the data generator does): the reason stays the
// write's, here a folder where the partial file goes, even though its clean-up fails as well.
TEST(Reports, AFailedSaveLeavesItsReasonInErrno) {
    const std::string path = zt::scratch_dir() + "/out.ppm";
    std::filesystem::create_directory(path + ".part");
    zt::write_file(path + ".part/keep", "");  // not empty: removing the folder fails
    uint32_t pixel = 0;
    DiagnosticCapture capture;
    errno = 0;
    EXPECT_FALSE(save_image(Image{1, 1, &pixel}, path.c_str()));
    EXPECT_EQ(errno, EISDIR);
    ASSERT_EQ(capture.diagnostics().size(), 1u);
    EXPECT_EQ(capture.diagnostics()[0].text, "save_image failed: Is a directory");
}

// A capture that ends hands the reports back to the sink before it, so a nested one cannot
// leave the program silent.
TEST(Reports, ACaptureGivesBackTheSinkBeforeIt) {
    DiagnosticCapture outer;
    {
        DiagnosticCapture inner;
        report(Severity::warning, Stream::out, "inner");
        ASSERT_EQ(inner.diagnostics().size(), 1u);
    }
    report(Severity::note, Stream::out, "outer");
    ASSERT_EQ(outer.diagnostics().size(), 1u);
    EXPECT_EQ(outer.diagnostics()[0].text, "outer");
}

}  // namespace
