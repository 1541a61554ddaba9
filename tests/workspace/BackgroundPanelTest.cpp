// The background panel over a real canvas view: the grid from the background list (with entries
// refused for their length), choosing and clearing a background, the scale slider's previews
// (not recorded) and its commit (one step of the history), and the buttons the scroll view clips.
#include <gtest/gtest.h>

#include "BackgroundPanel.h"
#include "DrawView.h"
#include "WorkspaceTestSupport.h"
#include "kestrum/PaintCanvas.h"

using namespace pel2d;
using workspace_test::NotificationRecorder;
using workspace_test::WorkspaceTest;

namespace {

// The fixture holds its own reference to the view, while the panel is held through the scene. A
// test makes the panel itself, after setting up what makePanel reads.
class BackgroundPanelTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        view = DrawView::create();
        ASSERT_NE(view, nullptr);
        view->retain();
        image("backgroundPanel_bottom.png", 100, 35);
        image("background_import_image.png", 24, 24);
        image("property_sliderTrack.png", 100, 10);
        image("property_sliderThumb.png", 12, 12);
    }
    // The panel goes before the view it was given by setView. Either pointer may still be null
    // here, when SetUp stopped at its assertion or the test made no panel.
    void TearDown() override {
        if (panel != nullptr) {
            panel->removeFromParent();
        }
        if (view != nullptr) {
            view->release();
        }
        WorkspaceTest::TearDown();
    }

    // Lists none first and then paper1, paper2 and so on, with an image for each: makePanel(3)
    // gives none, paper1 and paper2. Images and list are written before the panel is created; the
    // lines of extra go last and get no images.
    void makePanel(int names) {
        std::string text;
        for (int i = 0; i < names; ++i) {
            const std::string name = i == 0 ? "none" : "paper" + std::to_string(i);
            image(name + ".png", 64, 64);
            text += name + "\n";
        }
        list("backgroundConfig.txt", text + extra);
        panel = BackgroundPanel::create();
        panel->setAnchorPoint(CCPointZero);
        panel->setPosition(CCPoint(275, 184));
        panel->setView(view);
        panel->setContentSize(CCSize(475, 400));
        panel->setTitle("Background");
        scene->addChild(panel, 1);
    }

    // The events the canvas recorded (its history).
    int recordedEvents() { return static_cast<CPaintCanvas*>(view->getCanvas()->canvas)->GetMaxEventIndex(); }

    DrawView* view = nullptr;
    BackgroundPanel* panel = nullptr;
    // More lines for the background list; set it before makePanel.
    std::string extra;
};

TEST_F(BackgroundPanelTest, LaysTheGridOutInSixColumnsWithTheFirstRowShowing) {
    makePanel(36);
    // A column takes 76, a 60-wide button and a gap of 16, with one more gap at the edge: 16 + 6 *
    // 76 = 472 fits in 475, and a seventh column would need 548.
    EXPECT_EQ(BackgroundPanel::columnsForWidth(475), 6);
    ASSERT_EQ(panel->getNames().size(), 36u);
    const float H = 76 * 6 + 16;
    EXPECT_FLOAT_EQ(panel->getGrid()->getContentSize().height, H);
    // The ends of the first row, the start of the second and the last entry. Buttons are numbered
    // from 1, so entry 35 is button 36, at x 46 + 76 * 5 = 426 and y 472 - 46 - 76 * 5 = 46.
    for (int i : {0, 5, 6, 35}) {
        SCOPED_TRACE(i);
        extension::CCControlButton* button = panel->getButton(i + 1);
        EXPECT_FLOAT_EQ(button->getPositionX(), 46 + 76 * (i % 6));
        EXPECT_FLOAT_EQ(button->getPositionY(), H - 46 - 76 * (i / 6));
        EXPECT_FLOAT_EQ(button->getContentSize().width, 60);
    }
    CIScrollView* scroll = panel->getScrollView();
    const float viewHeight = 400 - panel->getPanelBarHeight() - 35;
    EXPECT_FLOAT_EQ(scroll->getViewSize().height, viewHeight);
    // y grows upwards, so the content is shifted down by what does not fit, which brings its first
    // row to the top of the view.
    EXPECT_FLOAT_EQ(scroll->getContentOffset().y, -(H - viewHeight));
    EXPECT_EQ(panel->getChildByTag(1000), scroll);
    // the last row lies below the view: its buttons take no touches until scrolled in
    EXPECT_TRUE(panel->getButton(1)->isEnabled());
    EXPECT_FALSE(panel->getButton(36)->isEnabled());
    panel->scrollWheel(0, -100);
    EXPECT_TRUE(panel->getButton(36)->isEnabled());
    EXPECT_FALSE(panel->getButton(1)->isEnabled());
}

