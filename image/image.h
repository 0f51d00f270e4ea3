// image.h — the Image record, PPM reading and writing, and the compositing operations.
//
// An Image is a plain record: width, height and a row-by-row pixel array (stride = width)
// that it does not own; the pixels belong to a Picture (image/picture.h), a frame buffer or
// the renderer. Pictures are read at start-up and live until the process ends.
// All functions are single-threaded and nothing throws. The PPM reader and writer return
// failure by their result after reporting why to the sink they are given (diag/diagnostics.h):
// each line is an error about the file, which a console prints on standard error.
#pragma once

#include <cstdint>
#include <vector>

#include "diag/diagnostics.h"
#include "image/color.h"

struct Image {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t* pixels = nullptr;
};

// Reads a raw PPM (P6, max value 255; plain-text P3 is refused). Returns a malloc'ed array of
// width*height pixels (0x00RRGGBB) or null after reporting why to sink; width/height may be null
// and are written only on success. Each side must be 1..16384. Comments may stand
// before any header token or right after one; a header token over 63 characters is refused.
// The one separator after the max value may be CR LF: the LF belongs to the header when the
// pixel data still fits after it, else it is the first pixel byte.
// Only regular files are read: a FIFO, device or folder is refused ("<path>: is a FIFO, not a
// regular file") without blocking. A message that does not name the file is followed by
// "<path>: <reason>"; a header that ends early gives "<path>: the header ends before the
// <width|height|max value>". "<path> is not a ppm file" is followed by a line naming what the
// file is when its first bytes tell (PNG, JPEG, another netpbm kind) and how to convert it; a
// refused max value from 1 to 65535 by one saying how to rescale the picture to 8 bits.
uint32_t* load_ppm(const char* path, int32_t* width, int32_t* height, const DiagnosticSink& sink);
void free_ppm(uint32_t* pixels);
// Reads only the header of a PPM: its size, so a caller can refuse a wrong one before any pixel
// is read. False after the reader's report; the outputs are written only on success.
bool load_ppm_size(const char* path, int32_t* width, int32_t* height, const DiagnosticSink& sink);
// Reads a PPM that must be exactly width x height into pixels, replacing what it held. False
// otherwise, after reporting "<path>: must be W x H pixels, is w x h" (or the reader's
// report); pixels is then left as it was. The size is checked from the header, before
// any pixel is read.
bool load_ppm_exact(const char* path, int32_t width, int32_t height, std::vector<uint32_t>& pixels,
                    const DiagnosticSink& sink);

// Reads a PPM into image: a new malloc'ed pixel array that the caller owns and releases with
// free_ppm (read_picture in image/picture.h hands out an owning Picture instead). On failure
// image is left untouched.
bool load_image(Image& image, const char* path, const DiagnosticSink& sink);
// Writes image as a raw PPM. False, after reporting "save_image failed: <reason>" about path
// to sink (a console prints it on standard error), when the file cannot be opened, written,
// flushed or closed (e.g. a full disk); errno then holds the reason. The data goes to
// "<path>.part", made new (image/output_file.h), and is renamed into place when complete, so a
// failure leaves an existing file untouched and a link under the temporary name is never
// followed. A device (/dev/full) is written in place; a folder, FIFO or socket under path, or
// anything but a regular file under "<path>.part", is left as it is and refused ("<name>
// exists and is a symbolic link; it is left as it is").
bool save_image(const Image& image, const char* path, const DiagnosticSink& sink);

// Compositing: src placed with its top-left corner at (x, y) on dst, clipped to dst.
void blit(Image& dst, int x, int y, const Image& src);
// As blit, but source pixels whose 32-bit value equals key are left out.
void blit_ckey(Image& dst, int x, int y, const Image& src, Color key);
// As blit_ckey, but the first `skip` rows of the clipped region are left out.
void blit_hack(Image& dst, int x, int y, const Image& src, Color key, int skip);
// Bytes 0-2 mixed as (s*a + d*(256-a)) / 256 with a = alpha*255 truncated, alpha clamped to
// 0..1 (NaN counts as 0); byte 3 of dst unchanged.
void blend(Image& dst, int x, int y, const Image& src, float alpha);

// Smears image in place outward from (cx, cy); see radial_blur.cpp. Null does nothing.
void radial_blur(Image* image, int cx, int cy, float alpha, float step);
// The same rule written pixel by pixel the way it reads, without the chunked loops: slow, kept
// as the statement of what radial_blur computes; the tests hold the fast path to it.
void radial_blur_reference(Image* image, int cx, int cy, float alpha, float step);
