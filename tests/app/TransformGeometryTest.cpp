// The transform frame's geometry and the transform bar's angle text, without a window: corner
// and edge drags keep the frame a parallelogram, the transform between two frames maps all four
// corners, a frame squashed flat is recognised, angles of either sign count, and typed angles
// are finite numbers read in the C locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "LayerPosBar.h"
#include "TransformBar.h"
#include "TransformGeometry.h"

using namespace pel2d;

namespace {

// A 100 x 50 layer at (10, 20): corners (10, 20), (10, 70), (110, 70), (110, 20), centre (60, 45).
void layerFrame(CCPoint frame[kTransformFramePoints]) {
    // The four corners run round the frame, so corner i has corners i - 1 and i + 1 (mod 4) as
    // neighbours and i + 2 opposite it. The fifth point is the centre. The handle numbers and
    // expected points below rely on this order.
    frame[0] = CCPoint(10, 20);
    frame[1] = CCPoint(10, 70);
    frame[2] = CCPoint(110, 70);
    frame[3] = CCPoint(110, 20);
    frame[4] = CCPoint(60, 45);
}

void expectPoint(const CCPoint& p, float x, float y, const char* what) {
    EXPECT_NEAR(p.x, x, 1e-3) << what;
    EXPECT_NEAR(p.y, y, 1e-3) << what;
}

// The transform between the frames takes every corner of the first to the second.
void expectMapsCorners(const CCPoint from[kTransformFramePoints], const CCPoint to[kTransformFramePoints]) {
    CCAffineTransform t;
    // An affine map takes a parallelogram to a parallelogram, so all four corners can match only
    // if the target frame is one too. That makes this helper a check of the frame's shape as well
    // as of the transform. ASSERT leaves the helper here when there is no transform to apply.
    ASSERT_TRUE(GetTransformPoints3(from, to, &t));
    for (int i = 0; i < 4; ++i) {
        const CCPoint p = CCPointApplyAffineTransform(from[i], t);
        EXPECT_NEAR(p.x, to[i].x, 2e-3) << "corner " << i;
        EXPECT_NEAR(p.y, to[i].y, 2e-3) << "corner " << i;
    }
}

}  // namespace

TEST(TransformFrame, CornerDragMovesItsNeighboursAlongTheFixedEdges) {
    CCPoint frame[kTransformFramePoints];
    layerFrame(frame);
    CCPoint moved[kTransformFramePoints];
    // Corner 0 goes from (10, 20) to (20, 30). Corner 1 shares its x and follows to x = 20, corner
    // 3 shares its y and follows to y = 30. The centre is worked out afresh: ((20 + 110) / 2, (30
    // + 70) / 2) = (65, 50).
    DragTransformFrame(frame, 0, 10, 10, moved);
    expectPoint(moved[0], 20, 30, "dragged corner");
    expectPoint(moved[1], 20, 70, "next corner moves horizontally");
    expectPoint(moved[2], 110, 70, "opposite corner stays");
    expectPoint(moved[3], 110, 30, "previous corner moves vertically");
    expectPoint(moved[4], 65, 50, "centre between corners 0 and 2");
    expectMapsCorners(frame, moved);
}

TEST(TransformFrame, EdgeDragMovesBothCornersAlongTheSidesAndAMoveKeepsTheShape) {
    CCPoint frame[kTransformFramePoints];
    layerFrame(frame);
    CCPoint moved[kTransformFramePoints];
    // An edge moves only along the sides that join it to the opposite edge: the -6 takes y from 20
    // to 14, while the 4 across those sides is dropped.
    DragTransformFrame(frame, 7, 4, -6, moved);  // the top edge, corner 3 to corner 0
    expectPoint(moved[3], 110, 14, "top right slides up its side");
    expectPoint(moved[0], 10, 14, "top left slides up its side");
    expectPoint(moved[1], 10, 70, "bottom stays");
    expectPoint(moved[2], 110, 70, "bottom stays");
    // With no handle the whole offset applies to all five points, the centre included.
    DragTransformFrame(frame, kTransformNoHandle, 5, -3, moved);
    for (int i = 0; i < kTransformFramePoints; ++i) {
        expectPoint(moved[i], frame[i].x + 5, frame[i].y - 3, "moved point");
    }
}

