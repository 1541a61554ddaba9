// The horizontal slider: values from touches and from code, the allowed range, the widened
// touch area, the thumb's look while held and disabled, and the progress bar.
#include <gtest/gtest.h>

#include "CCControlSlider.h"
#include "ControlTestSupport.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d::extension;
using pel2d_test::ControlTest;
using pel2d_test::EventRecorder;

namespace {

const SEL_CCControlHandler kOnEvent = cccontrol_selector(EventRecorder::onEvent);

// A track of 100 x 10 and a thumb of 20 x 20: the slider is 100 x 20, centred at (160, 120),
// so the track runs from x 110 to 210.
class ControlSliderTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        slider = CCControlSlider::create(solidImage("track.png", 100, 10, 0x404040FFu).c_str(),
                                         solidImage("progress.png", 100, 10, 0x00FF00FFu).c_str(),
                                         solidImage("thumb.png", 20, 20, 0xFFFFFFFFu).c_str());
        ASSERT_NE(slider, nullptr);
        slider->setPosition(ccp(160, 120));
        scene->addChild(slider);
        slider->setMinimumValue(0);
        slider->setMaximumValue(10);
        slider->addTargetWithActionForControlEvents(&events, kOnEvent, CCControlEventValueChanged);
        values.clear();
        events.then = [this](CCObject*, CCControlEvent) { values.push_back(slider->getValue()); };
    }

    CCControlSlider* slider = nullptr;
    EventRecorder events;
    std::vector<float> values;
};

}  // namespace

TEST_F(ControlSliderTest, APressADragAndAReleaseReportEveryStepAndEndWhereTheThumbIs) {
    EXPECT_TRUE(slider->getContentSize().equals(CCSizeMake(100, 20)));
    touchBegin(130, 120);
    EXPECT_TRUE(slider->isSelected());
    EXPECT_EQ(slider->getThumbSprite()->getColor().r, ccGRAY.r);
    touchMove(150, 125);
    touchMove(185, 110);
    touchEnd(300, 110);  // the release point does not count: the thumb's place does
    std::vector<float> expected = {2, 4, 7.5f, 7.5f};
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(values[i], expected[i], 1e-4) << i;
    }
    EXPECT_FALSE(slider->isSelected());
    EXPECT_EQ(slider->getThumbSprite()->getColor().r, 255);
}

TEST_F(ControlSliderTest, TheTouchAreaReachesHalfAThumbBeyondTheTrack) {
    touchBegin(101, 120);  // 9 points left of the track
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], 0);
    touchEnd(101, 120);
    values.clear();
    touchBegin(99, 120);  // 11 points: not claimed
    EXPECT_TRUE(values.empty());
    touchEnd(99, 120);
    touchBegin(219, 129);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values[0], 10);
}

TEST_F(ControlSliderTest, TouchesStayInTheAllowedRangeButCodeMayLeaveIt) {
    slider->setMinimumAllowedValue(2);
    slider->setMaximumAllowedValue(8);
    touchBegin(112, 120);
    touchMove(20, 120);
    EXPECT_EQ(slider->getValue(), 2);
    touchMove(300, 120);
    EXPECT_EQ(slider->getValue(), 8);
    touchEnd(300, 120);
    slider->setValue(0);
    EXPECT_EQ(slider->getValue(), 0);
}

TEST_F(ControlSliderTest, ValuesFromCodeAreClampedAndReportedEvenWhenUnchanged) {
    slider->setValue(12);
    slider->setValue(10);
    EXPECT_EQ(values, (std::vector<float>{10, 10}));

    slider->setMaximumValue(1);
    EXPECT_EQ(slider->getValue(), 1);
    slider->setMinimumValue(5);  // above the maximum: the maximum follows
    EXPECT_EQ(slider->getMaximumValue(), 6);
    EXPECT_EQ(slider->getValue(), 5);
    slider->setMaximumValue(-2);
    EXPECT_EQ(slider->getMinimumValue(), -3);
    EXPECT_EQ(slider->getValue(), -2);
    EXPECT_EQ(values.size(), 5u);
}