TEST_F(BackgroundPanelTest, ANameTooLongForTheBufferIsRefusedWhenTheListIsRead) {
    // Both names are refused; the second, at 508 bytes, is one over the limit of 507.
    extra = std::string(600, 'x') + "\n" + std::string(508, 'y') + "\n";
    ::testing::internal::CaptureStderr();
    makePanel(3);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(panel->getNames(), (std::vector<std::string>{"none", "paper1", "paper2"}));
    EXPECT_NE(log.find("at most 507 bytes"), std::string::npos);
}

TEST_F(BackgroundPanelTest, TheFirstEntryClearsTheBackgroundAndAnotherChoosesItsImage) {
    makePanel(3);
    NotificationRecorder posts({"notificationSetBackgroundCell"});
    // Button 3 is entry 2, paper2; button 1 stands for no image, which the view reports as the
    // name null. Both choices post the notification, hence the count of 2.
    panel->onBackgroundBtn(panel->getButton(3), extension::CCControlEventTouchUpInside);
    EXPECT_EQ(panel->getChosenFileName(), "paper2.png");
    EXPECT_EQ(view->getBackgroundName(), "paper2.png");
    panel->onBackgroundBtn(panel->getButton(1), extension::CCControlEventTouchUpInside);
    EXPECT_EQ(view->getBackgroundName(), "null");
    EXPECT_EQ(posts.count("notificationSetBackgroundCell"), 2);
    bool imported = false;
    ShellHandlers shell;
    shell.importBackgroundImage = [&imported] { imported = true; };
    setShellHandlers(shell);
    panel->onImportImage(panel->getImportButton(), extension::CCControlEventTouchUpInside);
    EXPECT_TRUE(imported);
}

TEST_F(BackgroundPanelTest, TheSliderPreviewsWhileDraggedAndCommitsOnRelease) {
    makePanel(2);
    CCMyControlSlider* slider = panel->getRatioSlider();
    EXPECT_FLOAT_EQ(slider->getMinimumValue(), 0.2f);
    EXPECT_FLOAT_EQ(slider->getMaximumValue(), 5.0f);
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
    EXPECT_STREQ(panel->getRatioLabel()->getString(), "100%");
    const CCPoint centre = centreOf(slider);
    const float width = slider->getContentSize().width;
    const int recorded = recordedEvents();
    touchDown(centre.x, centre.y);
    touchDrag(centre.x + width / 4, centre.y);
    const float dragged = slider->getValue();
    // Had the slider stayed at 1, the ratio comparisons below would hold without any preview or
    // commit.
    ASSERT_NE(dragged, 1.0f);
    EXPECT_FLOAT_EQ(view->getBackgroundRatio(), dragged);
    EXPECT_EQ(recordedEvents(), recorded) << "a preview is not recorded";
    touchUp(centre.x + width / 4, centre.y);
    EXPECT_FLOAT_EQ(view->getBackgroundRatio(), dragged);
    EXPECT_EQ(panel->getRatioLabel()->getString(), BackgroundPanel::ratioText(dragged));
    EXPECT_EQ(recordedEvents(), recorded + 1) << "the release commits once";
    // the commit is one step of the history, back to the ratio before the drag and forth again
    view->onUndo();
    // The undo has to reach 1, the value before the drag, although the preview had already changed
    // the view's ratio.
    EXPECT_FLOAT_EQ(view->getBackgroundRatio(), 1.0f);
    view->onRedo();
    EXPECT_FLOAT_EQ(view->getBackgroundRatio(), dragged);

    panel->setZoomRatio(1.5f);
    EXPECT_STREQ(panel->getRatioLabel()->getString(), "150%");
    // The ratio is changed on the view directly; passing -1 to setZoomRatio then has the panel
    // show the view's own value, 2.0 as 200%.
    view->setBackgroundRatio(2.0f, true);
    panel->setZoomRatio(-1);
    EXPECT_FLOAT_EQ(slider->getValue(), 2.0f);
    EXPECT_STREQ(panel->getRatioLabel()->getString(), "200%");
}

}  // namespace
