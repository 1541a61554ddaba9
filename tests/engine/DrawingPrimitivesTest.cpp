// Drawing primitives on the GL fixture: the pixels each one covers, the colour and point size
// settings, the draw calls issued, and primitives without points or segments, which draw nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "actions/CCActionCatmullRom.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "shaders/ccGLStateCache.h"

using namespace pel2d;
using pel2d_test::RenderTest;

namespace {

// Draws each shape through free functions and reads the target back to see which pixels changed.
// The current colour, the point size and the draw counter are global and outlast a single call, so
// SetUp gives colour and size known values, and tests zero the counter by hand before counting
// again. Coverage is judged by the alpha byte alone, so the helpers suit only shapes with non-zero
// alpha on a cleared target.
class DrawingPrimitivesTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Source times one plus target times zero stores the drawn colour unchanged, alpha
        // included, so a point with alpha 128 reads back with that alpha and not a mix.
        ccGLBlendFunc(GL_ONE, GL_ZERO);
        ccDrawColor4F(1, 1, 1, 1);
        ccPointSize(1);
    }

    int countDrawn() const {
        std::vector<uint8_t> pixels = target->readAll();
        int drawn = 0;
        // Byte 3 of each four-byte pixel is its alpha, so the loop starts there and steps by four.
        for (size_t i = 3; i < pixels.size(); i += 4) {
            drawn += pixels[i] != 0;
        }
        return drawn;
    }

    // The box of drawn pixels: left, bottom, right, top.
    std::vector<int> box() const {
        std::vector<uint8_t> pixels = target->readAll();
        // The box starts inside out, so the first drawn pixel replaces all four values. An empty
        // target returns {kWidth, kHeight, -1, -1}.
        std::vector<int> b = {kWidth, kHeight, -1, -1};
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (pixels[(static_cast<size_t>(y) * kWidth + x) * 4 + 3] != 0) {
                    b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
                }
            }
        }
        return b;
    }

    static CCPointArray* points(std::initializer_list<CCPoint> list) {
        CCPointArray* array = CCPointArray::create(0);
        for (const CCPoint& p : list) {
            array->addControlPoint(p);
        }
        return array;
    }
};

}  // namespace

TEST_F(DrawingPrimitivesTest, PointsTakeTheColourAndThePointSize) {
    ccDrawColor4B(255, 0, 0, 255);
    // A coordinate ending in .5 is a pixel centre: (10.5, 10.5) is the middle of pixel (10, 10),
    // so size 1 covers that pixel alone.
    ccDrawPoint(CCPoint(10.5f, 10.5f));
    EXPECT_EQ(pixel(10, 10), 0xFF0000FFu);
    EXPECT_EQ(countDrawn(), 1);

    clear();
    ccPointSize(3);
    const CCPoint two[] = {CCPoint(20.5f, 20.5f), CCPoint(40.5f, 40.5f)};
    ccDrawPoints(two, 2);
    // Size 3 around 20.5 covers 19 to 21 on both axes, and around 40.5 it covers 39 to 41. That is
    // 9 pixels per point, 18 in all.
    EXPECT_EQ(pixel(19, 21), 0xFF0000FFu);
    EXPECT_EQ(pixel(41, 39), 0xFF0000FFu);
    EXPECT_EQ(countDrawn(), 18);
}

TEST_F(DrawingPrimitivesTest, LinesAndOutlinesCoverTheirEdges) {
    ccDrawLine(CCPoint(5.5f, 10.5f), CCPoint(30.5f, 10.5f));
    EXPECT_EQ(pixel(5, 10), 0xFFFFFFFFu);
    // Pixel 29 is probed, not 30, because GL may leave out the pixel that holds a line's end
    // point.
    EXPECT_EQ(pixel(29, 10), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(17, 11), 0u);
    EXPECT_EQ(g_uNumberOfDraws, 1u);

    clear();
    g_uNumberOfDraws = 0;
    ccDrawRect(CCPoint(10.5f, 10.5f), CCPoint(50.5f, 40.5f));
    EXPECT_EQ(g_uNumberOfDraws, 4u);
    EXPECT_EQ(pixel(30, 10), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(50, 25), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(30, 40), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(10, 25), 0xFFFFFFFFu);
    // The four probes above sit midway along the sides. This one is the centre, which an outline
    // must leave empty.
    EXPECT_EQ(pixel(30, 25), 0u);
}

