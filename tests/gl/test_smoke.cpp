#include <gtest/gtest.h>
#include "gl/gl.h"
TEST(Smoke, Clear) {
    fglCreateContext();
    glViewport(0, 0, 4, 4);
    glClearColor(1, 0.5f, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(fglGetFrameBuffer()[0], 0xFFFF7F00u);
}
