// test_reports.cpp — diagnostics: the console line made from a bare message, its label and
// place; the picture reader and writer reporting to the sink they are given, never to the
// process-wide one; the capture of the process-wide sink.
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

// The label comes from the severity, the place from file and line; each is shown only when the
// prefix asks for it, so a message is printed exactly as it always was whichever its form.
TEST(ConsoleLine, PutsTheLabelAndThePlaceTheMessageAsksForBeforeIt) {
    const struct {
        Severity severity;
        std::string file;
        uint32_t line;
        Prefix prefix;
        std::string shown;
    } cases[] = {
        {Severity::error, "s.dsc", 3, Prefix::label_and_place, "ERROR: s.dsc:3: m"},
        {Severity::warning, "s.dsc", 3, Prefix::label_and_place, "WARNING: s.dsc:3: m"},
        {Severity::warning, "s.dsc", 0, Prefix::label_and_place, "WARNING: s.dsc: m"},  // the whole file
        {Severity::warning, "", 0, Prefix::label_and_place, "WARNING: m"},             // no file: no place
        {Severity::error, "s.dsc", 3, Prefix::label, "ERROR: m"},  // about the line, not naming it
        {Severity::note, "s.dsc", 3, Prefix::label, "m"},          // notes have no label
        {Severity::error, "s.dsc", 3, Prefix::place, "s.dsc:3: m"},
        {Severity::note, "p.ppm", 0, Prefix::place, "p.ppm: m"},
        {Severity::error, "p.ppm", 0, Prefix::none, "m"},
    };
    for (const auto& c : cases) {
        const Diagnostic d{c.severity, Stream::out, c.file, c.line, "m", c.prefix};
        EXPECT_EQ(console_line(d), c.shown);
        for (const Stream stream : {Stream::out, Stream::err}) {
            Diagnostic on = d;
            on.stream = stream;
            const Printed p = printed_by([&] { print_diagnostic(on); });
            EXPECT_EQ(stream == Stream::out ? p.out : p.err, c.shown + "\n");
            EXPECT_EQ(stream == Stream::out ? p.err : p.out, "");
        }
    }
}

TEST(Reports, LoadersAndTheWriterReportToTheSinkTheyAreGivenWholeLinesAboutTheFile) {
    const std::string dir = zt::scratch_dir();
    const std::string missing = dir + "/missing.ppm";
    const std::string bad_max = dir + "/max.ppm";
    zt::write_file(bad_max, "P6\n1 1\n65535\n\x01\x02\x03");
    const std::string wide = dir + "/wide.ppm";
    zt::write_file(wide, std::string("P6\n2 1\n255\n") + std::string(6, '\x7F'));
    const std::string unwritable = dir + "/no/such/dir/out.ppm";
    uint32_t pixel = 0;
    std::vector<uint32_t> pixels;
    using Load = std::function<bool(const DiagnosticSink&)>;
    const struct {
        const char* name;
        Load fails;
        std::string file;
        std::vector<std::string> lines;
    } cases[] = {
        {"missing file", [&](const DiagnosticSink& s) { return load_ppm(missing.c_str(), nullptr, nullptr, s) != nullptr; },
         missing, {"load_ppm(" + missing + "): open failed: No such file or directory"}},
        {"unsupported max value", [&](const DiagnosticSink& s) { return read_picture(bad_max.c_str(), s).has_value(); },
         bad_max,
         {"load_ppm: invalid or unsupported max value: 65535", bad_max + ": the max value must be 255",
          bad_max + ": rescale it to 8 bits per channel: `convert in.ppm -depth 8 out.ppm` or "
                    "`pnmdepth 255 in.ppm > out.ppm`"}},
        {"wrong size", [&](const DiagnosticSink& s) { return load_ppm_exact(wide.c_str(), 1, 1, pixels, s); }, wide,
         {wide + ": must be 1 x 1 pixels, is 2 x 1"}},
        {"size of a missing file", [&](const DiagnosticSink& s) { return load_ppm_size(missing.c_str(), nullptr, nullptr, s); },
         missing, {"load_ppm(" + missing + "): open failed: No such file or directory"}},
        {"folder missing", [&](const DiagnosticSink& s) { return save_image(Image{1, 1, &pixel}, unwritable.c_str(), s); },
         unwritable, {"save_image failed: No such file or directory"}},
        {"full device", [&](const DiagnosticSink& s) { return save_image(Image{1, 1, &pixel}, "/dev/full", s); },
         "/dev/full", {"save_image failed: No space left on device"}},
        {"invalid image", [&](const DiagnosticSink& s) { return save_image(Image{-1, 1, &pixel}, unwritable.c_str(), s); },
         unwritable, {"save_image failed: invalid image"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The process-wide sink prints (the tests install the console printer): nothing may reach it.
        std::vector<Diagnostic> reported;
        const Printed printed = printed_by([&] { EXPECT_FALSE(c.fails(collect_into(reported))); });
        EXPECT_EQ(printed.out, "");
        EXPECT_EQ(printed.err, "");
        ASSERT_EQ(reported.size(), c.lines.size());
        for (size_t i = 0; i < reported.size(); ++i) {
            EXPECT_EQ(reported[i].severity, Severity::error);
            EXPECT_EQ(reported[i].stream, Stream::err);
            EXPECT_EQ(reported[i].file, c.file);
            EXPECT_EQ(reported[i].line, 0u);
            EXPECT_EQ(console_line(reported[i]), c.lines[i]);
        }
        // Without a sink the messages are dropped, and the failure is the same.
        const Printed dropped = printed_by([&] { EXPECT_FALSE(c.fails(DiagnosticSink{})); });
        EXPECT_EQ(dropped.out + dropped.err, "");
    }
}

// Callers word their own message from errno (the data generator does): it holds the reason,
// here a folder standing under the temporary name, which is left as it is with what it holds.
TEST(Reports, AFailedSaveLeavesItsReasonInErrno) {
    const std::string path = zt::scratch_dir() + "/out.ppm";
    std::filesystem::create_directory(path + ".part");
    zt::write_file(path + ".part/keep", "kept");
    uint32_t pixel = 0;
    std::vector<Diagnostic> reported;
    errno = 0;
    EXPECT_FALSE(save_image(Image{1, 1, &pixel}, path.c_str(), collect_into(reported)));
    EXPECT_EQ(errno, EISDIR);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(console_line(reported[0]), "save_image failed: " + path + ".part exists and is a folder; it is left as it is");
    EXPECT_EQ(zt::read_file(path + ".part/keep"), "kept");
    EXPECT_FALSE(std::filesystem::exists(path));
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
    EXPECT_EQ(outer.diagnostics()[0].message, "outer");
}

}  // namespace
