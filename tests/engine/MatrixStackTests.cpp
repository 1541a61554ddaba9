// The GL-style matrix stacks.
#include <gtest/gtest.h>

#include <cstring>

#include "kmath.h"
#include "GL/mat4stack.h"

namespace {

// Checks a raw matrix stack that the test owns and releases itself, and the shared kmGL stacks
// that come into being on first use. The shared ones keep their contents and the current mode
// between calls, so the fixture frees them around each of its tests. Results are read back as
// copies and compared bit for bit where a matrix must return unchanged or come from the same
// multiplication, and with a tolerance where rounding may differ.
bool same(const kmMat4& a, const kmMat4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Returns a copy, so it stays valid after later pushes and pops. An unknown mode would leave m
// unset, so pass only the three stack modes.
kmMat4 top(kmGLEnum mode) {
    kmMat4 m;
    kmGLGetMatrix(mode, &m);
    return m;
}

// Every test starts from freshly created stacks.
class MatrixStackTest : public ::testing::Test {
protected:
    void SetUp() override { kmGLFreeAll(); }
    void TearDown() override { kmGLFreeAll(); }
};

}  // namespace

TEST(MatrixStackRaw, GrowsAndKeepsContents) {
    km_mat4_stack s;
    km_mat4_stack_initialize(&s);
    EXPECT_EQ(s.capacity, 30);
    EXPECT_EQ(s.item_count, 0);
    EXPECT_EQ(s.top, nullptr);

    for (int i = 0; i < 40; ++i) {
        kmMat4 m;
        kmMat4Translation(&m, float(i), 0, 0);
        km_mat4_stack_push(&s, &m);
    }
    // The 31st push no longer fits into 30 entries, and the capacity has gone up by 50.
    EXPECT_EQ(s.capacity, 80);
    EXPECT_EQ(s.item_count, 40);
    for (int i = 39; i >= 0; --i) {
        ASSERT_NE(s.top, nullptr);
        // Element 12 is the x translation; each matrix carries its push number there, so a lost or
        // misplaced copy shows.
        EXPECT_EQ(s.top->mat[12], float(i));
        km_mat4_stack_pop(&s);
    }
    EXPECT_EQ(s.top, nullptr);
    km_mat4_stack_pop(&s);  // empty: nothing happens
    EXPECT_EQ(s.item_count, 0);

    // Pushing the top onto its own stack while the block moves.
    kmMat4 id;
    km_mat4_stack_push(&s, kmMat4Identity(&id));
    // The argument points into the block that push may replace, so its contents must survive the
    // move. With 101 entries the 80 are exceeded on the way.
    for (int i = 0; i < 100; ++i) km_mat4_stack_push(&s, s.top);
    EXPECT_TRUE(kmMat4IsIdentity(s.top));
    km_mat4_stack_release(&s);
    EXPECT_EQ(s.item_count, 0);
    EXPECT_EQ(s.stack, nullptr);
}

TEST_F(MatrixStackTest, FirstUseGivesIdentities) {
    // The cast binds the returned temporary to a const reference so that its address can be taken;
    // it lives until the end of the statement.
    EXPECT_TRUE(kmMat4IsIdentity(&(const kmMat4&)top(KM_GL_MODELVIEW)));
    EXPECT_TRUE(kmMat4IsIdentity(&(const kmMat4&)top(KM_GL_PROJECTION)));
    EXPECT_TRUE(kmMat4IsIdentity(&(const kmMat4&)top(KM_GL_TEXTURE)));

    kmMat4 out;
    // Neither zeros nor an identity, so a write for the unknown mode would be noticed.
    for (float& f : out.mat) f = 3.0f;
    kmMat4 before = out;
    kmGLGetMatrix(0x1705, &out);
    EXPECT_TRUE(same(out, before));
}

TEST_F(MatrixStackTest, OperationsMultiplyOnTheRight) {
    kmGLTranslatef(10, 20, 0);
    kmMat4 m = top(KM_GL_MODELVIEW);
    EXPECT_EQ(m.mat[12], 10.0f);
    EXPECT_EQ(m.mat[13], 20.0f);

    // top = T x S x R: a vertex is rotated, then scaled, then translated.
    kmGLScalef(2, 3, 1);
    kmGLRotatef(90, 0, 0, 1);
    kmMat4 t, s, r, ts, expected;
    kmVec3 zAxis;
    kmVec3Fill(&zAxis, 0, 0, 1);
    kmMat4Translation(&t, 10, 20, 0);
    kmMat4Scaling(&s, 2, 3, 1);
    kmMat4RotationAxisAngle(&r, &zAxis, kmDegreesToRadians(90));
    kmMat4Multiply(&expected, kmMat4Multiply(&ts, &t, &s), &r);
    kmMat4 got = top(KM_GL_MODELVIEW);
    EXPECT_TRUE(kmMat4AreEqual(&got, &expected));

    kmVec3 v, out;
    kmVec3Fill(&v, 1, 0, 0);
    kmVec3Transform(&out, &v, &got);
    // (1, 0, 0) is rotated to (0, 1, 0), scaled to (0, 3, 0) and moved to (10, 23, 0).
    EXPECT_NEAR(out.x, 10.0f, 1e-4f);  // the rounded degree factor leaves a tiny cosine
    EXPECT_NEAR(out.y, 23.0f, 1e-4f);

    kmMat4 loaded;
    kmMat4Scaling(&loaded, 5, 5, 5);
    // Load replaces the top, so nothing of the earlier product may remain in the result.
    kmGLLoadMatrix(&loaded);
    kmGLMultMatrix(&t);
    kmMat4 expectedMult;
    kmMat4Multiply(&expectedMult, &loaded, &t);
    EXPECT_TRUE(same(top(KM_GL_MODELVIEW), expectedMult));
}

TEST_F(MatrixStackTest, ModesSelectIndependentStacks) {
    kmGLTranslatef(1, 2, 3);  // model-view is current at first
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0, 1024, 0, 768, -1024, 1024);
    kmGLMultMatrix(&ortho);
    kmMat4 projection = top(KM_GL_PROJECTION);
    EXPECT_TRUE(kmMat4AreEqual(&projection, &ortho));
    kmGLLoadIdentity();
    EXPECT_TRUE(kmMat4IsIdentity(&(const kmMat4&)top(KM_GL_PROJECTION)));
    EXPECT_EQ(top(KM_GL_MODELVIEW).mat[14], 3.0f);  // untouched

