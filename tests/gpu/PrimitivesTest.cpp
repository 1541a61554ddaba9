// Drawing primitives: the vertex computations of circles, curves and glyph bounds, and what the
// flat-colour and glyph draws put into the host's view (pixel coordinates through an
// orthographic matrix, y up).
#include "kestrum/kestrum_gl/DrawPrimitives.h"
#include "kestrum/kestrum_gl/PrimitiveGeometry.h"

#include "DisplayFixture.h"

#include <cmath>
#include <cstdlib>

using pelorin_test::DisplayTest;

namespace {

::testing::AssertionResult Near(uint32_t actual, uint32_t expected) {
    // Compares the packed pixel one byte at a time and lets each channel differ by 1, which leaves
    // room for rounding in blending. Against 0xFF8000CC, 0xFF7F00CC passes and 0xFF7E00CC fails.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > 1)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " != 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

// Four segments give five vertices because the start is repeated to close the ring. Asking for the
// centre appends it as a sixth.
TEST(PrimitiveGeometry, CircleClosesOnItselfAndOptionallyReturnsToTheCentre) {
    const qvpoint c = QVPointMake(10, 20);
    std::vector<qvpoint> ring = QVCircleVertices(c, 5, 0, 4, false, 1, 1);
    ASSERT_EQ(ring.size(), 5u);
    EXPECT_FLOAT_EQ(ring.front().x, 15);
    EXPECT_FLOAT_EQ(ring.front().y, 20);
    // The closing vertex is reached through a full turn, so it is compared with a tolerance
    // instead of exactly.
    EXPECT_NEAR(ring.back().x, 15, 1e-5);
    EXPECT_NEAR(ring.back().y, 20, 1e-5);
    EXPECT_NEAR(ring[1].x, 10, 1e-5);  // a quarter turn: straight up
    EXPECT_NEAR(ring[1].y, 25, 1e-5);

    std::vector<qvpoint> withCentre = QVCircleVertices(c, 5, 0, 4, true, 2, 1);
    ASSERT_EQ(withCentre.size(), 6u);
    // The scale stretches the radius and leaves the centre alone: 10 + 5 * 2 = 20, while the
    // appended centre below stays at x = 10.
    EXPECT_FLOAT_EQ(withCentre[0].x, 20);  // scaled horizontally
    EXPECT_EQ(withCentre[5].x, 10);
    EXPECT_EQ(withCentre[5].y, 20);
}

TEST(PrimitiveGeometry, BezierRunsFromOriginToDestination) {
    const qvpoint o = QVPointMake(0, 0), c1 = QVPointMake(0, 10), c2 = QVPointMake(10, 10), d = QVPointMake(10, 0);
    // With no segments the destination is still emitted, so the result is never empty here.
    std::vector<qvpoint> none = QVCubicBezierVertices(o, c1, c2, d, 0);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].x, 10);
    EXPECT_EQ(none[0].y, 0);

    // n segments give n + 1 points; with two, the middle one lies at t = 0.5, where the Bernstein
    // weights are 1, 3, 3, 1 over 8.
    std::vector<qvpoint> two = QVCubicBezierVertices(o, c1, c2, d, 2);
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[0].x, 0);
    EXPECT_FLOAT_EQ(two[1].x, 5);     // (0 + 3 * 0 + 3 * 10 + 10) / 8
    EXPECT_FLOAT_EQ(two[1].y, 7.5f);  // (0 + 30 + 30 + 0) / 8
    EXPECT_EQ(two[2].x, 10);
}

