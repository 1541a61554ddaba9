// The push button: the events of a press and its drags, highlight and zoom over time, per-state
// looks, sizing, disabled and hidden buttons, and a target that goes while the button is held.
#include <gtest/gtest.h>

#include "CCControlButton.h"
#include "ControlTestSupport.h"
#include "cocoa/CCString.h"
#include "label_nodes/CCLabelTTF.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d::extension;
using pel2d_test::ControlTest;
using pel2d_test::EventRecorder;
using pel2d_test::FixedLabel;

namespace {

// Holds for every recorder in these tests: the selector names only the method, and each
// registration supplies the object it is called on.
const SEL_CCControlHandler kOnEvent = cccontrol_selector(EventRecorder::onEvent);
// The nine low bits are set, so one registration covers nine event kinds and a test also sees
// events it did not expect, not just those it looks for.
const CCControlEvent kAllEvents = 0x1FF;

// Each test starts with an enabled button in the running scene and an empty recorder. A test that
// disables, moves or restyles the button affects only itself.
class ControlButtonTest : public ControlTest {
protected:
    // The base set-up has to come first, since it makes the scene the button is added to.
    void SetUp() override {
        ControlTest::SetUp();
        background = CCScale9Sprite::create(solidImage("button.png", 12, 12, 0x336699FFu).c_str());
        title = FixedLabel::create("OK", 50, 20);
        button = CCControlButton::create(title, background);
        button->setPosition(ccp(100, 100));  // centred there: 66 x 24, box (67, 88) - (133, 112)
        scene->addChild(button);
        button->addTargetWithActionForControlEvents(&events, kOnEvent, kAllEvents);
    }

    // Frames until the zoom action is over.
    void settleZoom() {
        // The zero-length frame gives the new action its first step without moving it on; the 0.05
        // s frame then takes it to its end.
        frame(0);
        frame(0.05);
    }

    // These three pointers own nothing: the scene keeps the button, and the button its label and
    // background. They may be used until TearDown releases the scene.
    CCScale9Sprite* background = nullptr;
    FixedLabel* title = nullptr;
    CCControlButton* button = nullptr;
    // A member rather than a local, so it is still alive when TearDown takes the scene, and the
    // button with it, apart.
    EventRecorder events;
};

}  // namespace

TEST_F(ControlButtonTest, AdjustingSizesBackgroundAndButtonToTheTitleAndMargins) {
    // The title is 50 x 20, and the starting margins add 8 on each side and 2 above and below: 50
    // + 16 = 66, 20 + 4 = 24.
    EXPECT_TRUE(background->getContentSize().equals(CCSizeMake(66, 24)));
    EXPECT_TRUE(button->getContentSize().equals(CCSizeMake(66, 24)));
    EXPECT_TRUE(button->boundingBox().equals(CCRectMake(67, 88, 66, 24)));
    EXPECT_TRUE(title->getPosition().equals(ccp(33, 12)));

    button->setMargins(4, 6);
    // Margins count twice, once for each side: 50 + 2 * 4 = 58 and 20 + 2 * 6 = 32.
    EXPECT_TRUE(button->getContentSize().equals(CCSizeMake(58, 32)));

    button->setPreferredSize(CCSizeMake(100, 0));
    EXPECT_FALSE(button->doesAdjustBackgroundImage());
    // A preferred size replaces the margins. Its zero height means no preference, so the title's
    // own height of 20 is used, not 20 + 12.
    EXPECT_TRUE(background->getContentSize().equals(CCSizeMake(100, 20)));
    EXPECT_TRUE(button->getContentSize().equals(CCSizeMake(100, 20)));
}

TEST_F(ControlButtonTest, PressDragOutAndBackAndReleaseInsideSendTheButtonEventsInOrder) {
    // The box spans x 67 to 133, so 140 and 150 lie outside while 120 and 110 lie inside. Each
    // move is named by where the touch was before as well as where it is now.
    touchBegin(100, 100);
    touchMove(140, 100);  // leaves
    touchMove(150, 100);  // stays outside
    touchMove(120, 100);  // comes back
    touchMove(110, 105);  // stays inside
    touchEnd(110, 105);
    std::vector<CCControlEvent> expected = {CCControlEventTouchDown,        CCControlEventTouchDragExit,
                                            CCControlEventTouchDragOutside, CCControlEventTouchDragEnter,
                                            CCControlEventTouchDragInside,  CCControlEventTouchUpInside};
    EXPECT_EQ(events.kinds(), expected);
    EXPECT_EQ(events.events.front().sender, button);
}

TEST_F(ControlButtonTest, ReleaseOutsideSendsTouchUpOutsideOnly) {
    // Just inside the lower left corner of the box at (67, 88). No move is sent before the
    // release, so the release must judge its own position and adds no drag event.
    touchBegin(70, 90);
    touchEnd(200, 200);
    std::vector<CCControlEvent> expected = {CCControlEventTouchDown, CCControlEventTouchUpOutside};
    EXPECT_EQ(events.kinds(), expected);
}

TEST_F(ControlButtonTest, HighlightAndZoomFollowThePress) {
    EXPECT_EQ(button->getState(), CCControlStateNormal);
    touchBegin(100, 100);
    EXPECT_EQ(button->getState(), CCControlStateHighlighted);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);  // the zoom runs over the next frames
    settleZoom();
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);

    touchMove(200, 100);  // out: highlight and zoom go
    EXPECT_EQ(button->getState(), CCControlStateNormal);
    settleZoom();
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    // Coming back restores highlight and zoom within the same touch, without a new press.
    touchMove(100, 100);  // back in
    settleZoom();
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);

    touchEnd(100, 100);
    EXPECT_EQ(button->getState(), CCControlStateNormal);
    EXPECT_FALSE(button->isPushed());
    settleZoom();
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
}

