// diagnostics.h — messages as values: what went wrong (or is worth a warning), where, and how
// a console shows it. Library code reports; front ends decide where messages go.
//
// A Diagnostic carries its severity, the file and line it is about when known, the bare
// message (no severity label, no place), the standard stream the program has always printed
// it on (script messages on standard output, the picture reader's on standard error) and
// which of label and place its console line puts before the message. console_line() makes
// that line, the one text every front end shows: the console printer, the live preview's
// on-screen messages, the browser page.
//
// Loaders take the sink they report to. The process-wide sink remains for the code whose
// callers give it none yet (the parts' start-up, the front ends' own messages): nothing is
// printed until a front end installs one (the programs install print_diagnostic at start).
// Single-threaded: the sink is set and used by the thread that runs start-up and frames.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class Severity : uint8_t { note, warning, error };

// Which standard stream a console front end prints the line on.
enum class Stream : uint8_t { out, err };

// What a console line puts before the message, as each message has always been printed: the
// severity's label ("ERROR: ", "WARNING: "; notes have none), the place ("<file>:<line>: ",
// or "<file>: " when the message is about the whole file; nothing without a file), both in
// that order, or neither.
enum class Prefix : uint8_t { none, place, label, label_and_place };

struct Diagnostic {
    Severity severity = Severity::error;
    Stream stream = Stream::err;
    std::string file;         // the file the message is about; "" when none
    uint32_t line = 0;        // its line, 1-based; 0 for the whole file or when unknown
    std::string message;      // bare: neither label nor place
    Prefix prefix = Prefix::none;
};

// The line a console shows for d, without its line end.
std::string console_line(const Diagnostic& d);

// The console printer front ends install: the console line and a line end on the
// diagnostic's stream.
void print_diagnostic(const Diagnostic& diagnostic);

using DiagnosticSink = std::function<void(const Diagnostic&)>;

// Hands d to sink; an empty sink drops it.
void report_to(const DiagnosticSink& sink, const Diagnostic& d);
// A sink that appends every message to list (which must outlive the sink).
DiagnosticSink collect_into(std::vector<Diagnostic>& list);

// Installs the process-wide sink (an empty one drops every report) and returns the one before.
DiagnosticSink set_diagnostic_sink(DiagnosticSink sink);
// Hands a message to the process-wide sink.
void report(const Diagnostic& diagnostic);
// A bare message: no label, no place.
void report(Severity severity, Stream stream, std::string message, Prefix prefix = Prefix::none);
// A sink that hands every message to the process-wide sink in force when it arrives, for a
// caller that reports there itself and gives a loader no sink of its own.
DiagnosticSink process_wide_sink();

// Collects every report to the process-wide sink made while it lives instead of passing it
// on; the sink before it is back in place when it ends.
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
