// Every slider of every bar and panel of the workspace as it is drawn: its thumb, its progress
// bar and its track agree at the minimum, in the middle and at the maximum, as built, after the
// window was resized and after an undo; and the sliders that show a recorded value (the
// layer-position bar's opacity, the background panel's ratio, the image-filter bar's numbers)
// follow undo and redo of a change to it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BackgroundPanel.h"
#include "BrushesBar.h"
#include "CCControlSlider.h"
#include "EraserBar.h"
#include "ImageFiltersBar.h"
#include "LayerPosBar.h"
#include "MainViewTestSupport.h"
#include "PointBezierPathPanel.h"
#include "TextAdvancedFeaturesPanel.h"
#include "TransformBar.h"
#include "ZoomBar.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTexture2D.h"

using namespace pel2d;
using pel2d::extension::CCControlSlider;
using workspace_test::MainViewTest;

namespace {

struct NamedSlider {
    std::string name;
    CCControlSlider* slider;
};

// The sliders anywhere below the node, named after the bar or panel and their tags.
void collectSliders(CCNode* node, const std::string& owner, std::vector<NamedSlider>* found) {
    if (node == nullptr) {
        return;
    }
    if (auto* slider = dynamic_cast<CCControlSlider*>(node)) {
        found->push_back({owner + " slider " + std::to_string(slider->getTag()), slider});
    }
    CCArray* children = node->getChildren();
    for (unsigned i = 0; children != nullptr && i < children->count(); ++i) {
        collectSliders(static_cast<CCNode*>(children->objectAtIndex(i)), owner, found);
    }
}

struct Span {
    float left;
    float right;
};

// Where the sprite's picture is drawn along x, in its parent's (the slider's) space.
Span drawnSpan(CCSprite* sprite) {
    const ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    const CCAffineTransform toSlider = sprite->nodeToParentTransform();
    const float a = CCPointApplyAffineTransform(CCPoint(quad.bl.vertices.x, quad.bl.vertices.y), toSlider).x;
    const float b = CCPointApplyAffineTransform(CCPoint(quad.br.vertices.x, quad.br.vertices.y), toSlider).x;
    return {std::min(a, b), std::max(a, b)};
}

// Thumb, progress bar and track of the slider at a fraction of its range.
void expectDrawnInAgreement(const NamedSlider& named, float fraction) {
    CCControlSlider* slider = named.slider;
    SCOPED_TRACE(named.name + " at " + std::to_string(fraction));
    const float minimum = slider->getMinimumValue();
    const float maximum = slider->getMaximumValue();
    slider->setValue(minimum + fraction * (maximum - minimum));
    const float percent = (slider->getValue() - minimum) / (maximum - minimum);

    const Span track = drawnSpan(slider->getBackgroundSprite());
    const Span progress = drawnSpan(slider->getProgressSprite());
    const float thumb = slider->getThumbSprite()->getPositionX();
    // the track is the slider: its touches reach as far as the track is drawn
    EXPECT_NEAR(track.left, 0, 0.5);
    EXPECT_NEAR(track.right, slider->getContentSize().width, 0.5);
    // the thumb stands at its value's place on the track
    EXPECT_NEAR(thumb, track.left + percent * (track.right - track.left), 0.5);
    // the progress bar runs from the track's start exactly to the thumb ...
    EXPECT_NEAR(progress.left, track.left, 0.5);
    EXPECT_NEAR(progress.right, thumb, 0.5);
    // ... showing the left part of its picture, never more than the picture holds
    CCSprite* bar = slider->getProgressSprite();
    const CCRect shown = bar->getTextureRect();
    EXPECT_LE(shown.origin.x + shown.size.width, bar->getTexture()->getContentSize().width + 0.5f);
}

class BarSlidersTest : public MainViewTest {
protected:
    void SetUp() override {
        MainViewTest::SetUp();
        if (HasFatalFailure()) return;
        // the image-filter bar builds a slider per number parameter of the active layer's filter
        post("notificationBarImageAppear");
        post("notificationStateImage");
        drawView->layerChangeFilter(filterWithANumber());
    }

    static std::string filterWithANumber() {
        for (int i = 0; i < ZPD_GetSupportedCount(); ++i) {
            for (int p = 0; p < ZPD_GetParamCount(i); ++p) {
                if (ZPD_GetParamInfo(i, p).nType == VARIABLE_TYPE_FLOAT) {
                    char name[ZPD_FILTER_NAME_MAX] = {0};
                    ZPD_GetAlgorithmName(i, name);
                    return name;
                }
            }
        }
        return "";
    }