TEST_F(ControlButtonTest, WithoutZoomThePressChangesTheLookButNotTheScale) {
    button->setZoomOnTouchDown(false);
    // Red differs from the Normal white in its green channel, so reading green alone, 0 or 255,
    // tells which state's colour is applied.
    button->setTitleColorForState(ccc3(255, 0, 0), CCControlStateHighlighted);
    touchBegin(100, 100);
    // Without these frames the scale would still be 1 even with the zoom on, and the check would
    // prove nothing.
    settleZoom();
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    EXPECT_EQ(title->getColor().g, 0);
    touchEnd(100, 100);
    EXPECT_EQ(title->getColor().g, 255);
}

TEST_F(ControlButtonTest, PerStateLooksFallBackToNormal) {
    button->setTitleForState(CCString::create("Go"), CCControlStateNormal);
    CCScale9Sprite* pressed = CCScale9Sprite::create(solidImage("pressed.png", 12, 12, 0xFFFFFFFFu).c_str());
    button->setBackgroundSpriteForState(pressed, CCControlStateHighlighted);
    // A background given for a state that is not current stays hidden until the button enters that
    // state.
    EXPECT_FALSE(pressed->isVisible());

    touchBegin(100, 100);
    EXPECT_STREQ(title->getString(), "Go");  // the Normal title in the Highlighted state
    EXPECT_EQ(button->getBackgroundSprite(), pressed);
    EXPECT_TRUE(pressed->isVisible());
    EXPECT_FALSE(background->isVisible());
    touchEnd(100, 100);
    EXPECT_EQ(button->getBackgroundSprite(), background);
    EXPECT_FALSE(pressed->isVisible());

    // The getters fall back as well: neither Disabled nor Selected was given a look of its own
    // here, so they answer with the Normal title and colour.
    EXPECT_EQ(button->getTitleForState(CCControlStateDisabled)->compare("Go"), 0);
    EXPECT_EQ(button->getTitleColorForState(CCControlStateSelected).r, 255);
    EXPECT_STREQ(button->getTitleTTFForState(CCControlStateNormal), "");  // not a system-font label
}

TEST_F(ControlButtonTest, ADisabledHeldButtonOnlyLosesItsHighlightAndStillReportsTheRelease) {
    touchBegin(100, 100);
    button->setEnabled(false);
    // This move stays inside the box and would normally send a drag-inside event; the expected
    // list below has none, because the button is disabled.
    touchMove(105, 100);
    EXPECT_FALSE(button->isHighlighted());
    touchEnd(105, 100);
    std::vector<CCControlEvent> expected = {CCControlEventTouchDown, CCControlEventTouchUpInside};
    EXPECT_EQ(events.kinds(), expected);

    // Empties the record of the first touch so that the next check sees the second press alone.
    events.clear();
    touchBegin(100, 100);  // a disabled button claims nothing
    touchEnd(100, 100);
    EXPECT_TRUE(events.events.empty());
}

TEST_F(ControlButtonTest, AButtonUnderAHiddenParentPassesTheTouchOn) {
    CCNode* hidden = CCNode::create();
    scene->addChild(hidden);
    button->removeFromParentAndCleanup(false);
    hidden->addChild(button);
    // Only the parent is hidden and the button's own visible flag is untouched, so the button has
    // to look at its ancestors before it claims a touch.
    hidden->setVisible(false);

    CCControlButton* below = CCControlButton::create(FixedLabel::create("", 50, 20), CCScale9Sprite::create());
    // Lower numbers are asked first, so this button gets the touch only if the hidden one in the
    // same place declines it.
    below->setTouchPriority(5);
    below->setPosition(ccp(100, 100));
    scene->addChild(below);
    EventRecorder belowEvents;
    // Registered for the press alone, so the release adds nothing and the count is exactly 1.
    below->addTargetWithActionForControlEvents(&belowEvents, kOnEvent, CCControlEventTouchDown);

    touchBegin(100, 100);
    touchEnd(100, 100);
    EXPECT_TRUE(events.events.empty());
    EXPECT_EQ(belowEvents.events.size(), 1u);
}

TEST_F(ControlButtonTest, ATargetDestroyedWhileTheButtonIsHeldIsNotCalledOnRelease) {
    EventRecorder* panel = new EventRecorder();
    button->addTargetWithActionForControlEvents(panel, kOnEvent, CCControlEventTouchUpInside);
    touchBegin(100, 100);
    // Drops the only reference, the one from new. Registering a target does not retain it, so the
    // panel is destroyed here while the touch is still held.
    panel->release();
    touchEnd(100, 100);  // would call the destroyed panel
    // The fixture's recorder is registered for the same event and must still be told, so the lost
    // target does not stop the others.
    EXPECT_EQ(events.kinds().back(), static_cast<CCControlEvent>(CCControlEventTouchUpInside));
}

TEST_F(ControlButtonTest, TheImageOnlyFormHasAnEmptySystemFontTitle) {
    CCControlButton* plain = CCControlButton::create(CCScale9Sprite::create(solidImage("b.png", 9, 9, 0xFFu).c_str()));
    ASSERT_NE(plain, nullptr);
    // Given no label, the button makes its own, and the cast proves it is a system-font one,
    // unlike the fixed-size label used elsewhere.
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(plain->getTitleLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getString(), "");
    EXPECT_FLOAT_EQ(plain->getTitleTTFSizeForState(CCControlStateNormal), 30);
    EXPECT_TRUE(plain->isTouchEnabled());
    EXPECT_EQ(CCControlButton::create(CCNode::create(), CCScale9Sprite::create()), nullptr);  // no label sides
}
