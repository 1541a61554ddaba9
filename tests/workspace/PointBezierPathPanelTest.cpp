// The Bezier path panel in the workspace: its place and rows, the path it shows for the active
// text layer, the sliders' way back to canvas coordinates with preview and commit, the presets
// from the truncated start point, the quiet time after a broadcast, and a preset pressed while
// another kind of layer is active.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CCControlButton.h"
#include "CCControlSlider.h"
#include "PointBezierPathPanel.h"
#include "MainViewTestSupport.h"
#include "label_nodes/CCLabelTTF.h"

using namespace pel2d;
using namespace pel2d::extension;
using namespace workspace_test;

namespace {

// Drives the Bezier path panel through a full main view and checks both directions of its link
// with the layer. A layer switch broadcasts the text format, and the panel turns its four canvas
// points into view positions for eight slider and label rows, x and y alternating. Moving a slider
// turns the position back and writes it to the layer as a preview, while the release records it
// for undo. Each broadcast starts a quiet time in which sliders write nothing, so tests that write
// must let frames pass first. Expected numbers rest on a 1024 by 768 view whose centre is canvas
// point (0, 0).
class BezierPathPanel : public MainViewTest {
protected:
    void SetUp() override {
        MainViewTest::SetUp();
        panel = main->getPointBezierPathPanel();
        ASSERT_NE(panel, nullptr);
        chooseTextTool();
    }

    // A text layer with the library's default path, made active and shown in the panel.
    int defaultTextLayer() {
        // The last argument picks the kind of layer: 1 gives a text layer here, 0 a paint layer in
        // the test of another kind. The index is the current count, so the layer goes after the
        // existing ones.
        const int layer = ZPD_Layer_Add2(canvas(), ZPD_Layer_GetCount(canvas()), 1);
        ZPD_Layer_SetActive(canvas(), layer);
        // Making the layer active in the canvas does not tell the panel; this call sends the
        // broadcast that fills the rows and starts the quiet time.
        drawView->cbLayerswitched();
        return layer;
    }
    // The text bar's path button: the panel opens; then past its quiet time.
    void openPanel() {
        click(692, 744);
        ASSERT_EQ(main->getChildByTag(kTagBezierPathPanel), panel);
        // Four frames of 0.2 s make 0.8 s, past the half second for which slider moves would not
        // reach the layer.
        for (int i = 0; i < 4; ++i) frame(0.2);
    }
    CCControlSlider* slider(int row) {
        return dynamic_cast<CCControlSlider*>(panel->getChildByTag(PointBezierPathPanel::kTagFirstSlider + row));
    }
    std::string label(int row) {
        auto* l = dynamic_cast<CCLabelTTF*>(panel->getChildByTag(PointBezierPathPanel::kTagFirstLabel + row));
        // A missing label gives a text that matches no expectation, so the comparison fails with a
        // readable message instead of a crash.
        return l != nullptr ? l->getString() : "<none>";
    }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (int row = 0; row < PointBezierPathPanel::kRowCount; ++row) out.push_back(label(row));
        return out;
    }

    PointBezierPathPanel* panel = nullptr;
};

