// The eraser bar (its row, its selection, an empty eraser list) and the zoom bar (levels, the
// slider's percentage and the notifications every change posts).
#include <gtest/gtest.h>

#include "BrushConfig.h"
#include "EraserBar.h"
#include "WorkspaceTestSupport.h"
#include "ZoomBar.h"

using namespace pel2d;
using workspace_test::NotificationRecorder;
using workspace_test::RecordingBrushDelegate;
using workspace_test::WorkspaceTest;

namespace {

// Shared set-up of the eraser and zoom bar tests. The pictures are written before a test builds
// its bar, and their sizes are part of the expected layout: changing the 24 x 20 or the 12 x 10
// zoom picture moves the positions the zoom bar tests compute.
class BarsTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        image("tool_eraser.png", 30, 30);
        image("tool_canvaszoom.png", 30, 30);
        image("property_separator.png", 2, 40);
        image("property_sliderTrack.png", 100, 10);
        image("property_sliderThumb.png", 12, 12);
        image("property_zoomout.png", 24, 20);
        image("property_zoomin.png", 12, 10);
    }

    // Lays the bar along the top of the 768 high window: from y 718 and 50 high, it ends at 768,
    // so a touch at y 744 falls inside. Its x is 0, which makes a button's x in the bar its window
    // x as well.
    template <class Bar>
    Bar* place(Bar* bar) {
        bar->setPosition(CCPoint(0, 718));
        bar->setContentSize(CCSize(2048, 50));
        scene->addChild(bar, 1);
        return bar;
    }

    RecordingBrushDelegate delegate;
};

// The list file holds a line break and no word. The separator then stands where a first button
// would have been, at 60 + 40 = 100.
TEST_F(BarsTest, AnEmptyEraserListGivesNoButtonsAndChoosesNothing) {
    list("eraser.txt", "\n");
    EraserBar* bar = place(EraserBar::create());
    bar->setBrushDelegate(&delegate);
    EXPECT_TRUE(bar->getButtons().empty());
    EXPECT_FLOAT_EQ(bar->getSeparator()->getPositionX(), 60 + 40);
    // With nothing to select, neither the first call nor a repeat may reach the delegate.
    bar->setCurrentEraser();
    bar->setCurrentEraser();
    EXPECT_TRUE(delegate.calls.empty());
}

TEST_F(BarsTest, EraserButtonsChooseOnceAndReenteringReappliesTheSelectedEraser) {
    previews({"er_1", "er_2", "er_3"});
    list("eraser.txt", "er_1 er_2\ner_3\n");
    // Recorded before the touch, because choosing er_2 replays this record: 1, 0.5, 0.5 and 0.25
    // come back in the setBrushProperty calls.
    BrushConfig::sharedBrushConfig()->recordBrushParam("er_2", 1.0f, 0.5f, 0.5f, 0.25f);
    EraserBar* bar = place(EraserBar::create());
    bar->setBrushDelegate(&delegate);
    ASSERT_EQ(bar->getButtons().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The buttons stand at x 100, 140 and 180, so the touches at 140 below hit index 1, er_2.
        EXPECT_FLOAT_EQ(bar->getButtons()[i]->getPositionX(), 60 + 40 * (i + 1));
        EXPECT_EQ(bar->getButtons()[i]->getZOrder(), 1);
    }
    EXPECT_FLOAT_EQ(bar->getSeparator()->getPositionX(), 60 + 40 * 4);
    EXPECT_EQ(bar->getSlider(3)->getTouchPriority(), -10);

    touchDown(140, 744);
    touchUp(140, 744);
    EXPECT_EQ(bar->getSelectedIndex(), 1);
    // The order counts too: the brush first, then its four recorded values.
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"setBrush er_2", "setBrushProperty 3 1", "setBrushProperty 0 0.5",
                                        "setBrushProperty 5 0.5", "setBrushProperty 4 0.25"}));
    delegate.calls.clear();
    touchDown(140, 744);  // the selected eraser again: nothing
    touchUp(140, 744);
    EXPECT_TRUE(delegate.calls.empty());
    // Unlike a touch on the selected button, this call sends the whole selection again, the brush
    // and its four values.
    bar->setCurrentEraser();
    EXPECT_EQ(delegate.calls.front(), "setBrush er_2");
    EXPECT_EQ(delegate.calls.size(), 5u);
}

// The recorder is a member, so it exists before SetUp builds the bar and would also catch a post
// made while building.
class ZoomBarTest : public BarsTest {
protected:
    void SetUp() override {
        BarsTest::SetUp();
        bar = place(ZoomBar::create());
    }
    ZoomBar* bar = nullptr;
    NotificationRecorder posts{{"notificationZoomValue"}};
};