TEST(PrimitiveGeometry, GlyphBoundsGrowFromEmptyAndVerticesAreTransformedInPlace) {
    // A rectangle without size counts as empty, so the first quad replaces it. Were it joined as a
    // point at the origin, x would be 0 and width 30 instead of 10 and 20.
    QV_RECT bounds = QVRectMake(0, 0, 0, 0);
    const QVAffineTransform identity = QVAffineTransformMakeIdentity();
    float first[8] = {10, 20, 30, 20, 10, 40, 30, 40};
    QVAccumulateGlyphBounds(bounds, identity, first);
    EXPECT_EQ(bounds.x, 10);
    EXPECT_EQ(bounds.y, 20);
    EXPECT_EQ(bounds.width, 20);
    EXPECT_EQ(bounds.height, 20);
    // This quad spans x 0..5 and y 50..60. Joined with 10..30 and 20..40 it gives 0..30 by 20..60,
    // hence width 30 and height 40.
    float second[8] = {0, 50, 5, 50, 0, 60, 5, 60};
    QVAccumulateGlyphBounds(bounds, identity, second);
    EXPECT_EQ(bounds.x, 0);
    EXPECT_EQ(bounds.y, 20);
    EXPECT_EQ(bounds.width, 30);
    EXPECT_EQ(bounds.height, 40);

    QV_RECT moved = QVRectMake(0, 0, 0, 0);
    float quad[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    // Scale 2 and offset (100, 50) take the last corner (1, 1) to (102, 52). The bounds are built
    // from the transformed corners, so x runs from 100 to 102.
    QVAccumulateGlyphBounds(moved, QVAffineTransformMake(2, 0, 0, 2, 100, 50), quad);
    EXPECT_EQ(quad[6], 102);  // written back
    EXPECT_EQ(quad[7], 52);
    EXPECT_EQ(moved.x, 100);
    EXPECT_EQ(moved.width, 2);
}

class PrimitivesTest : public DisplayTest {
protected:
    // Looks at alpha alone, so it holds for any colour drawn with some opacity and relies on the
    // view starting out transparent.
    bool Lit(int x, int y) { return (view->pixel(x, y) & 0xFF) != 0; }
};

TEST_F(PrimitivesTest, OpenPolylineLacksTheClosingSegment) {
    // The half coordinates run the lines through pixel centres, so it is clear which pixels they
    // light. (30, 10) and (50, 30) lie on the two open edges, (30, 30) on the diagonal that only
    // closing adds.
    const qvpoint triangle[3] = {{10.5f, 10.5f}, {50.5f, 10.5f}, {50.5f, 50.5f}};
    mccDrawColor4B(255, 255, 255, 255);
    mccDrawPoly(triangle, 3, false);
    EXPECT_TRUE(Lit(30, 10));
    EXPECT_TRUE(Lit(50, 30));
    EXPECT_FALSE(Lit(30, 30));
    // Drawn over the first polyline without a clear; the diagonal is the only new part.
    mccDrawPoly(triangle, 3, true);
    EXPECT_TRUE(Lit(30, 30));
    EXPECT_EQ(view->pixel(30, 10), 0xFFFFFFFFu);
}

TEST_F(PrimitivesTest, SolidShapesUseTheirOwnColourAndKeepThePrimitiveColour) {
    mccDrawColor4F(0.0f, 0.0f, 1.0f, 1.0f);
    // The rectangle takes its colour as an argument, and the blue set above must survive the call.
    const float green[4] = {0, 1, 0, 1};
    mccDrawSolidRect(QVPointMake(20, 20), QVPointMake(60, 40), green);
    EXPECT_EQ(view->pixel(40, 30), 0x00FF00FFu);
    EXPECT_EQ(view->pixel(40, 45), 0u);
    EXPECT_EQ(sm_tColor[2], 1.0f);  // unchanged
    EXPECT_EQ(sm_tColor[1], 0.0f);

    // No colour is set after the rectangle, so the line comes out blue only if the primitive
    // colour was really kept.
    mccDrawLine(QVPointMake(100.5f, 10.5f), QVPointMake(100.5f, 90.5f));
    EXPECT_EQ(view->pixel(100, 50), 0x0000FFFFu);
    mccDrawRect(QVPointMake(120.5f, 10.5f), QVPointMake(160.5f, 50.5f));
    EXPECT_TRUE(Lit(140, 10));
    EXPECT_TRUE(Lit(160, 30));
    // The middle stays empty because this call draws the outline, unlike mccDrawSolidRect.
    EXPECT_FALSE(Lit(140, 30));
}

TEST_F(PrimitivesTest, ContextColourBytesBecomeThePrimitiveColour) {
    TEXT_RENDER_CONTEXT ctx = {};
    // Moves the triangle 100 pixels to the right. (105, 5) is then inside it, and (5, 5), where it
    // would lie without the transform, must stay empty.
    ctx.transform = QVAffineTransformMake(1, 0, 0, 1, 100, 0);
    // Red sits in the lowest byte here, the reverse of the order in the values from view->pixel().
    ctx.color = 0x80FF0000u;  // alpha 128, blue 255, green 0, red 0
    const float xs[3] = {0, 40, 0}, ys[3] = {0, 0, 40};
    myccDrawElements(xs, ys, 3, GL_TRIANGLES, &ctx);
    EXPECT_EQ(sm_tColor[0], 0.0f);
    EXPECT_EQ(sm_tColor[1], 0.0f);
    EXPECT_EQ(sm_tColor[2], 1.0f);
    EXPECT_FLOAT_EQ(sm_tColor[3], 128.0f / 255.0f);
    EXPECT_TRUE(Near(view->pixel(105, 5), 0x0000FF80));  // drawn through the context's transform
    EXPECT_EQ(view->pixel(5, 5), 0u);
}

TEST_F(PrimitivesTest, GlyphQuadIsTintedByItsCoverageAndGrowsTheBounds) {
    // A glyph texture as text fonts make them: coverage in the alpha channel.
    unsigned char coverage[16];
    // Full coverage makes the tinted result equal to the context colour, so it can be compared
    // exactly.
    for (unsigned char& c : coverage) c = 255;
    GLuint glyph = 0;
    glGenTextures(1, &glyph);
    glBindTexture(GL_TEXTURE_2D, glyph);
    // The default minifying filter expects mipmaps. With only level 0 uploaded, the texture would
    // be incomplete without this.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // One-byte texels make rows that need not be multiples of four bytes. The default of 4 is put
    // back after the upload so later ones are unaffected.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 4, 4, 0, GL_ALPHA, GL_UNSIGNED_BYTE, coverage);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    for (int style : {0, 11}) {
        // Cleared for each style, so the second cannot pass on pixels left by the first.
        glClear(GL_COLOR_BUFFER_BIT);
        // A fresh context also resets the bounds to empty, so they must come out as this one quad:
        // x 10, height 40 - 20 = 20.
        TEXT_RENDER_CONTEXT ctx = {};
        ctx.transform = QVAffineTransformMakeIdentity();
        ctx.color = 0xFF0000FFu;  // opaque red
        ctx.textStyle = style;
        float vertices[8] = {10, 20, 30, 20, 10, 40, 30, 40};
        float coords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        myDrawTexture(glyph, vertices, coords, &ctx);
        EXPECT_EQ(view->pixel(20, 30), 0xFF0000FFu) << style;
        EXPECT_EQ(view->pixel(35, 30), 0u) << style;
        EXPECT_EQ(ctx.bounds.x, 10) << style;
        EXPECT_EQ(ctx.bounds.height, 20) << style;
        // Starts at a value that is no texture name, so the check for 0 shows that the draw really
        // left nothing bound.
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0);
    }
    glDeleteTextures(1, &glyph);
}