TEST(TransformFrame, DragsOfARotatedFrameKeepItAParallelogram) {
    CCPoint frame[kTransformFramePoints];
    layerFrame(frame);
    CCPoint rotated[kTransformFramePoints];
    RotateTransformFrame(frame, 30, rotated);
    for (int handle = 0; handle < 8; ++handle) {
        CCPoint moved[kTransformFramePoints];
        // The offset is given in the axes of the canvas, but the sides now stand at 30 degrees, so
        // it has to be split along them. Moving x and y separately, as would do for the upright
        // frame, would skew the result. Handles 0 to 3 are corners, 4 to 7 edges.
        DragTransformFrame(rotated, handle, 7, -4, moved);
        SCOPED_TRACE(handle);
        expectMapsCorners(frame, moved);
    }
}

TEST(TransformFrame, RotationTurnsTheCornersAboutTheCentreEitherWay) {
    CCPoint frame[kTransformFramePoints];
    layerFrame(frame);
    CCPoint quarter[kTransformFramePoints];
    RotateTransformFrame(frame, 90, quarter);
    expectPoint(quarter[4], 60, 45, "centre");
    // Corner 0 lies (-50, -25) from the centre. A quarter turn makes that (25, -50), which gives
    // (85, -5).
    expectPoint(quarter[0], 85, -5, "corner 0 a quarter turn on");
    CCPoint back[kTransformFramePoints];
    RotateTransformFrame(frame, -90, back);
    CCPoint threeQuarters[kTransformFramePoints];
    RotateTransformFrame(frame, 270, threeQuarters);
    CCPoint turnAndAHalf[kTransformFramePoints];
    RotateTransformFrame(frame, -450, turnAndAHalf);
    for (int i = 0; i < kTransformFramePoints; ++i) {
        // -90, 270 and -450 differ by whole turns. They are compared without a tolerance, so equal
        // directions must give identical floats, not merely close ones.
        EXPECT_EQ(back[i].x, threeQuarters[i].x);
        EXPECT_EQ(back[i].y, threeQuarters[i].y);
        EXPECT_EQ(back[i].x, turnAndAHalf[i].x);
        EXPECT_EQ(back[i].y, turnAndAHalf[i].y);
    }
    expectMapsCorners(frame, back);
}

TEST(TransformFrame, FrameSquashedFlatIsCollapsedAndAMirrorIsNot) {
    CCPoint frame[kTransformFramePoints];
    layerFrame(frame);
    CCPoint moved[kTransformFramePoints];
    // Handle 1 is a corner, but with no vertical offset corner 0 takes the same x, so the whole
    // left edge moves. Each drag here starts from the untouched frame, so the offsets do not add
    // up.
    DragTransformFrame(frame, 1, 100, 0, moved);  // the left edge onto the right one
    EXPECT_TRUE(IsTransformFrameCollapsed(frame, moved));
    DragTransformFrame(frame, 0, 100, 50, moved);  // corner 0 onto corner 2
    EXPECT_TRUE(IsTransformFrameCollapsed(frame, moved));
    DragTransformFrame(frame, 1, 99, 0, moved);  // a 1 unit wide layer is still a layer
    EXPECT_FALSE(IsTransformFrameCollapsed(frame, moved));
    // The left edge lands at x = 210, 100 units beyond the right one. The sides have turned over
    // but kept their length, so the test for a collapse must not go by sign.
    DragTransformFrame(frame, 1, 200, 0, moved);  // the left edge past the right one: a mirror
    EXPECT_FALSE(IsTransformFrameCollapsed(frame, moved));
    EXPECT_FALSE(IsTransformFrameCollapsed(frame, frame));
}