    kmGLMatrixMode(0x1234);  // ignored: projection stays current
    kmGLTranslatef(0, 0, 9);
    EXPECT_EQ(top(KM_GL_PROJECTION).mat[14], 9.0f);
    EXPECT_TRUE(kmMat4IsIdentity(&(const kmMat4&)top(KM_GL_TEXTURE)));
}

TEST_F(MatrixStackTest, PushPopRestoresAndKeepsBottom) {
    kmGLTranslatef(7, 0, 0);
    const kmMat4 before = top(KM_GL_MODELVIEW);
    // With the bottom matrix this makes 41 entries, more than the initial 30, so the shared stack
    // has to grow as well. The x translation reaches 7 + 40 = 47.
    for (int i = 0; i < 40; ++i) {
        kmGLPushMatrix();
        kmGLTranslatef(1, 1, 1);
    }
    EXPECT_EQ(top(KM_GL_MODELVIEW).mat[12], 47.0f);
    for (int i = 0; i < 40; ++i) kmGLPopMatrix();
    EXPECT_TRUE(same(top(KM_GL_MODELVIEW), before));

    // An extra pop never removes the bottom matrix.
    kmGLPopMatrix();
    kmGLPopMatrix();
    EXPECT_TRUE(same(top(KM_GL_MODELVIEW), before));
}

TEST_F(MatrixStackTest, FreeAllStartsOver) {
    kmGLPopMatrix();  // before the stacks exist: nothing happens
    kmGLTranslatef(5, 5, 5);
    // Leaves projection current, so the translation below lands in model-view only if freeing also
    // resets the mode.
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLFreeAll();

    // The push re-creates the stacks (model-view current) and pushes a second identity.
    kmGLPushMatrix();
    kmGLTranslatef(1, 0, 0);
    EXPECT_EQ(top(KM_GL_MODELVIEW).mat[12], 1.0f);
    kmGLPopMatrix();
    EXPECT_TRUE(kmMat4IsIdentity(&(const kmMat4&)top(KM_GL_MODELVIEW)));
    EXPECT_TRUE(kmMat4IsIdentity(&(const kmMat4&)top(KM_GL_PROJECTION)));
}