TEST_F(PrimitivesTest, TransformControllerHighlightsTheSelectedHandle) {
    qvpoint points[5] = {{40, 40}, {120, 40}, {120, 120}, {40, 120}, {80, 80}};
    // Handle numbers go round the outline, alternating corners and edge middles: 0 is the first
    // corner, 1 the middle of the first edge, and so 3 is the middle of the edge from points[1] to
    // points[2]. The table below lists corners first, so its order is not the numbering.
    EXPECT_EQ(cDrawTransformController(points, 3), 0);
    const uint32_t green = 0x00FF00CC, white = 0xFFFFFFCC;
    // Inside each handle, off the outlines: corners, then the middles of the edges.
    const struct {
        int x, y;
        uint32_t colour;
    } handles[] = {{43, 43, white}, {123, 43, white}, {123, 123, white}, {43, 123, white},
                   {82, 43, white}, {123, 82, green}, {82, 123, white},  {43, 82, white}};
    for (const auto& h : handles) EXPECT_EQ(view->pixel(h.x, h.y), h.colour) << h.x << "," << h.y;
    // Lines along integer coordinates light the pixels on one side or the other.
    auto litNear = [&](int x, int y) {
        // Tries the four pixels that touch the integer point and returns the first lit one, or 0
        // if none is. The circle is looked for 8 pixels to the right of the pivot.
        for (int dy = -1; dy <= 0; ++dy)
            for (int dx = -1; dx <= 0; ++dx)
                if (view->pixel(x + dx, y + dy) & 0xFF) return view->pixel(x + dx, y + dy);
        return 0u;
    };
    EXPECT_TRUE(Near(litNear(60, 40), 0xFF8000CC));  // the outline
    EXPECT_TRUE(Near(litNear(88, 80), 0xFF8000CC));  // the pivot's circle
    EXPECT_EQ(view->pixel(80, 80), 0u);
    EXPECT_FLOAT_EQ(sm_tColor[1], 0.5f);  // left in the outline colour
}

}  // namespace
