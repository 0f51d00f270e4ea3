// test_matrix.cpp — the three stacks, their limits and the stored entries of every transform.
#include <array>

#include "tests/gl/gl_fixture.h"

namespace {

using Matrices = GlTest;
using Entries = std::array<fixed, 16>;

// Copies the top matrix of one stack (0 modelview, 1 projection, 2 texture) into a plain array, so
// tests can compare all sixteen entries at once and keep a snapshot while later calls change the
// stack. Entries run row by row, so the x translation is entry 3.
Entries top_of(int stack) {
    Entries e;
    // The depth counts the matrices on the stack, so the top one sits at depth − 1 and a depth of
    // 1 means only the base matrix.
    for (int i = 0; i < 16; ++i) e[size_t(i)] = state().stacks[stack][state().stack_depth[stack] - 1].m[i];
    return e;
}

Entries modelview() { return top_of(0); }

TEST_F(Matrices, DefaultProjectionEntries) {
    // gluPerspective(45, 1.333333, 1, 1000) on the identity: every entry loses its low 8 bits.
    const Entries expected = {118528, 0, 0, 0, 0, 158208, 0, 0, 0, 0, -65792, -131328, 0, 0, -65536, 0};
    // The low bits go by rounding down, so negative entries move away from zero: −1.002002 is
    // −65667, which becomes −257·256 = −65792.
    EXPECT_EQ(top_of(1), expected);
    EXPECT_EQ(top_of(2), Entries({fixed_one, 0, 0, 0, 0, fixed_one, 0, 0, 0, 0, fixed_one, 0, 0, 0, 0, fixed_one}));
    EXPECT_EQ(modelview(), top_of(2));
    EXPECT_FALSE(state().combined_valid);
}

TEST_F(Matrices, DemoPerspectiveEntries) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 640.0f / 360.0f, 1, 100);
    const Entries expected = {88832, 0, 0, 0, 0, 158208, 0, 0, 0, 0, -67072, -132608, 0, 0, -65536, 0};
    // Against the default projection, the wider aspect changes only entry 0, and the nearer far
    // plane only entries 10 and 11.
    EXPECT_EQ(top_of(1), expected);
}

TEST_F(Matrices, LookAtKeepsTheUnnormalisedSideAndUpVectors) {
    glLoadIdentity();
    gluLookAt(0, 3.5f, 6, 0, 1, 0, 0, 1, 0);
    // side (0.923077, 0, 0) → 60494 and up (0, 0.852071, −0.355030) → 55841, −23267 before the
    // lossy products with the identity and with the translation by (0, −3.5, −6).
    const Entries expected = {60416, 0, 0, 0, 0, 55808, -23296, -55552, 0, 25088, 60416, -450304, 0, 0, 0, 65536};
    // The last column is built from the already shortened rows: 55808·−3.5 + −23296·−6 = −195328 +
    // 139776 = −55552.
    EXPECT_EQ(modelview(), expected);
}

