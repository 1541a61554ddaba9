// The on/off switch: taps and drags, where the strip settles and when it reports, dragging past
// the ends, a cancelled touch, setting it from code, disabling it, and what the mask shows.
#include <gtest/gtest.h>

#include "CCControlSwitch.h"
#include "ControlTestSupport.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d::extension;
using pel2d_test::ControlTest;
using pel2d_test::EventRecorder;

namespace {

const SEL_CCControlHandler kOnEvent = cccontrol_selector(EventRecorder::onEvent);

// A 40 x 20 switch centred at (100, 100): green on side, red off side, a 20 x 20 white thumb.
// Off, the strip slides left by 40 - 10 = 30 points.
class ControlSwitchTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        sw = CCControlSwitch::create(CCSprite::create(solidImage("mask.png", 40, 20, 0xFFFFFFFFu).c_str()),
                                     CCSprite::create(solidImage("on.png", 40, 20, 0x00FF00FFu).c_str()),
                                     CCSprite::create(solidImage("off.png", 40, 20, 0xFF0000FFu).c_str()),
                                     CCSprite::create(solidImage("thumb.png", 20, 20, 0xFFFFFFFFu).c_str()));
        ASSERT_NE(sw, nullptr);
        sw->setPosition(ccp(100, 100));
        scene->addChild(sw);
        sw->addTargetWithActionForControlEvents(&events, kOnEvent, CCControlEventValueChanged);
    }

    float strip() { return sw->getSwitchSprite()->getSliderXPosition(); }
    void slide() {
        frame(0);
        frame(0.1);
        frame(0.1);
    }

    CCControlSwitch* sw = nullptr;
    EventRecorder events;
};

}  // namespace

TEST_F(ControlSwitchTest, ATapTogglesAndSlidesToTheOtherSide) {
    EXPECT_TRUE(sw->isOn());
    EXPECT_TRUE(sw->getContentSize().equals(CCSizeMake(40, 20)));
    touchBegin(100, 100);
    EXPECT_EQ(sw->getSwitchSprite()->getThumbSprite()->getColor().r, ccGRAY.r);
    touchEnd(100, 100);
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(events.events.size(), 1u);
    EXPECT_EQ(sw->getSwitchSprite()->getThumbSprite()->getColor().r, 255);
    EXPECT_FLOAT_EQ(strip(), 0);  // the slide runs over the next 0.2 s
    frame(0);
    frame(0.1);
    EXPECT_GT(strip(), -30);
    EXPECT_LT(strip(), 0);
    frame(0.1);
    EXPECT_FLOAT_EQ(strip(), -30);
}

TEST_F(ControlSwitchTest, ADragSettlesOnTheSideWhereItEndsAndReportsEvenWithoutAChange) {
    touchBegin(90, 100);
    touchMove(80, 100);
    EXPECT_FLOAT_EQ(strip(), -10);  // the strip follows the finger
    EXPECT_TRUE(events.events.empty());
    touchMove(105, 100);
    touchEnd(105, 100);  // the right half: on, as it was
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(events.events.size(), 1u);
    slide();
    EXPECT_FLOAT_EQ(strip(), 0);
}

TEST_F(ControlSwitchTest, DraggingFarPastEitherEndKeepsTheStripAtThatEnd) {
    touchBegin(100, 100);
    touchMove(-200, 100);
    EXPECT_FLOAT_EQ(strip(), -30);
    touchMove(400, 100);
    EXPECT_FLOAT_EQ(strip(), 0);
    touchMove(30, 100);
    touchCancel(30, 100);  // a cancel is a release where the touch was: left half, off
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(events.events.size(), 1u);
}

TEST_F(ControlSwitchTest, SettingFromCodeMovesAtOnceAndReports) {
    sw->setOn(false);
    EXPECT_FLOAT_EQ(strip(), -30);
    EXPECT_EQ(events.events.size(), 1u);
    sw->setOn(false);
    EXPECT_EQ(events.events.size(), 2u);
}

TEST_F(ControlSwitchTest, ADisabledSwitchIsDimmedClaimsNothingAndKeepsItsState) {
    sw->setEnabled(false);
    EXPECT_EQ(sw->getSwitchSprite()->getOpacity(), 128);
    EXPECT_EQ(sw->getState(), CCControlStateNormal);
    touchBegin(100, 100);
    touchEnd(100, 100);
    EXPECT_TRUE(sw->isOn());
    EXPECT_TRUE(events.events.empty());
}

TEST_F(ControlSwitchTest, TheMaskShowsTheOnSideWhenOnAndTheOffSideWhenOff) {
    unsigned int drawsBefore = g_uNumberOfDraws;
    draw();
    EXPECT_GE(g_uNumberOfDraws - drawsBefore, 2u);  // the strip through the mask, then the thumb
    EXPECT_PIXEL_NEAR(pixel(85, 100), 0x00FF00FFu);
    EXPECT_PIXEL_NEAR(pixel(78, 100), 0u);  // outside the mask
    sw->setOn(false);
    draw();
    EXPECT_PIXEL_NEAR(pixel(115, 100), 0xFF0000FFu);
    EXPECT_PIXEL_NEAR(pixel(85, 100), 0xFFFFFFFFu);  // the thumb, now at the left
}
