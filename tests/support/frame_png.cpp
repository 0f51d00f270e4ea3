// frame_png.cpp — PNG writing and reading of whole frames with libpng; the fourth bytes in a
// zlib-packed private chunk.
#include "tests/support/frame_png.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <algorithm>
#include <utility>

namespace zt {
namespace {

// Ancillary, private, safe to copy: viewers ignore it, the tests read it.
constexpr char fourth_chunk[5] = "zaLp";

// Closes the file on whichever path the function leaves by; a failed open leaves f null, which the
// destructor skips.
struct File {
    std::FILE* f;
    ~File() {
        if (f) std::fclose(f);
    }
};

// Collects the top byte of each pixel into one plane and compresses it at zlib's highest level.
// The result is empty if compression fails.
std::vector<uint8_t> pack_fourth_bytes(const Image& frame) {
    const size_t n = size_t(frame.width) * size_t(frame.height);
    std::vector<uint8_t> plane(n);
    for (size_t i = 0; i < n; ++i) plane[i] = uint8_t(frame.pixels[i] >> 24);
    // size goes in as the room available, here the worst case, and comes back as the bytes used;
    // the buffer is cut to that afterwards.
    uLongf size = compressBound(uLong(n));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, plane.data(), uLong(n), 9) != Z_OK) return {};
    packed.resize(size);
    return packed;
}

// The libpng calls sit in functions of their own holding no C++ objects: libpng reports errors
// by longjmp back to the setjmp here.
bool write_rows(png_structp png, png_infop info, std::FILE* f, const Image& frame,
                png_unknown_chunk* chunk, uint8_t* row) {
    // On a libpng error control comes back to this point with a nonzero value, so whichever call
    // below fails, the function returns false.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS,
                                reinterpret_cast<png_const_bytep>(fourth_chunk), 1);
    png_set_unknown_chunks(png, info, chunk, 1);
    // Writes the header and the private chunk as well, so the chunk has to be attached to info
    // before this call.
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
        const uint32_t* src = frame.pixels + size_t(y) * size_t(frame.width);
        for (int x = 0; x < frame.width; ++x) {
            // PNG wants the bytes in the order red, green, blue: the pixel 0x80112233 gives 11 22
            // 33 here, and its 80 goes into the packed plane.
            row[size_t(x) * 3] = uint8_t(src[x] >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(src[x] >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(src[x]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

// Reads the header; width and height are 0 unless it is an 8-bit RGB picture, not interlaced.
bool read_header(png_structp png, png_infop info, std::FILE* f, int* width, int* height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    // By default libpng discards chunks it does not know, so this has to come before
    // png_read_info, which may already meet the chunk.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS,
                                reinterpret_cast<png_const_bytep>(fourth_chunk), 1);
    png_read_info(png, info);
    // The row buffer holds three bytes per pixel; a picture with alpha or 16-bit samples would
    // overrun it, so other formats are refused before a row is read.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8 ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return false;
    *width = int(png_get_image_width(png, info));
    *height = int(png_get_image_height(png, info));
    return true;
}

// Reads the rows into pixels (fourth byte 0) and the rest of the file.
bool read_rows(png_structp png, png_infop info, int width, int height, uint8_t* row,
               uint32_t* pixels) {
    // A new jump point is needed, because the one set in read_header became invalid when that
    // function returned.
    if (setjmp(png_jmpbuf(png))) return false;
    for (int y = 0; y < height; ++y) {
        png_read_row(png, row, nullptr);
        uint32_t* dst = pixels + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x)
            dst[x] = uint32_t(row[size_t(x) * 3]) << 16 | uint32_t(row[size_t(x) * 3 + 1]) << 8 |
                     row[size_t(x) * 3 + 2];
    }
    // Reads up to the end of the file, so a private chunk placed after the picture data is
    // collected too.
    png_read_end(png, info);
    return true;
}

// png is declared before info because info is created from it. If either creation fails, info is
// null, so testing info alone covers both.
struct Writer {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    ~Writer() { png_destroy_write_struct(&png, &info); }
};

struct Reader {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
};

}  // namespace

// Prepares the packed plane and the row buffer here, so that their destructors run in this
// function and not in the one libpng may jump out of.
bool write_frame_png(const Image& frame, const std::string& path) {
    std::vector<uint8_t> packed = pack_fourth_bytes(frame);
    std::vector<uint8_t> row(size_t(frame.width) * 3);
    png_unknown_chunk chunk{};
    std::copy(fourth_chunk, fourth_chunk + 5, chunk.name);
    chunk.data = packed.data();
    chunk.size = packed.size();
    // Places the chunk right after the header, ahead of the picture data.
    chunk.location = PNG_HAVE_IHDR;
    File file{std::fopen(path.c_str(), "wb")};
    if (!file.f) return false;
    Writer w;
    return w.info && write_rows(w.png, w.info, file.f, frame, &chunk, row.data());
}

// Assigns out only after the last check, so a false return leaves the caller's frame as it was.
bool read_frame_png(const std::string& path, Frame& out) {
    File file{std::fopen(path.c_str(), "rb")};
    if (!file.f) return false;
    Reader r;
    int width = 0, height = 0;
    if (!r.info || !read_header(r.png, r.info, file.f, &width, &height)) return false;
    const size_t n = size_t(width) * size_t(height);
    std::vector<uint8_t> row(size_t(width) * 3);
    std::vector<uint32_t> pixels(n);
    if (!read_rows(r.png, r.info, width, height, row.data(), pixels.data())) return false;

    // The chunk list belongs to the info structure and stays valid only while r exists.
    png_unknown_chunkp chunks = nullptr;
    const int count = png_get_unknown_chunks(r.png, r.info, &chunks);
    std::vector<uint8_t> plane(n, 0xFF);  // no chunk: an opaque fourth byte
    for (int c = 0; c < count; ++c) {
        if (std::string(reinterpret_cast<const char*>(chunks[c].name), 4) != fourth_chunk) continue;
        uLongf size = uLongf(n);
        // The plane must unpack to exactly one byte per pixel; a shorter one would leave some
        // pixels with the 0xFF fill.
        if (uncompress(plane.data(), &size, chunks[c].data, uLong(chunks[c].size)) != Z_OK || size != n)
            return false;
    }
    // The OR works because read_rows leaves the top byte at 0.
    for (size_t i = 0; i < n; ++i) pixels[i] |= uint32_t(plane[i]) << 24;
    out = Frame{width, height, std::move(pixels)};
    return true;
}

}  // namespace zt
