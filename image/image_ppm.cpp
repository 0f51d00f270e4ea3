// image_ppm.cpp — the raw PPM (P6) reader: header tokens, size checks, pixel data.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <sys/stat.h>  // fstat: a truncated regular file is refused before the big allocation

#include <string>
#include <string_view>

#include "diag/diagnostics.h"
#include "image/image.h"
#include "image/regular_file.h"

namespace {

// The file being read: its name for the messages and the sink they go to.
struct Source {
    const char* path;
    const DiagnosticSink& sink;
};

// One line of the reader's refusal of the file, on standard error as it has always been: the
// message alone, or after "<path>: " with Prefix::place.
void refuse(const Source& src, std::string message, Prefix prefix = Prefix::none) {
    report_to(src.sink, Diagnostic{Severity::error, Stream::err, src.path, 0, std::move(message), prefix});
}

// Capacity of the header token buffer: 63 characters and the terminating zero.
constexpr int token_capacity = 64;

// Largest width or height accepted. 16384 x 16384 x 4 bytes is 1 GiB, so neither the
// pixel count nor the byte count can overflow a 32-bit or size_t product.
constexpr int32_t max_side = 16384;

constexpr bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Drops a line end: a carriage return directly followed by a line feed counts as one.
void drop_line_end(FILE* file, int c) {
    if (c != '\r') return;
    const int next = std::getc(file);
    if (next != '\n' && next != EOF) std::ungetc(next, file);
}

// Reads a comment's text (the "#" is already read) up to and including the byte that ends
// it: line feed, carriage return or EOF, which is returned.
int read_comment(FILE* file) {
    int c;
    do {
        c = std::getc(file);
    } while (c != EOF && c != '\n' && c != '\r');
    return c;
}

// Drops a comment up to and including its line end.
void skip_comment(FILE* file) { drop_line_end(file, read_comment(file)); }

enum class TokenResult { ok, too_long };

// Reads one header token into buffer (zero-terminated; empty at the end of the file) and
// stores its length in length. Whitespace and any number of comment lines before the token
// are skipped; a comment right after a token ends it, like whitespace. After the last header
// token (the maximum value) only its single separator is consumed — one whitespace byte, or
// the comment line that ended it — because the pixel bytes that follow may have whitespace
// codes; ended_by_cr then tells whether that separator ended with a carriage return, whose
// line feed the caller decides on (see drop_crlf_tail). A token that does not fit the buffer
// is refused rather than split.
TokenResult read_to_wspace(FILE* file, char* buffer, int capacity, int& length, bool last,
                           bool* ended_by_cr = nullptr) {
    int c = std::getc(file);
    for (;;) {
        if (c == '#') {
            skip_comment(file);
        } else if (!is_space(c)) {
            break;
        }
        c = std::getc(file);
    }
    length = 0;
    while (c != EOF && !is_space(c) && c != '#') {
        if (length == capacity - 1) {
            buffer[length] = '\0';
            return TokenResult::too_long;
        }
        buffer[length++] = char(c);
        c = std::getc(file);
    }
    buffer[length] = '\0';
    if (last) {
        const int separator = c == '#' ? read_comment(file) : c;
        if (ended_by_cr) *ended_by_cr = separator == '\r';
    } else if (c == '#') {
        skip_comment(file);
    } else if (c != EOF) {
        std::ungetc(c, file);  // the next call skips it with the rest of the whitespace
    }
    return TokenResult::ok;
}

// The token's leading decimal number, saturated just above limit so huge numbers stay
// recognisably too large instead of overflowing.
int64_t leading_number(const char* token, int64_t limit) {
    int64_t value = 0;
    for (; is_digit(*token); ++token) {
        value = value * 10 + (*token - '0');
        if (value > limit) return limit + 1;
    }
    return value;
}

// Reads the next header token; false after a report (overlong, or the header ends before
// it: what names the token missing). ended_by_cr: as for read_to_wspace, for the last token.
bool next_token(FILE* file, const Source& src, const char* what, char (&token)[token_capacity],
                bool last = false, bool* ended_by_cr = nullptr) {
    int length = 0;
    if (read_to_wspace(file, token, token_capacity, length, last, ended_by_cr) == TokenResult::too_long) {
        const std::string capacity = std::to_string(token_capacity - 1);
        refuse(src, "load_ppm: header token longer than " + capacity + " characters: " + token + "...");
        refuse(src, "a header token is longer than " + capacity + " characters", Prefix::place);
        return false;
    }
    if (length == 0) {
        refuse(src, std::string("the header ends before the ") + what, Prefix::place);
        return false;
    }
    return true;
}

// Reads a width or height token: a digit first, then a leading number from 1 to max_side.
bool read_side(FILE* file, const Source& src, const char* what, int32_t& side) {
    char token[token_capacity];
    if (!next_token(file, src, what, token)) return false;
    const int64_t value = is_digit(token[0]) ? leading_number(token, max_side) : 0;
    if (value < 1 || value > max_side) {
        refuse(src, std::string("load_ppm: invalid ") + what + ": " + token);
        refuse(src, std::string("the ") + what + " must be a number from 1 to " + std::to_string(max_side),
               Prefix::place);
        return false;
    }
    side = int32_t(value);
    return true;
}

// True when the file is a regular file holding fewer than needed bytes from here on.
bool known_too_short(FILE* file, size_t needed) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const long here = std::ftell(file);
    return here >= 0 && info.st_size >= here && size_t(info.st_size - here) < needed;
}

