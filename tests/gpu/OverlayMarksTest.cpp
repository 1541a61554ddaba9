// The transform controller overlay: hidden until set, highlights what was set last, and the
// target variant draws the outline alone.
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/DrawPrimitives.h"
#include "kestrum/kestrum_gl/TempSignManagerment.h"

#include "DisplayFixture.h"

using pelorin_test::DisplayTest;

namespace {

class OverlayMarksTest : public DisplayTest {
protected:
    qvpoint corners[4] = {{40, 40}, {120, 40}, {120, 120}, {40, 120}};
    qvpoint pivot = {80, 80};
    const ZP_RECT viewRect = {0, 0, kViewW, kViewH};
};

TEST_F(OverlayMarksTest, NewManagerShowsNothingAndKeepsThePrimitiveColour) {
    CTempSignManagerment marks;
    EXPECT_FALSE(marks.IsShown());
    EXPECT_EQ(marks.GetSelected(), -1);
    mccDrawColor4F(0.25f, 0.5f, 0.75f, 1.0f);
    marks.Show(viewRect);
    std::vector<uint8_t> pixels = view->readAll();
    for (uint8_t p : pixels) ASSERT_EQ(p, 0);
    EXPECT_EQ(sm_tColor[0], 0.25f);
}

TEST_F(OverlayMarksTest, HidingForgetsTheHighlightAndShowingAgainUsesTheNewOne) {
    CTempSignManagerment marks;
    marks.SetContorllerPoints(true, corners, &pivot, 5);
    marks.SetContorllerPoints(false, nullptr, nullptr, 5);
    EXPECT_EQ(marks.GetSelected(), -1);
    EXPECT_EQ(marks.GetPoints()[2].x, 120);  // points kept
    marks.Show(viewRect);
    EXPECT_EQ(view->pixel(43, 43), 0u);

    marks.SetContorllerPoints(true, corners, &pivot, 0);
    marks.Show(viewRect);
    EXPECT_EQ(view->pixel(43, 43), 0x00FF00CCu);   // the first corner
    EXPECT_EQ(view->pixel(82, 123), 0xFFFFFFCCu);  // the handle that was 5 before
    EXPECT_EQ(view->pixel(123, 123), 0xFFFFFFCCu);
}

TEST_F(OverlayMarksTest, TargetVariantDrawsOnlyTheMappedOutline) {
    CDisplayTexture target(100, 100);
    target.ClearFBO(0, 0, 0, 0, nullptr);
    CTempSignManagerment marks;
    marks.Show(&target, ZP_RECT{0, 0, 200, 200});  // hidden: nothing
    std::vector<unsigned char> px(100 * 100 * 4);
    target.GetPixelData(px.data(), nullptr);
    for (unsigned char p : px) ASSERT_EQ(p, 0);

    // Canvas corners (40, 40)-(120, 120) of a 200 x 200 view map to target pixels 20..60, with y
    // flipped: the canvas top edge y = 40 becomes target row 80.
    marks.SetContorllerPoints(true, corners, &pivot, 0);
    marks.Show(&target, ZP_RECT{0, 0, 200, 200});
    target.GetPixelData(px.data(), nullptr);
    auto at = [&](int x, int y) {
        const unsigned char* p = &px[(size_t(y) * 100 + x) * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    bool outlineFound = false;
    for (int dy = -1; dy <= 1; ++dy) outlineFound |= (at(40, 80 + dy) & 0xFF) != 0;
    EXPECT_TRUE(outlineFound);
    for (int dy = -1; dy <= 1; ++dy) {
        const uint32_t p = at(40, 80 + dy);
        if (p & 0xFF) {
            EXPECT_EQ(p >> 24, 0xFFu);
            EXPECT_NEAR(int((p >> 16) & 0xFF), 128, 1);
            EXPECT_EQ(p & 0xFF, 0xCCu);
        }
    }
    EXPECT_EQ(at(22, 78), 0u);  // no handle around the corner
    EXPECT_EQ(at(40, 40), 0u);  // no pivot circle
}

}  // namespace