TEST_F(DrawingPrimitivesTest, APolygonClosesOnlyWhenAsked) {
    // The open end runs from (50.5, 50.5) back to (10.5, 10.5), straight through the centre of
    // pixel (30, 30).
    const CCPoint corners[] = {CCPoint(10.5f, 10.5f), CCPoint(50.5f, 10.5f), CCPoint(50.5f, 50.5f)};
    ccDrawPoly(corners, 3, false);
    EXPECT_EQ(pixel(30, 10), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(30, 30), 0u);  // on the closing diagonal
    ccDrawPoly(corners, 3, true);
    EXPECT_EQ(pixel(30, 30), 0xFFFFFFFFu);
}

TEST_F(DrawingPrimitivesTest, SolidShapesFillInTheirOwnColourAndKeepTheCurrentOne) {
    ccDrawColor4B(0, 0, 255, 255);
    ccDrawSolidRect(CCPoint(10, 10), CCPoint(30, 20), ccc4f(0, 1, 0, 1));
    EXPECT_EQ(pixel(11, 11), 0x00FF00FFu);
    EXPECT_EQ(pixel(29, 19), 0x00FF00FFu);
    EXPECT_EQ(pixel(31, 15), 0u);
    // Whole coordinates lie on pixel borders, so the fill covers columns 10 to 29 and rows 10 to
    // 19: 20 * 10 = 200 pixels.
    EXPECT_EQ(countDrawn(), 200);

    const CCPoint triangle[] = {CCPoint(40, 40), CCPoint(60, 40), CCPoint(40, 60)};
    ccDrawSolidPoly(triangle, 3, ccc4f(1, 0, 0, 1));
    EXPECT_EQ(pixel(42, 42), 0xFF0000FFu);
    // The slanted side is x + y = 100. Pixel (42, 42) is below it and (58, 58) beyond it, though
    // both are in the triangle's bounding square.
    EXPECT_EQ(pixel(58, 58), 0u);

    // The line takes no colour of its own, so blue here shows that the two fills left the current
    // colour alone.
    ccDrawLine(CCPoint(0.5f, 62.5f), CCPoint(10.5f, 62.5f));
    EXPECT_EQ(pixel(5, 62), 0x0000FFFFu);
}

TEST_F(DrawingPrimitivesTest, CirclesCloseAndMayLeadBackToTheCentre) {
    // four segments from angle 0: a diamond through (52, 32), (32, 52), (12, 32), (32, 12)
    ccDrawCircle(CCPoint(32.5f, 32.5f), 20, 0, 4, false);
    EXPECT_EQ(pixel(42, 42), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(22, 22), 0xFFFFFFFFu);  // the last piece returns to the first point
    EXPECT_EQ(pixel(42, 32), 0u);
    ccDrawCircle(CCPoint(32.5f, 32.5f), 20, 0, 4, true);
    EXPECT_EQ(pixel(42, 32), 0xFFFFFFFFu);  // the line from (52, 32) back to the centre

    clear();
    ccDrawCircle(CCPoint(32.5f, 32.5f), 10, 0, 4, false, 2.0f, 1.0f);  // twice as wide
    EXPECT_EQ(pixel(42, 37), 0xFFFFFFFFu);
    // Radius 10 with a horizontal scale of 2 reaches 20 to each side and 10 up and down from pixel
    // 32: columns 12 to 52, rows 22 to 42.
    EXPECT_EQ(box(), (std::vector<int>{12, 22, 52, 42}));
}