    std::vector<NamedSlider> sliders() const {
        std::vector<NamedSlider> found;
        collectSliders(main->getBrushesBar(), "brushes bar", &found);
        collectSliders(main->getEraserBar(), "eraser bar", &found);
        collectSliders(main->getZoomBar(), "zoom bar", &found);
        collectSliders(main->getTextBar(), "text bar", &found);
        collectSliders(main->getImageFiltersBar(), "image-filter bar", &found);
        collectSliders(main->getTransformBar(), "transform bar", &found);
        collectSliders(main->getLayerPosBar(), "layer-position bar", &found);
        collectSliders(main->getBackgroundPanel(), "background panel", &found);
        collectSliders(main->getPointBezierPathPanel(), "Bezier-path panel", &found);
        collectSliders(main->getTextAdvancedFeaturesPanel(), "advanced text panel", &found);
        return found;
    }

    void expectEverySliderDrawnInAgreement() {
        const std::vector<NamedSlider> all = sliders();
        // four on each brush bar, the zoom, spacing, filter, angle, opacity and ratio sliders,
        // eight on the Bezier-path panel and four on the advanced text panel
        EXPECT_GE(all.size(), 4u + 4u + 1u + 1u + 1u + 1u + 1u + 1u + 8u + 4u);
        for (const NamedSlider& named : all) {
            for (float fraction : {0.0f, 0.5f, 1.0f}) {
                expectDrawnInAgreement(named, fraction);
            }
        }
    }
};

TEST_F(BarSlidersTest, ThumbProgressAndTrackAgreeAsBuiltAfterAResizeAndAfterAnUndo) {
    {
        SCOPED_TRACE("as built");
        expectEverySliderDrawnInAgreement();
    }
    {
        SCOPED_TRACE("after a resize");
        resizeWindow(1366, 700);
        main->windowDidResize(0, 0, 1366, 700);
        expectEverySliderDrawnInAgreement();
    }
    {
        SCOPED_TRACE("after an undo");
        // a step that leaves the filter (undoing the filter takes its slider away)
        drawView->setBackgroundRatio(2.0f, true);
        drawView->onUndo();
        expectEverySliderDrawnInAgreement();
    }
}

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

TEST_F(BarSlidersTest, TheBackgroundRatioSliderFollowsUndoAndRedo) {
    BackgroundPanel* panel = main->getBackgroundPanel();
    ASSERT_NE(panel, nullptr);
    CCControlSlider* slider = panel->getRatioSlider();
    ASSERT_NE(slider, nullptr);
    panel->setZoomRatio(-1);
    ASSERT_FLOAT_EQ(slider->getValue(), 1);

    // moved to 2 and let go: recorded once
    slider->setValue(2.0f);
    slider->sendActionsForControlEvents(pel2d::extension::CCControlEventTouchUpInside);
    ASSERT_FLOAT_EQ(drawView->getBackgroundRatio(), 2.0f);
    drawView->onUndo();
    EXPECT_FLOAT_EQ(drawView->getBackgroundRatio(), 1.0f);
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
    EXPECT_STREQ(panel->getRatioLabel()->getString(), "100%");
    drawView->onRedo();
    EXPECT_FLOAT_EQ(slider->getValue(), 2.0f);
    EXPECT_STREQ(panel->getRatioLabel()->getString(), "200%");
}

TEST_F(BarSlidersTest, TheImageFilterSlidersFollowUndoAndRedoOfAParameterChange) {
    // the bar builds its sliders again whenever it shows a filter: each step looks them up anew
    const auto firstSlider = [this]() -> CCControlSlider* {
        std::vector<NamedSlider> found;
        collectSliders(main->getImageFiltersBar(), "image-filter bar", &found);
        return found.empty() ? nullptr : found.front().slider;
    };
    CCControlSlider* slider = firstSlider();
    ASSERT_NE(slider, nullptr);
    const float before = slider->getValue();
    const float moved = before == slider->getMaximumValue() ? slider->getMinimumValue() : slider->getMaximumValue();

    slider->setValue(moved);
    slider->sendActionsForControlEvents(pel2d::extension::CCControlEventTouchUpInside);
    ASSERT_FLOAT_EQ(firstSlider()->getValue(), moved);
    drawView->onUndo();
    ASSERT_NE(firstSlider(), nullptr) << "the filter itself stays";
    EXPECT_FLOAT_EQ(firstSlider()->getValue(), before);
    drawView->onRedo();
    ASSERT_NE(firstSlider(), nullptr);
    EXPECT_FLOAT_EQ(firstSlider()->getValue(), moved);
}

}  // namespace