TEST_F(ZoomBarTest, LaysOutTheButtonsTheSliderAndTheLabel) {
    // zoom-out 24 x 20; zoom-in scaled to 20 high: 24 wide
    EXPECT_FLOAT_EQ(bar->getZoomOutButton()->getPositionX(), 60 + 10 + 24);
    EXPECT_FLOAT_EQ(bar->getZoomInButton()->getPositionX(), 60 + 10 + 24 + 24);
    EXPECT_FLOAT_EQ(bar->getZoomInButton()->getContentSize().height, 20);
    EXPECT_FLOAT_EQ(bar->getSeparator()->getPositionX(), 60 + 20 + 24 + 48);
    // 152 is the separator's x from the line above (60 + 20 + 24 + 48). The slider begins 10
    // further on, and half its width leads to its position.
    const float sliderX = 152 + 10 + bar->getSlider()->getContentSize().width / 2;
    EXPECT_FLOAT_EQ(bar->getSlider()->getPositionX(), sliderX);
    EXPECT_FLOAT_EQ(bar->getLabel()->getPositionX(), sliderX + bar->getSlider()->getContentSize().width / 2 + 10);
    EXPECT_STREQ(bar->getLabel()->getString(), "100%");
    EXPECT_FLOAT_EQ(bar->getLabel()->getFontSize(), 14);
    EXPECT_FLOAT_EQ(bar->getZoomRatio(), 1.0f);
    EXPECT_TRUE(posts.posts.empty()) << "building posts nothing";
}

TEST_F(ZoomBarTest, StepsThroughTheLevelsPostingEachStepTwiceAndNothingAtTheEnds) {
    for (int expected : {150, 200, 300, 400, 800}) {
        posts.posts.clear();
        bar->onZoomIn(nullptr, extension::CCControlEventTouchUpInside);
        EXPECT_EQ(posts.values("notificationZoomValue"), (std::vector<int>{expected, expected}));
        EXPECT_EQ(bar->getLabel()->getString(), std::to_string(expected) + "%");
    }
    posts.posts.clear();
    bar->onZoomIn(nullptr, extension::CCControlEventTouchUpInside);
    EXPECT_TRUE(posts.posts.empty());
    // Back from 800 to 100, so that the steps down start there; the post this makes is dropped by
    // the clear at the start of the loop.
    bar->setZoomRatio(1.0f);
    for (int expected : {80, 50, 20}) {
        posts.posts.clear();
        bar->onZoomOut(nullptr, extension::CCControlEventTouchUpInside);
        EXPECT_EQ(posts.values("notificationZoomValue"), (std::vector<int>{expected, expected}));
    }
    posts.posts.clear();
    bar->onZoomOut(nullptr, extension::CCControlEventTouchUpInside);
    EXPECT_TRUE(posts.posts.empty());
}

TEST_F(ZoomBarTest, AZoomBetweenLevelsStepsToItsNeighbours) {
    bar->setZoomRatio(1.3f);
    EXPECT_EQ(bar->getZoom(), 130);
    bar->onZoomIn(nullptr, extension::CCControlEventTouchUpInside);
    EXPECT_EQ(bar->getZoom(), 150);
    // Set again because the step up has moved the zoom to 150.
    bar->setZoomRatio(1.3f);
    bar->onZoomOut(nullptr, extension::CCControlEventTouchUpInside);
    EXPECT_EQ(bar->getZoom(), 100);
}

TEST_F(ZoomBarTest, TheSliderValueGivesTheTruncatedSinglePrecisionPercentage) {
    // In single precision 0.53f times 100 falls just below 53 and truncates to 52, while 0.8f
    // gives 80. 2.345f gives 234 where rounding would give 235. The ratios 9.0 and 0.1 are held to
    // the ends, 800 and 20.
    const struct {
        float ratio;
        int zoom;
    } cases[] = {{0.53f, 52}, {0.8f, 80}, {9.0f, 800}, {0.1f, 20}, {2.345f, 234}};
    for (const auto& c : cases) {
        posts.posts.clear();
        bar->setZoomRatio(c.ratio);
        EXPECT_EQ(bar->getZoom(), c.zoom) << c.ratio;
        // A ratio set directly posts once, where a button step posts twice.
        EXPECT_EQ(posts.values("notificationZoomValue"), std::vector<int>{c.zoom}) << c.ratio;
    }
    posts.posts.clear();
    bar->setUIValue();
    EXPECT_EQ(bar->getZoom(), 100);
    EXPECT_STREQ(bar->getLabel()->getString(), "100%");
    EXPECT_EQ(posts.values("notificationZoomValue"), std::vector<int>{100});
}

}  // namespace
