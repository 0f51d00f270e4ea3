// diagnostics.h — messages as values: what went wrong (or is worth a warning), where, and the
// line a console shows for it. Library code reports; front ends decide where messages go.
//
// A Diagnostic carries its severity, the file and line it is about when known, the whole text
// of its console line and the standard stream the program has always printed that line on
// (script messages on standard output, the picture reader's on standard error), so a console
// front end prints exactly what users and their scripts expect.
//
// Modules whose entry points take no sink (the picture reader, the parts' start-up) report to
// the process-wide sink. Nothing is printed until a front end installs one: the programs
// install print_diagnostic at start; a tool that wants the messages as values (the live
// preview showing script errors on screen) collects them with a DiagnosticCapture.
// Single-threaded: the sink is set and used by the thread that runs start-up and frames.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class Severity : uint8_t { note, warning, error };

// Which standard stream a console front end prints the line on.
enum class Stream : uint8_t { out, err };

struct Diagnostic {
    Severity severity = Severity::error;
    Stream stream = Stream::err;
    std::string file;   // the file the message is about; "" when none
    uint32_t line = 0;  // its line, 1-based; 0 when unknown
    std::string text;   // the whole console line, without its line end
};

using DiagnosticSink = std::function<void(const Diagnostic&)>;

// Installs the process-wide sink (an empty one drops every report) and returns the one before.
DiagnosticSink set_diagnostic_sink(DiagnosticSink sink);
// Hands a message to the process-wide sink.
void report(const Diagnostic& diagnostic);
void report(Severity severity, Stream stream, std::string text);

// The console printer front ends install: the text and a line end on the diagnostic's stream.
void print_diagnostic(const Diagnostic& diagnostic);

// Collects every report made while it lives instead of passing it on; the sink before it is
// back in place when it ends.
class DiagnosticCapture {
public:
    DiagnosticCapture();
    ~DiagnosticCapture();
    DiagnosticCapture(const DiagnosticCapture&) = delete;
    DiagnosticCapture& operator=(const DiagnosticCapture&) = delete;

    const std::vector<Diagnostic>& diagnostics() const { return collected_; }

private:
    std::vector<Diagnostic> collected_;
    DiagnosticSink previous_;
};

// Whether any of them is an error.
bool has_error(const std::vector<Diagnostic>& diagnostics);