void report_short_pixels(const Source& src, int32_t width, int32_t height) {
    refuse(src, "load_ppm: EOF while reading pixel data");
    refuse(src,
           "the pixel data ends early: " + std::to_string(width) + " x " + std::to_string(height) + " pixels need " +
               std::to_string(size_t(width) * size_t(height) * 3) + " bytes",
           Prefix::place);
}

// Reads width x height RGB triples into out (room for them); false after a report.
bool read_pixels(FILE* file, const Source& src, int32_t width, int32_t height, uint32_t* out) {
    const size_t row_bytes = size_t(width) * 3;
    std::vector<uint8_t> row(row_bytes);
    for (int32_t y = 0; y < height; ++y) {
        if (std::fread(row.data(), 1, row_bytes, file) != row_bytes) {
            report_short_pixels(src, width, height);
            return false;
        }
        for (size_t i = 0; i < row_bytes; i += 3)
            *out++ = uint32_t(row[i]) << 16 | uint32_t(row[i + 1]) << 8 | row[i + 2];
    }
    return true;
}

// What a file that is not binary PPM looks like, from its first bytes, with the commands
// that make a binary PPM of it.
struct ForeignKind {
    std::string_view signature;
    const char* what;
    const char* example;  // an input name with the usual extension
    const char* netpbm;   // the netpbm pipeline that writes binary PPM with max value 255
};

constexpr ForeignKind foreign_kinds[] = {
    {"\x89PNG\r\n\x1A\n", "a PNG file", "in.png", "pngtopnm in.png | ppmtoppm | pnmdepth 255 > out.ppm"},
    {"\xFF\xD8\xFF", "a JPEG file", "in.jpg", "jpegtopnm in.jpg | ppmtoppm > out.ppm"},
    {"P1", "a plain-text PBM bitmap (P1)", "in.pbm", "ppmtoppm < in.pbm > out.ppm"},
    {"P2", "a plain-text PGM grey-scale picture (P2)", "in.pgm", "ppmtoppm < in.pgm | pnmdepth 255 > out.ppm"},
    {"P3", "a plain-text PPM (P3)", "in.ppm", "ppmtoppm < in.ppm | pnmdepth 255 > out.ppm"},
    {"P4", "a PBM bitmap (P4)", "in.pbm", "ppmtoppm < in.pbm > out.ppm"},
    {"P5", "a PGM grey-scale picture (P5)", "in.pgm", "ppmtoppm < in.pgm | pnmdepth 255 > out.ppm"},
    {"P7", "a PAM file (P7)", "in.pam", "pamtopnm in.pam | ppmtoppm | pnmdepth 255 > out.ppm"},
};

// After "is not a ppm file": one line saying what the file is, when its first bytes tell,
// and how to convert it.
void explain_foreign(FILE* file, const Source& src) {
    char start[8] = {};
    std::rewind(file);
    const std::string_view head(start, std::fread(start, 1, sizeof start, file));
    for (const ForeignKind& kind : foreign_kinds) {
        if (head.substr(0, kind.signature.size()) != kind.signature) continue;
        refuse(src,
               std::string("it is ") + kind.what + "; only binary PPM (P6, max value 255) is read: `convert " +
                   kind.example + " -depth 8 out.ppm` or `" + kind.netpbm + "`",
               Prefix::place);
        return;
    }
}

// After the max-value refusal, for a value netpbm allows (1..65535): how to make it 8-bit.
void explain_max_value(const Source& src, const char* token) {
    const int64_t value = leading_number(token, 65535);
    if (value < 1 || value > 65535) return;
    refuse(src,
           "rescale it to 8 bits per channel: `convert in.ppm -depth 8 out.ppm` or `pnmdepth 255 in.ppm > out.ppm`",
           Prefix::place);
}

// After the max value exactly one whitespace byte separates the header from the pixel data,
// yet a header whose lines end with CR LF must read as one ending with LF. So when that byte
// is a CR followed by a byte 10, the byte 10 is the header's when the pixel data still fits
// after it (taking it as the first pixel byte would leave one byte over), and otherwise it
// is the first pixel byte, as a writer that put a lone CR there meant.
void drop_crlf_tail(FILE* file, size_t pixel_bytes) {
    const int next = std::getc(file);
    if (next == EOF) return;
    if (next != '\n' || known_too_short(file, pixel_bytes)) std::ungetc(next, file);
}

