// test_textures.cpp — texture names, binding and image uploads.
#include <vector>

#include "tests/gl/gl_fixture.h"

namespace {

using Textures = GlTest;

TEST_F(Textures, NamesAreTheLowestFree) {
    unsigned names[3] = {9, 9, 9};
    glGenTextures(3, names);
    EXPECT_EQ(names[0], 1u);
    EXPECT_EQ(names[1], 2u);
    EXPECT_EQ(names[2], 3u);
    const unsigned two = 2;
    glDeleteTextures(1, &two);
    EXPECT_EQ(glIsTexture(2), 0);
    unsigned again = 0;
    glGenTextures(1, &again);
    EXPECT_EQ(again, 2u);

    // Fill the table: 127 names in all, then outputs stay 0 and nothing is recorded.
    std::vector<unsigned> rest(130, 77);
    glGenTextures(130, rest.data());
    EXPECT_EQ(rest[0], 4u);
    EXPECT_EQ(rest[123], 127u);
    EXPECT_EQ(rest[124], 0u);
    EXPECT_EQ(rest[129], 0u);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);

    // Deleting ignores values outside 1..127 and names without a record.
    const unsigned odd[] = {0, 128, 0xFFFFFFFF, 5, 5};
    glDeleteTextures(5, odd);
    EXPECT_EQ(glIsTexture(5), 0);
    EXPECT_EQ(glIsTexture(6), 1);
    EXPECT_EQ(glIsTexture(0), 0);
    EXPECT_EQ(glIsTexture(128), 0);

    // Re-creating the context forgets every name.
    fglCreateContext();
    EXPECT_EQ(glIsTexture(1), 0);
    glGenTextures(1, &again);
    EXPECT_EQ(again, 1u);
}

TEST_F(Textures, NegativeCountsAreRefused) {
    unsigned name = 42;
    glGenTextures(-1, &name);
    EXPECT_EQ(glGetError(), GL_INVALID_VALUE);
    EXPECT_EQ(name, 42u);
    glDeleteTextures(-5, &name);
    EXPECT_EQ(glGetError(), GL_INVALID_VALUE);
    glGenTextures(0, &name);
    glGenTextures(2, nullptr);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    EXPECT_EQ(glIsTexture(1), 0);
}

TEST_F(Textures, Binding) {
    unsigned name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    EXPECT_EQ(state().bound_texture, name);
    glBindTexture(GL_TEXTURE_2D, 99);  // no record 99: binds 0, no error
    EXPECT_EQ(state().bound_texture, 0u);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    for (unsigned target : {GL_TEXTURE_1D, GL_TEXTURE_3D}) {
        glBindTexture(target, name);
        EXPECT_EQ(state().bound_texture, name);
    }
    glBindTexture(9, 0);
    EXPECT_EQ(glGetError(), GL_INVALID_ENUM);
    EXPECT_EQ(state().bound_texture, name);
    glDeleteTextures(1, &name);  // the binding stays
    EXPECT_EQ(state().bound_texture, name);
}

TEST_F(Textures, ImageUpload) {
    const uint32_t texels[6] = {1, 2, 3, 4, 5, 6};
    glTexImage2D(GL_TEXTURE_2D, 0, 4, 3, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);  // nothing bound: nothing happens
    EXPECT_EQ(glGetError(), GL_NO_ERROR);

    unsigned name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const texture_t& t = *state().textures[name];
    EXPECT_TRUE(t.pixels.empty());
    EXPECT_EQ(t.width, 0);

    const struct {
        int width, height;
        int32_t shift, width_mask, height_mask;
    } sizes[] = {{256, 128, 8, 255, 127}, {100, 3, 0, 99, 2}, {1, 1, 0, 0, 0}, {4096, 1, 12, 4095, 0}};
    for (const auto& c : sizes) {
        std::vector<uint32_t> block(size_t(c.width * c.height), 0xABCDEF01u);
        glTexImage2D(GL_PROXY_TEXTURE_2D, 0, 1, c.width, c.height, 1, GL_RGBA, GL_UNSIGNED_BYTE, block.data());
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
        EXPECT_EQ(t.width_shift, c.shift) << c.width;
        EXPECT_EQ(t.width_mask, c.width_mask) << c.width;
        EXPECT_EQ(t.height_mask, c.height_mask) << c.width;
        EXPECT_EQ(t.pixels, block);
        EXPECT_EQ(t.target, GL_PROXY_TEXTURE_2D);
    }

    glTexImage2D(GL_TEXTURE_2D, 0, 4, 3, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    EXPECT_EQ(t.pixels, std::vector<uint32_t>(texels, texels + 6));
    glTexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, 0, 0, nullptr);  // null data: a zeroed block
    EXPECT_EQ(t.pixels, std::vector<uint32_t>(4, 0));
}

TEST_F(Textures, UploadArgumentChecks) {
    unsigned name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const uint32_t texel = 7;
    glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
    const struct {
        unsigned target;
        int level, internalformat, width, height, border;
        unsigned error;
    } cases[] = {
        {GL_TEXTURE_3D, 0, 4, 1, 1, 0, GL_INVALID_ENUM},  // although glBindTexture accepts it
        {GL_TEXTURE_1D, 0, 4, 1, 1, 0, GL_INVALID_ENUM},
        {GL_TEXTURE_2D, -1, 4, 1, 1, 0, GL_INVALID_VALUE},
        {GL_TEXTURE_2D, 0, 5, 1, 1, 0, GL_INVALID_VALUE},
        {GL_TEXTURE_2D, 0, 0, 1, 1, 0, GL_INVALID_VALUE},
        {GL_TEXTURE_2D, 0, 4, 1, 1, 2, GL_INVALID_VALUE},
        {GL_TEXTURE_2D, 0, 4, -1, 1, 0, GL_INVALID_VALUE},
        {GL_TEXTURE_2D, 0, 4, 1, -100, 0, GL_INVALID_VALUE},
        {GL_TEXTURE_2D, 0, 4, 1 << 20, 1 << 20, 0, GL_INVALID_VALUE},  // absurd: refused, not allocated
        {GL_TEXTURE_2D, 0, 4, 8193, 1, 0, GL_INVALID_VALUE},
    };
    for (const auto& c : cases) {
        glTexImage2D(c.target, c.level, c.internalformat, c.width, c.height, c.border, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
        EXPECT_EQ(glGetError(), c.error) << c.target << " " << c.width << "x" << c.height;
        EXPECT_EQ(state().textures[name]->pixels, std::vector<uint32_t>(1, 7u));
    }
    glBegin(GL_POINTS);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glEnd();
    EXPECT_EQ(glGetError(), GL_INVALID_OPERATION);
    EXPECT_EQ(state().textures[name]->pixels, std::vector<uint32_t>(1, 7u));
}

}  // namespace