TEST_F(BezierPathPanel, ItOpensUnderTheBarWithFifteenPresetsAndEightRows) {
    EXPECT_EQ(panel->getTag(), kTagBezierPathPanel);
    EXPECT_TRUE(Same(panel->getContentSize(), CCSize(450, 290)));
    EXPECT_TRUE(Same(panel->getPosition(), CCPoint(1024 / 2 - 225, 768 - 340)));
    EXPECT_EQ(panel->getClassName(), "PointBezierPathPanel");
    // The main view hands out the panel even while it is closed; being open means being its child.
    EXPECT_EQ(main->getChildByTag(kTagBezierPathPanel), nullptr) << "closed after set-up";

    const float content = 290 - panel->getPanelBarHeight();
    const float presetHeight = (content - 8) / 5;
    for (int tag = 1; tag <= PointBezierPathPanel::kPresetCount; ++tag) {
        SCOPED_TRACE(tag);
        auto* preset = dynamic_cast<CCControlButton*>(panel->getChildByTag(tag));
        ASSERT_NE(preset, nullptr);
        const int i = tag - 1;
        // The integer division i / 3 gives the row from the top and i % 3 the column. Tag 5 has i
        // = 4, so row 1 and column 1, with x = 75 + 40 = 115. The cast drops the fraction of y, as
        // the panel's own placing must do for the match.
        const float y = static_cast<int>(content - (i / 3) * (presetHeight + 1) - presetHeight / 2);
        EXPECT_TRUE(Same(preset->getPosition(), CCPoint(75.0f * (i % 3) + 40, y)));
        EXPECT_TRUE(Same(preset->getPreferredSize(), CCSize(74, presetHeight)));
    }
    const std::vector<std::string> initial = {"p[0].x: 0",   "p[0].y: 0", "p[1].x: 0",   "p[1].y: 0",
                                              "p[2].x: 800", "p[2].y: 0", "p[3].x: 800", "p[3].y: 0"};
    EXPECT_EQ(labels(), initial);
    for (int row = 0; row < PointBezierPathPanel::kRowCount; ++row) {
        SCOPED_TRACE(row);
        // The rows share the content height in eighths, each centred in its own: row 0 is the top
        // one and row 7 sits at content / 16.
        const float y = content / 8 * (7 - row) + content / 16;
        EXPECT_TRUE(Same(slider(row)->getPosition(), CCPoint(387, y)));
        EXPECT_TRUE(
            Same(panel->getChildByTag(PointBezierPathPanel::kTagFirstLabel + row)->getPosition(), CCPoint(245, y)));
        // Even rows hold x and run to the view's width, odd rows hold y and run to its height.
        EXPECT_EQ(slider(row)->getMaximumValue(), row % 2 == 0 ? 1024.0f : 768.0f);
        EXPECT_EQ(slider(row)->getValue(), 0.0f);
    }
}

TEST_F(BezierPathPanel, TheDefaultPathShowsInViewPositionsClampedToTheView) {
    defaultTextLayer();  // (0, 100) (50, 100) (700, 100) (800, 100) in the view (-1024, -1024, 2048, 2048)
    // View x is canvas x + 512 and view y is 384 - canvas y, so (0, 100) shows as (512, 284). The
    // x of 700 would be 1212 and is held at 1024.
    const std::vector<std::string> expected = {"p[0].x: 512.00",  "p[0].y: 284.00",  "p[1].x: 562.00",
                                               "p[1].y: 284.00",  "p[2].x: 1024.00", "p[2].y: 284.00",
                                               "p[3].x: 1024.00", "p[3].y: 284.00"};
    EXPECT_EQ(labels(), expected);
    EXPECT_FALSE(panel->canBePostNotification()) << "a broadcast starts the quiet time";
}

TEST_F(BezierPathPanel, ASliderMovesOneCoordinateAndItsReleaseIsOneChange) {
    const int layer = defaultTextLayer();
    openPanel();
    const DRAWING_TEXT_FORMAT before = format(layer);

    slider(0)->setValue(600);  // x: one view unit is one canvas unit at 100 %
    DRAWING_TEXT_FORMAT f = format(layer);
    // 600 - 512 = 88.
    EXPECT_EQ(f.BPx0, 88.0f);
    EXPECT_EQ(label(0), "p[0].x: 600.00");
    // Putting the one changed field back lets a comparison of the whole structure prove that no
    // other field moved.
    f.BPx0 = before.BPx0;
    EXPECT_EQ(std::memcmp(&f, &before, sizeof f), 0) << "exactly one coordinate changed";

    slider(3)->setValue(484);  // y: higher on the screen is smaller canvas y
    // 384 - 484 = -100.
    EXPECT_EQ(format(layer).BPy1, -100.0f);
    slider(3)->sendActionsForControlEvents(CCControlEventTouchUpInside);

    // Slider 0 was never released, so the only recorded change is slider 3's release. One undo
    // therefore takes back both coordinates.
    drawView->onUndo();
    f = format(layer);
    EXPECT_EQ(f.BPy1, before.BPy1) << "the release recorded the path as it was then";
    EXPECT_EQ(f.BPx0, before.BPx0) << "previews were not recorded";
}