// Reads the header up to the pixel data; false after a report.
bool read_header(FILE* file, const Source& src, int32_t& width, int32_t& height) {
    char token[token_capacity];
    int length = 0;
    if (read_to_wspace(file, token, token_capacity, length, false) == TokenResult::too_long ||
        token[0] != 'P' || token[1] != '6') {
        // Only raw P6 is read; P3 (plain text) and everything else is refused here.
        refuse(src, std::string(src.path) + " is not a ppm file");
        explain_foreign(file, src);
        return false;
    }
    if (!read_side(file, src, "width", width) || !read_side(file, src, "height", height)) return false;
    bool ended_by_cr = false;
    if (!next_token(file, src, "max value", token, true, &ended_by_cr)) return false;
    if (!is_digit(token[0]) || leading_number(token, 255) != 255) {
        refuse(src, std::string("load_ppm: invalid or unsupported max value: ") + token);
        refuse(src, "the max value must be 255", Prefix::place);
        if (is_digit(token[0])) explain_max_value(src, token);
        return false;
    }
    if (ended_by_cr) drop_crlf_tail(file, size_t(width) * size_t(height) * 3);
    return true;
}

// A regular file too short for the pixels is refused before the big allocation.
bool room_for_pixels(FILE* file, const Source& src, int32_t width, int32_t height) {
    if (!known_too_short(file, size_t(width) * size_t(height) * 3)) return true;
    report_short_pixels(src, width, height);
    return false;
}

// Opens a picture without blocking; null after a report when it cannot be read.
FILE* open_picture(const Source& src) {
    std::string why;
    int open_error = 0;
    FILE* file = open_regular_file(src.path, why, &open_error);
    if (file) return file;
    if (open_error) {
        refuse(src, "load_ppm(" + std::string(src.path) + "): open failed: " + std::strerror(open_error));
    } else {
        refuse(src, why, Prefix::place);
    }
    return nullptr;
}

// Header and pixels into a new malloc'ed array; null after a report.
uint32_t* read_ppm(FILE* file, const Source& src, int32_t& width, int32_t& height) {
    if (!read_header(file, src, width, height) || !room_for_pixels(file, src, width, height)) return nullptr;
    auto* pixels = static_cast<uint32_t*>(std::malloc(size_t(width) * size_t(height) * 4));
    if (!pixels) {
        refuse(src, "load_ppm: malloc failed");
        refuse(src, "no memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels",
               Prefix::place);
        return nullptr;
    }
    if (!read_pixels(file, src, width, height, pixels)) {
        std::free(pixels);
        return nullptr;
    }
    return pixels;
}

}  // namespace

uint32_t* load_ppm(const char* path, int32_t* width, int32_t* height, const DiagnosticSink& sink) {
    const Source src{path, sink};
    FILE* file = open_picture(src);
    if (!file) return nullptr;
    int32_t w = 0, h = 0;
    uint32_t* pixels = read_ppm(file, src, w, h);
    std::fclose(file);
    if (pixels) {
        if (width) *width = w;
        if (height) *height = h;
    }
    return pixels;
}

void free_ppm(uint32_t* pixels) { std::free(pixels); }

bool load_ppm_size(const char* path, int32_t* width, int32_t* height, const DiagnosticSink& sink) {
    const Source src{path, sink};
    FILE* file = open_picture(src);
    if (!file) return false;
    int32_t w = 0, h = 0;
    const bool ok = read_header(file, src, w, h);
    std::fclose(file);
    if (ok) {
        if (width) *width = w;
        if (height) *height = h;
    }
    return ok;
}

bool load_ppm_exact(const char* path, int32_t width, int32_t height, std::vector<uint32_t>& pixels,
                    const DiagnosticSink& sink) {
    const Source src{path, sink};
    FILE* file = open_picture(src);
    if (!file) return false;
    int32_t w = 0, h = 0;
    bool ok = read_header(file, src, w, h);
    // The size is known from the header: a wrong one is refused before any pixel is read.
    if (ok && (w != width || h != height)) {
        refuse(src,
               "must be " + std::to_string(width) + " x " + std::to_string(height) + " pixels, is " +
                   std::to_string(w) + " x " + std::to_string(h),
               Prefix::place);
        ok = false;
    }
    ok = ok && room_for_pixels(file, src, w, h);
    std::vector<uint32_t> read;
    if (ok) {
        read.resize(size_t(w) * size_t(h));
        ok = read_pixels(file, src, w, h, read.data());
    }
    std::fclose(file);
    if (ok) pixels.swap(read);
    return ok;
}
