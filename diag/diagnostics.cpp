// diagnostics.cpp — the process-wide sink, the console printer and the capture.
#include "diag/diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

DiagnosticSink sink;

}  // namespace

DiagnosticSink set_diagnostic_sink(DiagnosticSink next) {
    DiagnosticSink before = std::move(sink);
    sink = std::move(next);
    return before;
}

void report(const Diagnostic& diagnostic) {
    if (sink) sink(diagnostic);
}

void report(Severity severity, Stream stream, std::string text) {
    report(Diagnostic{severity, stream, {}, 0, std::move(text)});
}

void print_diagnostic(const Diagnostic& d) {
    std::FILE* out = d.stream == Stream::out ? stdout : stderr;
    std::fputs(d.text.c_str(), out);
    std::fputc('\n', out);
}

DiagnosticCapture::DiagnosticCapture()
    : previous_(set_diagnostic_sink([this](const Diagnostic& d) { collected_.push_back(d); })) {}

DiagnosticCapture::~DiagnosticCapture() { set_diagnostic_sink(std::move(previous_)); }

bool has_error(const std::vector<Diagnostic>& diagnostics) {
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const Diagnostic& d) { return d.severity == Severity::error; });
}