TEST_F(DrawingPrimitivesTest, CurvesEndAtTheirLastPoint) {
    // the last pixel of a strip is left to the next piece: the curves reach within one pixel
    ccDrawQuadBezier(CCPoint(5.5f, 5.5f), CCPoint(30.5f, 60.5f), CCPoint(58.5f, 5.5f), 7);
    std::vector<int> quad = box();
    EXPECT_EQ(quad[0], 5);
    EXPECT_GE(quad[2], 57);
    EXPECT_LE(quad[1], 6);

    clear();
    ccDrawCubicBezier(CCPoint(5.5f, 5.5f), CCPoint(5.5f, 60.5f), CCPoint(58.5f, 60.5f), CCPoint(58.5f, 5.5f), 9);
    std::vector<int> cubic = box();
    // The last piece falls steeply and enters column 58 before its end, so losing the final pixel
    // costs no width.
    EXPECT_GE(cubic[2], 58);
    EXPECT_LE(cubic[1], 6);

    clear();
    g_uNumberOfDraws = 0;
    ccDrawCatmullRom(
        points({CCPoint(5.5f, 30.5f), CCPoint(20.5f, 30.5f), CCPoint(40.5f, 30.5f), CCPoint(58.5f, 30.5f)}), 10);
    EXPECT_EQ(g_uNumberOfDraws, 1u);
    EXPECT_EQ(pixel(5, 30), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(30, 30), 0xFFFFFFFFu);
    // along the control points' line, to the last one (one piece of the strip per control point)
    std::vector<int> spline = box();
    EXPECT_EQ(spline[0], 5);
    EXPECT_EQ(spline[1], 30);
    EXPECT_EQ(spline[3], 30);
    EXPECT_GE(spline[2], 57);
}

TEST_F(DrawingPrimitivesTest, NothingToDrawDrawsNothing) {
    const CCPoint some[] = {CCPoint(10, 10), CCPoint(50, 10), CCPoint(50, 50)};
    CCPointArray* three = points({CCPoint(10, 10), CCPoint(50, 10), CCPoint(50, 50)});
    struct Case {
        const char* name;
        std::function<void()> draw;
    };
    // Each case spoils one argument and keeps the others usable, so the empty input alone must
    // stop the draw. The null array comes with a count of 3, which must not lead to a read.
    const Case cases[] = {
        {"points: none", [&] { ccDrawPoints(some, 0); }},
        {"points: no array", [&] { ccDrawPoints(NULL, 3); }},
        {"outline: no vertices", [&] { ccDrawPoly(some, 0, true); }},
        {"filled polygon: no vertices", [&] { ccDrawSolidPoly(some, 0, ccc4f(1, 1, 1, 1)); }},
        {"circle: no segments", [&] { ccDrawCircle(CCPoint(32, 32), 10, 0, 0, true); }},
        {"quadratic curve: no segments", [&] { ccDrawQuadBezier(some[0], some[1], some[2], 0); }},
        {"cubic curve: no segments", [&] { ccDrawCubicBezier(some[0], some[1], some[2], some[0], 0); }},
        {"spline: no segments", [&] { ccDrawCardinalSpline(three, 0.5f, 0); }},
        {"spline: no points", [&] { ccDrawCardinalSpline(CCPointArray::create(0), 0.5f, 10); }},
        {"spline: no array", [&] { ccDrawCatmullRom(NULL, 10); }},
    };
    for (const Case& c : cases) {
        // The counter restarts for each case but the target is not cleared, so a stray pixel also
        // fails the cases after it. The first name reported is the one to look at.
        g_uNumberOfDraws = 0;
        c.draw();
        EXPECT_EQ(g_uNumberOfDraws, 0u) << c.name;
        EXPECT_EQ(countDrawn(), 0) << c.name;
    }
}

TEST_F(DrawingPrimitivesTest, AfterFreeingTheProgramTheNextPrimitiveFindsItAgain) {
    ccDrawInit();
    // No second ccDrawInit follows: the point below has to get the program back by itself.
    ccDrawFree();
    ccDrawColor4B(255, 0, 0, 128);
    ccDrawPoint(CCPoint(10.5f, 10.5f));
    EXPECT_PIXEL_NEAR(pixel(10, 10), 0xFF000080u);
    ccDrawFree();
}