TEST_F(ControlSliderTest, ThumbAndProgressBarFollowTheValue) {
    slider->setValue(2.5f);
    EXPECT_FLOAT_EQ(slider->getThumbSprite()->getPositionX(), 25);
    EXPECT_FLOAT_EQ(slider->getProgressSprite()->getTextureRect().size.width, 25);
    clear();
    scene->visit();
    EXPECT_PIXEL_NEAR(pixel(115, 120), 0x00FF00FFu);  // progress under the left part
    EXPECT_PIXEL_NEAR(pixel(205, 120), 0x404040FFu);  // track on the right
}

TEST_F(ControlSliderTest, ADisabledSliderDimsItsThumbAndClaimsNothing) {
    slider->setEnabled(false);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 128);
    EXPECT_EQ(slider->getState(), CCControlStateDisabled);
    touchBegin(150, 120);
    EXPECT_TRUE(values.empty());
    touchEnd(150, 120);
    slider->setEnabled(true);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 255);
}

TEST_F(ControlSliderTest, ACancelledTouchLeavesTheSliderHeldUntilALaterTouchEnds) {
    touchBegin(150, 120);
    touchCancel(150, 120);
    EXPECT_TRUE(slider->isSelected());
    EXPECT_EQ(slider->getThumbSprite()->getColor().r, ccGRAY.r);
    touchBegin(170, 120);
    touchEnd(170, 120);
    EXPECT_FALSE(slider->isSelected());
}

// A track stretched by scaling its sprites, as the bars make their longer sliders: images of
// 100 x 10 drawn 1.5 times as long, so the slider centred at (160, 120) has its track from x 85
// to 235. At every value the thumb stands on the track at its value's place, the progress bar
// runs from the track's left end exactly to the thumb, and the track shows on to its right end.
TEST_F(ControlTest, AStretchedTrackMeetsItsThumbAndProgressBarAtEveryValue) {
    CCSprite* track = CCSprite::create(solidImage("track.png", 100, 10, 0x404040FFu).c_str());
    CCSprite* progress = CCSprite::create(solidImage("progress.png", 100, 10, 0x00FF00FFu).c_str());
    CCSprite* thumb = CCSprite::create(solidImage("thumb.png", 20, 20, 0xFFFFFFFFu).c_str());
    track->setScaleX(1.5f);
    progress->setScaleX(1.5f);
    CCControlSlider* slider = CCControlSlider::create(track, progress, thumb);
    ASSERT_NE(slider, nullptr);
    slider->setPosition(ccp(160, 120));
    scene->addChild(slider);
    slider->setMinimumValue(0);
    slider->setMaximumValue(1);
    EXPECT_FLOAT_EQ(slider->getContentSize().width, 150);

    for (float value : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(value);
        slider->setValue(value);
        const float thumbX = 150 * value;
        EXPECT_FLOAT_EQ(slider->getThumbSprite()->getPositionX(), thumbX);
        EXPECT_FLOAT_EQ(slider->getProgressSprite()->getTextureRect().size.width * 1.5f, thumbX);
        draw();
        const int left = 85;
        const int thumbAt = left + static_cast<int>(thumbX);
        for (int x = left + 2; x < thumbAt - 12; x += 5) {
            EXPECT_PIXEL_NEAR(pixel(x, 120), 0x00FF00FFu) << "x " << x;  // progress up to the thumb
        }
        for (int x = thumbAt + 12; x < 233; x += 5) {
            EXPECT_PIXEL_NEAR(pixel(x, 120), 0x404040FFu) << "x " << x;  // track after it
        }
        EXPECT_PIXEL_NEAR(pixel(250, 120), 0x00000000u);  // nothing past the track and the thumb
    }
    // a touch at the track's right end is the maximum, at its middle half of it
    touchBegin(235, 120);
    touchEnd(235, 120);
    EXPECT_FLOAT_EQ(slider->getValue(), 1);
    touchBegin(160, 120);
    touchEnd(160, 120);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
}
