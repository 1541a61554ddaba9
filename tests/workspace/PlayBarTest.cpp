// The replay bar: its layout at a wide and a narrow width (the gaps never below 30, the track
// shrinking instead), the speed steps and what they post, the buttons' posts in order, and the
// progress and play/pause state it follows.
#include <gtest/gtest.h>

#include "BarControls.h"
#include "PlayBar.h"
#include "WorkspaceTestSupport.h"

using namespace pel2d;
using pel2d::extension::CCControlButton;
using workspace_test::NotificationRecorder;
using workspace_test::WorkspaceTest;

namespace {

// Kept even so that the integer kButton / 2 in the expected positions is exactly 15; an odd size
// would lose half a unit there.
constexpr int kButton = 30;
// The track's unshrunk width, and so the divisor for the expected horizontal scales.
constexpr int kTrack = 300;

class PlayBarTest : public WorkspaceTest {
protected:
    // The sizes given to the images are what the layout arithmetic below relies on: a 30 wide
    // image for each button and a 300 wide one for the track.
    void SetUp() override {
        WorkspaceTest::SetUp();
        for (const char* name : {"tool_play.png", "property_play_speeddown.png", "property_play_again.png",
                                 "property_play_play.png", "property_play_pause.png", "property_play_speedup.png",
                                 "property_play_edit.png", "property_play_exit.png"}) {
            image(name, kButton, kButton);
        }
        image("property_play_track.png", kTrack, 10);
        // As large as the track image, so one scale fits both and the progress covers the track
        // exactly.
        image("property_play_process.png", kTrack, 10, 0x3060c0ffu);
        image("property_bg.png", 16, 50);
        image("property_separator.png", 2, 40);
    }

    // The scene holds the bar once it is added, and the returned pointer isn't retained, so it
    // must not be used after the bar is removed from the scene.
    PlayBar* makeBar(float width) {
        PlayBar* bar = PlayBar::create();
        bar->setPosition(CCPoint(0, 768 - 50));
        bar->setContentSize(CCSize(width, 50));
        scene->addChild(bar, 2);
        return bar;
    }

    // The width the bar reserves for the speed label.
    static float labelWidth() {
        // Measured with the bar's own font constants, so the expected positions follow whatever
        // width the font really has.
        return CCLabelTTF::create("X32", BarControls::kLabelFont, PlayBar::kMeasureFontSize)->getContentSize().width;
    }

    // Presses and releases at the same point, the button's centre, so it works only on a button
    // already laid out in the scene.
    void click(CCControlButton* button) {
        const CCPoint at = centreOf(button);
        touchDown(at.x, at.y);
        touchUp(at.x, at.y);
    }
};

TEST_F(PlayBarTest, LaysOutItsGroupsWithEqualGapsOfAtLeast30AndShrinksTheTrackInANarrowBar) {
    const float lw = labelWidth();
    // With a label 40 wide, 1280 gives a gap of (1220 - 180 - 300 - 40) / 5 = 140, while 500 gives
    // a negative one and takes the branch that shrinks the track.
    for (float A : {1280.0f, 500.0f}) {
        SCOPED_TRACE(A);
        PlayBar* bar = makeBar(A);
        // The five gaps stand before the first button, on both sides of the label, after the track
        // and after the exit button.
        float g = ((A - 60) - 6 * kButton - kTrack - lw) / 5;
        float tw = kTrack;
        if (g < 30) {
            g = 30;
            // The 150 is the five gaps at their minimum of 30. At width 500 with a label 40 wide,
            // the track keeps 440 - 180 - 40 - 150 = 70.
            tw = (A - 60) - 6 * kButton - lw - 150;
        }
        EXPECT_FLOAT_EQ(bar->getGap(), g);
        const float x1 = 60 + kButton / 2 + g;
        // Positions are centres. From x1, 3.5 buttons lead to the right edge of the fourth button.
        // At width 500 with a label 40 wide, x1 is 105, the label lies at 260, the track at 345,
        // edit at 425 and exit at 455.
        const struct {
            CCNode* node;
            float x;
        } items[] = {
            {bar->getSpeedDownButton(), x1},
            {bar->getAgainButton(), x1 + kButton},
            {bar->getPlayPauseButton(), x1 + 2 * kButton},
            {bar->getSpeedUpButton(), x1 + 3 * kButton},
            {bar->getSpeedLabel(), x1 + 3.5f * kButton + g + lw / 2},
            {bar->getTrack(), x1 + 3.5f * kButton + g + lw + g + tw / 2},
            {bar->getProgressTimer(), x1 + 3.5f * kButton + g + lw + g + tw / 2},
            {bar->getEditButton(), x1 + 3.5f * kButton + 2 * g + lw + tw + g + kButton / 2},
            {bar->getExitButton(), x1 + 3.5f * kButton + 2 * g + lw + tw + g + 1.5f * kButton},
        };
        for (const auto& item : items) {
            ASSERT_NE(item.node, nullptr);
            EXPECT_NEAR(item.node->getPositionX(), item.x, 1e-3);
            EXPECT_FLOAT_EQ(item.node->getPositionY(), 25);
        }
        EXPECT_NEAR(bar->getTrack()->getScaleX(), tw / kTrack, 1e-5);
        EXPECT_NEAR(bar->getProgressTimer()->getScaleX(), tw / kTrack, 1e-5);
        EXPECT_EQ(bar->getProgressTimer()->getType(), kCCProgressTimerTypeBar);
        // A midpoint at the left with a change rate along x only makes the bar grow from left to
        // right.
        EXPECT_TRUE(bar->getProgressTimer()->getMidpoint().equals(CCPoint(0, 0)));
        EXPECT_TRUE(bar->getProgressTimer()->getBarChangeRate().equals(CCPoint(1, 0)));
        EXPECT_EQ(bar->getAgainButton()->getTouchPriority(), -10);
        EXPECT_STREQ(bar->getSpeedLabel()->getString(), "X32");
        EXPECT_FLOAT_EQ(bar->getSpeedLabel()->getFontSize(), 15);
        // the exit button ends inside the bar
        EXPECT_LE(bar->getExitButton()->getPositionX() + kButton / 2, A - 30 + 1e-3);
        // Taken out before the next width, so two bars never listen and draw in the scene
        // together.
        bar->removeFromParentAndCleanup(true);
    }
}

TEST_F(PlayBarTest, SpeedStepsHalveToOneAndDoubleToThirtyTwoPostingEveryStep) {
    PlayBar* bar = makeBar(1280);
    NotificationRecorder posts({"notificationPlaySpeedValue"});
    // The recorder already listens here, so the reset's own post is the first 32 in the list
    // below.
    bar->reset();
    // Five clicks go from 32 to 1; the sixth stays at 1 but still posts, which is why 1 appears
    // twice. The same happens at 32 on the way up.
    for (int i = 0; i < 6; ++i) click(bar->getSpeedDownButton());
    EXPECT_STREQ(bar->getSpeedLabel()->getString(), "X1");
    for (int i = 0; i < 6; ++i) click(bar->getSpeedUpButton());
    EXPECT_STREQ(bar->getSpeedLabel()->getString(), "X32");
    EXPECT_EQ(posts.values("notificationPlaySpeedValue"),
              (std::vector<int>{32, 16, 8, 4, 2, 1, 1, 2, 4, 8, 16, 32, 32}));

    // a new layout keeps the speed; reset goes back to 32 and 0 %
    click(bar->getSpeedDownButton());
    bar->setContentSize(CCSize(1000, 50));
    EXPECT_STREQ(bar->getSpeedLabel()->getString(), "X16");
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationPlayProgressValue",
                                                                       CCInteger::create(40));
    bar->reset();
    EXPECT_EQ(bar->getSpeed(), 32);
    EXPECT_STREQ(bar->getSpeedLabel()->getString(), "X32");
    EXPECT_EQ(bar->getProgressPercent(), 0);
    // The last click posted 16, so a final 32 can only come from the reset.
    EXPECT_EQ(posts.values("notificationPlaySpeedValue").back(), 32);
}

