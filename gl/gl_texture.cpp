// gl_texture.cpp — texture names, records and image uploads.
#include <algorithm>
#include <cstring>  // memcpy of the uploaded words
#include <new>      // std::bad_alloc from the record and pixel allocations

#include "gl/gl_context.h"

namespace {

// Guards each lookup by name in state.textures: 1 to 127 pass, while 0 stands for no texture.
bool valid_name(unsigned name) { return name >= 1 && name < unsigned(kTextureNames); }

// log2(width) for a power of two, else 0.
int32_t width_shift_of(int32_t width) {
    int32_t power = 1, count = 0;
    // 256 is reached after 8 doublings and gives 8; 100 overshoots to 128 and gives 0.
    while (power < width && count < 4096) {
        power *= 2;
        ++count;
    }
    // A width of 1 also gives 0, its true log2, so 0 alone does not mark a width that is no power
    // of two.
    return power == width ? count : 0;
}

}  // namespace

void gl_reset_textures(gl_state_t& state) {
    for (auto& record : state.textures) record.reset();
    state.bound_texture = 0;
}

void glGenTextures(int n, unsigned* names) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    if (n < 0) {
        gl_record_error(state, GL_INVALID_VALUE);
        return;
    }
    if (!names) return;
    // Zeroed up front, so both early returns below leave 0 in the entries not reached.
    std::fill_n(names, n, 0u);
    unsigned next = 1;
    // The search resumes where it stopped, lowest free slot first: with 1 and 3 taken, n = 3
    // yields 2, 4 and 5.
    for (int i = 0; i < n; ++i) {
        while (valid_name(next) && state.textures[next]) ++next;
        if (!valid_name(next)) return;  // table full: the rest stay 0
        try {
            state.textures[next] = std::make_unique<texture_t>();
        } catch (const std::bad_alloc&) {
            return;
        }
        names[i] = next;
    }
}

void glDeleteTextures(int n, const unsigned* names) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    if (n < 0) {
        gl_record_error(state, GL_INVALID_VALUE);
        return;
    }
    if (!names) return;
    // Repeated names do no harm, as resetting an empty slot does nothing. bound_texture is not
    // touched, so its users must test the slot for null.
    for (int i = 0; i < n; ++i)
        if (valid_name(names[i])) state.textures[names[i]].reset();
}

int glIsTexture(unsigned name) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return 0;
    return valid_name(name) && state.textures[name] ? 1 : 0;
}

void glBindTexture(unsigned target, unsigned name) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    if (target < GL_TEXTURE_1D || target > GL_TEXTURE_3D) {
        gl_record_error(state, GL_INVALID_ENUM);
        return;
    }
    // An unknown name unbinds without an error and creates no record.
    state.bound_texture = valid_name(name) && state.textures[name] ? name : 0;
}

void glTexImage2D(unsigned target, int level, int internalformat, int width, int height,
                  int border, unsigned /*format*/, unsigned /*type*/, const void* pixels) {
    gl_state_t& state = gl_ctx().state;
    if (target != GL_TEXTURE_2D && target != GL_PROXY_TEXTURE_2D) {
        gl_record_error(state, GL_INVALID_ENUM);
        return;
    }
    if (level < 0 || internalformat < 1 || internalformat > 4 || border < 0 || border > 1) {
        gl_record_error(state, GL_INVALID_VALUE);
        return;
    }
    // Tested after the arguments, so a bad target between glBegin and glEnd records
    // GL_INVALID_ENUM instead.
    if (gl_refuse_inside(state)) return;
    texture_t* record = valid_name(state.bound_texture) ? state.textures[state.bound_texture].get() : nullptr;
    if (!record) return;
    if (width < 0 || height < 0 || width > kMaxTextureSide || height > kMaxTextureSide) {
        gl_record_error(state, GL_INVALID_VALUE);
        return;
    }
    const size_t count = size_t(width) * size_t(height);
    std::vector<uint32_t> block;
    try {
        // Allocating apart from the record lets a failure leave it intact; the words start at 0,
        // which is the image when pixels is null.
        block.resize(count);
    } catch (const std::bad_alloc&) {
        return;  // the record keeps its old image
    }
    // Copied as 32-bit words whatever format and type say, so the caller must supply width ×
    // height of them.
    if (pixels && count) std::memcpy(block.data(), pixels, count * sizeof(uint32_t));
    record->pixels = std::move(block);
    // Swapping with a temporary releases the memory, which clear() would keep.
    std::vector<fixed>().swap(record->unit_normals);  // they were the old image's
    record->target = target;
    record->width = width;
    record->height = height;
    record->width_shift = width_shift_of(width);
    // A contiguous bit mask only for powers of two: 256 gives 0xFF, but 100 gives 0x63.
    record->width_mask = width - 1;
    record->height_mask = height - 1;
}
