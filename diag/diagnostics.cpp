// diagnostics.cpp — the console line, the sinks and the capture.
#include "diag/diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

DiagnosticSink sink;

const char* label(Severity severity) {
    switch (severity) {
        case Severity::error: return "ERROR: ";
        case Severity::warning: return "WARNING: ";
        case Severity::note: break;
    }
    return "";
}

std::string place(const Diagnostic& d) {
    if (d.file.empty()) return {};
    return d.line == 0 ? d.file + ": " : d.file + ":" + std::to_string(d.line) + ": ";
}

}  // namespace

std::string console_line(const Diagnostic& d) {
    const bool labelled = d.prefix == Prefix::label || d.prefix == Prefix::label_and_place;
    const bool placed = d.prefix == Prefix::place || d.prefix == Prefix::label_and_place;
    return (labelled ? label(d.severity) : "") + (placed ? place(d) : std::string()) + d.message;
}

void print_diagnostic(const Diagnostic& d) {
    std::FILE* out = d.stream == Stream::out ? stdout : stderr;
    std::fputs(console_line(d).c_str(), out);
    std::fputc('\n', out);
}

void report_to(const DiagnosticSink& to, const Diagnostic& d) {
    if (to) to(d);
}

DiagnosticSink collect_into(std::vector<Diagnostic>& list) {
    return [&list](const Diagnostic& d) { list.push_back(d); };
}

DiagnosticSink set_diagnostic_sink(DiagnosticSink next) {
    DiagnosticSink before = std::move(sink);
    sink = std::move(next);
    return before;
}

void report(const Diagnostic& diagnostic) { report_to(sink, diagnostic); }

void report(Severity severity, Stream stream, std::string message, Prefix prefix) {
    report(Diagnostic{severity, stream, {}, 0, std::move(message), prefix});
}

DiagnosticSink process_wide_sink() {
    return [](const Diagnostic& d) { report(d); };
}

DiagnosticCapture::DiagnosticCapture() : previous_(set_diagnostic_sink(collect_into(collected_))) {}

DiagnosticCapture::~DiagnosticCapture() { set_diagnostic_sink(std::move(previous_)); }

bool has_error(const std::vector<Diagnostic>& diagnostics) {
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const Diagnostic& d) { return d.severity == Severity::error; });
}
