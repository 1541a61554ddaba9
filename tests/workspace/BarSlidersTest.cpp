// The layer-position bar's opacity slider follows undo and redo of an opacity change.
#include <gtest/gtest.h>

#include "CCControlSlider.h"
#include "LayerPosBar.h"
#include "MainViewTestSupport.h"

using namespace pel2d;
using pel2d::extension::CCControlSlider;
using workspace_test::MainViewTest;

namespace {

class BarSlidersTest : public MainViewTest {};

TEST_F(BarSlidersTest, TheOpacitySliderFollowsUndoAndRedoOfAnOpacityChange) {
    post("notificationBarLayerPosAppear");
    post("notificationStateLayerPos");
    ASSERT_EQ(drawView->getPelorState(), kPelorStateLayerPos);
    CCControlSlider* slider = main->getLayerPosBar()->getAlphaSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->getValue(), 1);

    // moved to half and let go: previewed, then recorded
    slider->setValue(127 / 255.0f);
    slider->sendActionsForControlEvents(pel2d::extension::CCControlEventTouchUpInside);
    ASSERT_EQ(drawView->LayerPos_GetAlpha(), 127);
    drawView->onUndo();
    EXPECT_EQ(drawView->LayerPos_GetAlpha(), 255);
    EXPECT_FLOAT_EQ(slider->getValue(), 1);
    drawView->onRedo();
    EXPECT_EQ(drawView->LayerPos_GetAlpha(), 127);
    EXPECT_FLOAT_EQ(slider->getValue(), 127 / 255.0f);
}

}  // namespace