TEST(TransformFrame, CollinearOriginGivesTheIdentityAndNoTransform) {
    const CCPoint line[4] = {CCPoint(0, 0), CCPoint(1, 1), CCPoint(2, 2), CCPoint(3, 3)};
    CCPoint frame[kTransformFramePoints];
    layerFrame(frame);
    CCAffineTransform t;
    // Points on one line do not fix an affine map. The call reports that, yet still fills in the
    // identity, so the output is never left unset.
    EXPECT_FALSE(GetTransformPoints3(line, frame, &t));
    EXPECT_EQ(t.a, 1.0f);
    EXPECT_EQ(t.d, 1.0f);
    EXPECT_EQ(t.tx, 0.0f);
}

TEST(TransformFrame, AnglesOfEitherSignArePending) {
    // The sign is ignored and a small dead zone surrounds zero: 0.001 counts as an angle, 0.000001
    // does not.
    EXPECT_TRUE(IsPendingTransformAngle(-90));
    EXPECT_TRUE(IsPendingTransformAngle(0.001f));
    EXPECT_TRUE(IsPendingTransformAngle(-0.001f));
    EXPECT_FALSE(IsPendingTransformAngle(0));
    EXPECT_FALSE(IsPendingTransformAngle(-0.000001f));
}

// The name becomes the end of the test's name, so it must be unique in the list and made of
// letters and digits.
struct AngleText {
    const char* name;
    const char* text;
    float angle;
};

class TypedAngle : public ::testing::TestWithParam<AngleText> {};

TEST_P(TypedAngle, IsTheFiniteNumberAtTheStartOrZero) {
    // a locale whose decimal mark is a comma, where one is installed, must not change the reading
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The string is copied because a later setlocale call may overwrite the one returned.
    const std::string saved = previous != nullptr ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // EXPECT rather than ASSERT lets a failing case go on to restore the locale, which the whole
    // process shares.
    EXPECT_EQ(TransformBar::parseAngle(GetParam().text), GetParam().angle);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// 1e39 fits a double but not a float, whose largest value is about 3.4e38, so the range has to be
// checked for the narrower type too. 400 stays as typed and is not wrapped into one turn.
INSTANTIATE_TEST_SUITE_P(Texts, TypedAngle,
                         ::testing::Values(AngleText{"Whole", "45", 45}, AngleText{"Negative", "-90", -90},
                                           AngleText{"Decimal", "12.5", 12.5f}, AngleText{"LeadingSpace", "  30", 30},
                                           AngleText{"NumberThenText", "45deg", 45},
                                           AngleText{"CommaIsNoDecimalMark", "3,5", 3}, AngleText{"Text", "abc", 0},
                                           AngleText{"Empty", "", 0}, AngleText{"NaN", "nan", 0},
                                           AngleText{"Infinity", "inf", 0}, AngleText{"MinusInfinity", "-infinity", 0},
                                           AngleText{"BeyondDouble", "1e999", 0}, AngleText{"BeyondFloat", "1e39", 0},
                                           AngleText{"Large", "400", 400}),
                         [](const ::testing::TestParamInfo<AngleText>& info) { return std::string(info.param.name); });

TEST(TypedAngle, IsShownWithOneDecimal) {
    EXPECT_EQ(TransformBar::formatAngle(0), "0.0");
    EXPECT_EQ(TransformBar::formatAngle(90), "90.0");
    EXPECT_EQ(TransformBar::formatAngle(45), "45.0");
    // -12.25 is exact in binary and lies halfway between two results; the expected text takes the
    // even digit, -12.2.
    EXPECT_EQ(TransformBar::formatAngle(-12.25f), "-12.2");
}

TEST(LayerAlpha, EverySliderPositionOfAnOpacityGivesItBack) {
    // 0.5 * 255 is 127.5, and the half is dropped.
    EXPECT_EQ(LayerPosBar::alphaForSliderValue(0.5f), 127);
    EXPECT_EQ(LayerPosBar::alphaForSliderValue(1.0f), 255);
    EXPECT_EQ(LayerPosBar::alphaForSliderValue(0.0f), 0);
    for (int alpha = 0; alpha <= 255; ++alpha) {
        // A slider value a hair below the exact fraction could lose a whole step on the way back,
        // so all 256 opacities are tried.
        EXPECT_EQ(LayerPosBar::alphaForSliderValue(LayerPosBar::sliderValueForAlpha(alpha)), alpha);
    }
}