TEST_F(Matrices, TranslateScaleAndLoad) {
    glLoadIdentity();
    glTranslatef(0.1f, 0, 0);
    EXPECT_EQ(modelview()[3], 6400);  // 6553 loses its low 8 bits in the product

    const float rows[16] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glLoadMatrixf(rows);  // row by row: a translation by 5 along x
    // The fourth component passed is 0, yet the translation is still added: 1 + 5 = 6.
    const vec4x_t moved = vm_transform({fixed_one, 2 * fixed_one, 0, 0}, &state().stacks[0][0]);
    EXPECT_EQ(moved.x, 6 * fixed_one);
    EXPECT_EQ(moved.y, 2 * fixed_one);

    const fixed exact[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    glLoadMatrixx(exact);  // loading keeps every bit
    EXPECT_EQ(modelview(), Entries({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));

    glLoadIdentity();
    glScalex(2 * fixed_one, 3 * fixed_one, fixed_half);
    // The new matrix is multiplied on the right, so the earlier scale also acts on the
    // translation: (1, 1, 1) becomes (2, 3, 0.5) in the last column.
    glTranslatex(fixed_one, fixed_one, fixed_one);
    EXPECT_EQ(modelview(), Entries({2 * fixed_one, 0, 0, 2 * fixed_one, 0, 3 * fixed_one, 0, 3 * fixed_one, 0, 0,
                                    fixed_half, fixed_half, 0, 0, 0, fixed_one}));
    const fixed twice[16] = {2 * fixed_one, 0, 0, 0, 0, 2 * fixed_one, 0, 0, 0, 0, 2 * fixed_one, 0, 0, 0, 0, fixed_one};
    glMultMatrixx(twice);
    EXPECT_EQ(modelview()[0], 4 * fixed_one);
    // Doubling on the right leaves the translation alone, because the last column of the
    // multiplier is (0, 0, 0, 1).
    EXPECT_EQ(modelview()[3], 2 * fixed_one);
    const float half[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
    glMultMatrixf(half);
    EXPECT_EQ(modelview()[0], 2 * fixed_one);
}

TEST_F(Matrices, Rotations) {
    const Entries quarter_about_z = {0, -fixed_one, 0, 0, fixed_one, 0, 0, 0, 0, 0, fixed_one, 0, 0, 0, 0, fixed_one};
    glLoadIdentity();
    glRotatef(90, 0, 0, 2);  // the axis is normalised
    EXPECT_EQ(modelview(), quarter_about_z);
    glLoadIdentity();
    glRotatex(90 * fixed_one, 0, 0, fixed_one);
    EXPECT_EQ(modelview(), quarter_about_z);
    glLoadIdentity();
    glRotateEulerf(0, 0, 90);
    EXPECT_EQ(modelview(), quarter_about_z);

    // About x, then y: (x, y, z) → (z, x, y).
    const Entries x_then_y = {0, 0, fixed_one, 0, fixed_one, 0, 0, 0, 0, fixed_one, 0, 0, 0, 0, 0, fixed_one};
    glLoadIdentity();
    glRotateEulerx(90 * fixed_one, 90 * fixed_one, 0);
    EXPECT_EQ(modelview(), x_then_y);
    glLoadIdentity();
    glRotatef(90, 1, 0, 0);
    // Each call multiplies on the right, so a vertex is turned about y first and then about x. The
    // opposite order of calls would give (y, −z, −x).
    glRotatef(90, 0, 1, 0);
    EXPECT_EQ(modelview(), x_then_y);

    glLoadIdentity();
    glRotatef(30, 0, 1, 0);  // cos 30° → 56755, then the product's low 8 bits go
    EXPECT_EQ(modelview()[0], 56576);
    // sin 30° is 32768 = 128·256, so it has no low bits to lose and stays exact.
    EXPECT_EQ(modelview()[2], 32768);
    EXPECT_EQ(modelview()[8], -32768);

    // A zero axis gives meaningless but defined entries (no NaN reaches an integer).
    glLoadIdentity();
    glRotatef(45, 0, 0, 0);
    // With the eye on the centre, the viewing direction has zero length too.
    gluLookAt(1, 1, 1, 1, 1, 1, 0, 0, 0);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(Matrices, StackLimits) {
    for (unsigned mode : {GL_MODELVIEW, GL_PROJECTION, GL_MODELVIEW + 2}) {
        glMatrixMode(mode);
        // A stack holds 32 matrices: the base one and 31 pushes.
        for (int i = 0; i < 31; ++i) glPushMatrix();
        EXPECT_EQ(glGetError(), GL_NO_ERROR) << mode;
        glPushMatrix();
        EXPECT_EQ(glGetError(), GL_STACK_OVERFLOW) << mode;
        // The refused push must leave the depth alone; had it counted, the 32nd pop below would
        // succeed instead of underflowing.
        for (int i = 0; i < 31; ++i) glPopMatrix();
        EXPECT_EQ(glGetError(), GL_NO_ERROR) << mode;
        glPopMatrix();
        EXPECT_EQ(glGetError(), GL_STACK_UNDERFLOW) << mode;
    }
    glMatrixMode(99);
    EXPECT_EQ(glGetError(), GL_INVALID_ENUM);
    glMatrixMode(103);
    EXPECT_EQ(glGetError(), GL_INVALID_ENUM);
    // The refused modes leave the selection at the third stack, where the loop ended.
    EXPECT_EQ(state().matrix_mode, 2);
}

TEST_F(Matrices, PushCopiesAndPopRestores) {
    glLoadIdentity();
    glTranslatex(fixed_one, 0, 0);
    glPushMatrix();
    glTranslatex(fixed_one, 0, 0);
    EXPECT_EQ(modelview()[3], 2 * fixed_one);
    glPopMatrix();
    EXPECT_EQ(modelview()[3], fixed_one);
}

TEST_F(Matrices, CombinedMatrixStaleness) {
    // An empty primitive is enough to rebuild the product. The assertion returns only from the
    // lambda, so a failure here is recorded but the test goes on.
    const auto rebuild = [] {
        glBegin(GL_POINTS);
        glEnd();
        ASSERT_TRUE(state().combined_valid);
    };
    rebuild();
    // A push duplicates the top matrix, so the product stays valid, as it does when only the mode
    // changes.
    glPushMatrix();
    EXPECT_TRUE(state().combined_valid);
    glMatrixMode(GL_PROJECTION);
    EXPECT_TRUE(state().combined_valid);
    // The pop must act on the stack that was pushed; the projection has only its base matrix here
    // and would underflow.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // A pop marks the product stale even though the matrix it uncovers is equal to the one
    // removed.
    EXPECT_FALSE(state().combined_valid);
    rebuild();
    glTranslatex(fixed_one, 0, 0);
    EXPECT_FALSE(state().combined_valid);
    rebuild();
    // projection × modelview: the projection's x scale times the translation.
    EXPECT_EQ(state().combined.m[3], 118528);
}

TEST_F(Matrices, ThirdStackIsNeverRead) {
    const Entries mv = modelview(), proj = top_of(1);
    glMatrixMode(GL_TEXTURE);
    glTranslatef(5, 5, 5);
    glRotatef(33, 1, 1, 0);
    EXPECT_EQ(modelview(), mv);
    EXPECT_EQ(top_of(1), proj);
    // The rotation, multiplied on the right, leaves the translation column as it was.
    EXPECT_EQ(top_of(2)[3], 5 * fixed_one);
}

}  // namespace