TEST_F(PlayBarTest, ButtonsPostInOrderAndTheBarFollowsProgressAndPlayState) {
    PlayBar* bar = makeBar(1280);
    NotificationRecorder posts(
        {"notificationPlayAgain", "notificationPlayOrPause", "notificationPlayEdit", "notificationPlayExit"});
    // A second recorder, because the exit button posts two messages; the brush one is left out of
    // the first list, whose count stays at five.
    NotificationRecorder leaving({"notificationPlayExit", "notificationToolBrush"});

    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationPlayProgressValue",
                                                                       CCInteger::create(57));
    EXPECT_EQ(bar->getProgressPercent(), 57);
    EXPECT_FLOAT_EQ(bar->getProgressTimer()->getPercentage(), 57);
    bar->setContentSize(CCSize(1100, 50));
    EXPECT_FLOAT_EQ(bar->getProgressTimer()->getPercentage(), 57) << "a new layout shows the progress kept";

    // playing shows the pause image; pausing shows the play image, and back
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationSetPlayPauseState",
                                                                       CCInteger::create(1));
    EXPECT_FALSE(bar->showsPlayImage());
    // Nothing here answers the post, so the bar must swap the image by itself.
    click(bar->getPlayPauseButton());
    EXPECT_TRUE(bar->showsPlayImage());
    click(bar->getPlayPauseButton());
    EXPECT_FALSE(bar->showsPlayImage());
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationSetPlayPauseState",
                                                                       CCInteger::create(7));
    EXPECT_FALSE(bar->showsPlayImage()) << "another value changes nothing";

    // The progress stood at 57, and no replay runs here to post a zero, so the bar has to clear it
    // on the click.
    click(bar->getAgainButton());
    EXPECT_FLOAT_EQ(bar->getProgressTimer()->getPercentage(), 0);
    ::testing::internal::CaptureStderr();
    click(bar->getEditButton());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Edit the playing Layer!"), std::string::npos);
    click(bar->getExitButton());
    // Two play/pause clicks, then again, edit and exit make five. The assertion stops the test
    // before the indexing below could run past the end.
    ASSERT_EQ(posts.posts.size(), 5u);
    EXPECT_EQ(posts.posts[0].name, "notificationPlayOrPause");
    EXPECT_EQ(posts.posts[1].name, "notificationPlayOrPause");
    EXPECT_EQ(posts.posts[2].name, "notificationPlayAgain");
    EXPECT_EQ(posts.posts[3].name, "notificationPlayEdit");
    EXPECT_EQ(posts.posts[4].name, "notificationPlayExit");
    ASSERT_EQ(leaving.posts.size(), 2u);
    EXPECT_EQ(leaving.posts[0].name, "notificationPlayExit");
    EXPECT_EQ(leaving.posts[1].name, "notificationToolBrush");
}

}  // namespace