TEST_F(BezierPathPanel, PresetsApplyFromTheTruncatedStartPoint) {
    const int layer = defaultTextLayer();
    openPanel();
    const DRAWING_TEXT_FORMAT original = format(layer);
    CCNode* preset1 = panel->getChildByTag(1);
    // The preset's position is relative to the panel, while click works in the coordinates of the
    // whole view.
    const CCPoint at = panel->convertToWorldSpace(preset1->getPosition());
    click(at.x, at.y);
    DRAWING_TEXT_FORMAT f = format(layer);
    EXPECT_EQ(std::memcmp(&f, &original, sizeof f), 0) << "preset 1 is the default path";

    f.BPx0 = 10.7f;
    f.BPy0 = -3.2f;
    drawView->setLayerTextDrawingFormat(&f, true);
    // Applying a preset starts the quiet time again, so it has to run out before the next press.
    for (int i = 0; i < 4; ++i) frame(0.2);
    panel->onButton(panel->getChildByTag(9), CCControlEventTouchUpInside);
    f = format(layer);
    // Truncation goes towards zero: 10.7 becomes 10 and -3.2 becomes -3, where rounding down would
    // give -4. The preset's offsets are then added to this whole-numbered start.
    EXPECT_EQ(f.BPx0, 10.0f);
    EXPECT_EQ(f.BPy0, -3.0f);
    EXPECT_EQ(f.BPx1, 10.0f + -420.62f);
    EXPECT_EQ(f.BPy2, -3.0f + -476.42f);
    EXPECT_EQ(f.BPx3, 10.0f + 44.82f);
    EXPECT_EQ(f.BPy3, -3.0f + -637.19f);
    // the sliders show the new points; one above the view is held at its top
    EXPECT_EQ(slider(0)->getValue(), 522.0f);
    // 384 - (-3) = 387, taken from the truncated start.
    EXPECT_EQ(label(1), "p[0].y: 387.00");
    // Row 7 is the y of the last point: 384 + 640.19 is about 1024, above the slider's maximum of
    // 768. Only the shown value is held; the layer keeps -640.19.
    EXPECT_EQ(slider(7)->getValue(), 768.0f);
    EXPECT_FALSE(panel->canBePostNotification());

    // within the quiet time a slider changes its label only
    slider(0)->setValue(100);
    EXPECT_EQ(label(0), "p[0].x: 100.00");
    // Had the move been written, the layer would hold 100 - 512 = -412.
    EXPECT_EQ(format(layer).BPx0, 10.0f);
}

TEST_F(BezierPathPanel, APresetWithAnotherKindOfLayerActiveChangesNothing) {
    defaultTextLayer();
    openPanel();
    const std::vector<std::string> shown = labels();
    const int paint = ZPD_Layer_Add2(canvas(), 0, 0);
    // No layer switch is announced here, so the panel still shows the text layer's path and no
    // quiet time begins. The presses below thus meet a paint layer with the panel ready to write.
    ZPD_Layer_SetActive(canvas(), paint);
    for (int tag = 1; tag <= PointBezierPathPanel::kPresetCount; ++tag) {
        panel->onButton(panel->getChildByTag(tag), CCControlEventTouchUpInside);
    }
    EXPECT_EQ(labels(), shown);
    // A preset that took effect would have started the quiet time, so this also shows that none
    // did.
    EXPECT_TRUE(panel->canBePostNotification());
}

TEST_F(BezierPathPanel, ABroadcastWhileClosedHoldsTheQuietTimeUntilHalfASecondAfterOpening) {
    defaultTextLayer();
    // Two seconds pass, far more than the quiet time, yet it does not count down while the panel
    // is off the main view.
    for (int i = 0; i < 10; ++i) frame(0.2);
    EXPECT_FALSE(panel->canBePostNotification()) << "a closed panel's actions wait";
    // A plain click is used because openPanel would run the quiet time out before it could be
    // looked at.
    click(692, 744);
    frame(0.2);
    EXPECT_FALSE(panel->canBePostNotification());
    // With the frame above this makes 0.8 s since the opening, past the half second.
    for (int i = 0; i < 3; ++i) frame(0.2);
    EXPECT_TRUE(panel->canBePostNotification());
}

}  // namespace
