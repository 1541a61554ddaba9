// The vertical slider (values from touches and code, the range that must be set first, the
// widened touch area) and the commit slider (a preview on every change, one release event).
#include <gtest/gtest.h>

#include "CCMyControlSlider.h"
#include "CIControlSlider.h"
#include "WidgetTestSupport.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d::extension;
using pel2d_test::EventRecorder;
using pel2d_test::TouchCatcher;
using pel2d_test::WidgetTest;

namespace {

// Both fixtures register through this one selector. It names a member of EventRecorder, so the
// target passed along with it must be an EventRecorder.
const SEL_CCControlHandler kOnEvent = cccontrol_selector(EventRecorder::onEvent);

// A vertical track of 10 x 100 and a thumb of 20 x 10; the slider's bottom left at (100, 50).
class WidgetVerticalSliderTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        slider = CIControlSlider::create(solidImage("track.png", 10, 100, 0x404040FFu).c_str(),
                                         solidImage("progress.png", 10, 100, 0x00FF00FFu).c_str(),
                                         solidImage("thumb.png", 20, 10, 0xFFFFFFFFu).c_str());
        ASSERT_NE(slider, nullptr);
        // With the anchor at the bottom left, the position is the foot of the track, so the track
        // covers window y 50 to 150 and a touch's height on it is simply y - 50.
        slider->setAnchorPoint(CCPointZero);
        slider->setPosition(ccp(100, 50));
        // Set before the slider joins the scene, so the priority is in place by the time touches
        // arrive. The test with a catcher beneath relies on the slider being asked first.
        slider->setTouchPriority(-10);
        scene->addChild(slider);
    }
    // Kept out of SetUp because one test needs a slider whose range was never set. With 0 to 1 the
    // value equals the touched fraction of the track.
    void setRange() {
        slider->setMinimumValue(0);
        slider->setMaximumValue(1);
    }

    CIControlSlider* slider = nullptr;
};

}  // namespace

TEST_F(WidgetVerticalSliderTest, TouchesSetTheValueAlongTheTrackAndMoveTheThumb) {
    setRange();
    EventRecorder events;
    slider->addTargetWithActionForControlEvents(&events, kOnEvent, CCControlEventValueChanged);
    // As wide as the thumb and as tall as the track, so the slider covers window x 100 to 120.
    EXPECT_TRUE(slider->getContentSize().equals(CCSizeMake(20, 100)));

    // 75 is 25 points above the track's foot at 50, and 25 of 100 gives 0.25. The thumb's centre
    // goes to the same 25 points, measured inside the slider.
    touchDown(110, 75);
    EXPECT_NEAR(slider->getValue(), 0.25f, 1e-5);
    EXPECT_NEAR(slider->getThumbSprite()->getPosition().y, 25, 1e-4);
    EXPECT_EQ(slider->getThumbSprite()->getColor().r, ccGRAY.r);
    // Below the track's foot at 50, so the value stops at the minimum instead of going negative.
    touchDrag(110, 20);
    EXPECT_EQ(slider->getValue(), 0);
    // Beside the slider as well as above the track's top at 150. Once claimed, the touch is
    // followed anywhere, and the value stops at the maximum.
    touchDrag(140, 400);
    EXPECT_EQ(slider->getValue(), 1);
    touchUp(140, 400);
    EXPECT_EQ(slider->getValue(), 1);
    EXPECT_EQ(slider->getThumbSprite()->getColor().r, ccWHITE.r);
    EXPECT_FALSE(slider->isSelected());
    // The value was already 1 before the release, so events count touches handled, not changes of
    // value.
    EXPECT_EQ(events.events.size(), 4u) << "the press, two moves and the release";
}

TEST_F(WidgetVerticalSliderTest, WithoutARangeTouchesGiveZeroWhileCodeStillSetsValues) {
    // With a range of 0 to 1 this height would give (125 - 50) / 100 = 0.75, so the zero comes
    // from the missing range and not from the place touched.
    touchDown(110, 125);
    EXPECT_EQ(slider->getValue(), 0);
    touchUp(110, 125);
    // No range limits a value set from code. 0.5 has an exact float form, which is why the check
    // can ask for equality.
    slider->setValue(0.5f);
    EXPECT_EQ(slider->getValue(), 0.5f);
}

TEST_F(WidgetVerticalSliderTest, ClaimsTouchesUpToHalfAThumbBeyondTheTrackAndNoneWhenDisabled) {
    setRange();
    // The catcher counts the touches that the slider lets through, which shows from outside what
    // was claimed.
    TouchCatcher* under = TouchCatcher::create(0);
    scene->addChild(under);
    // The thumb is 10 high, so the claimed area starts at 50 - 5 = 45, with that edge included.
    // One point lower, the touch reaches the catcher.
    touchDown(110, 45);  // half a thumb below the track
    touchUp(110, 45);
    touchDown(110, 44);  // further
    touchUp(110, 44);
    EXPECT_EQ(under->began, 1);

    slider->setEnabled(false);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 128);
    // The middle of the track, which an enabled slider would claim. The catcher's count rising to
    // 2 shows that the disabled one does not.
    touchDown(110, 100);
    touchUp(110, 100);
    EXPECT_EQ(under->began, 2);
}

namespace {

// A track of 100 x 10 and a thumb of 10 x 20, centred at (160, 120): the track runs from x 110 to
// 210; range 0 .. 10.
class WidgetCommitSliderTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        slider = CCMyControlSlider::create(solidImage("track.png", 100, 10, 0x404040FFu).c_str(),
                                           solidImage("progress.png", 100, 10, 0x00FF00FFu).c_str(),
                                           solidImage("thumb.png", 10, 20, 0xFFFFFFFFu).c_str());
        ASSERT_NE(slider, nullptr);
        // The anchor is left alone here, unlike in the vertical fixture, so this point is the
        // slider's centre.
        slider->setPosition(ccp(160, 120));
        scene->addChild(slider);
        slider->setMinimumValue(0);
        slider->setMaximumValue(10);
        slider->addTargetWithActionForControlEvents(&preview, kOnEvent, CCControlEventValueChanged);
        // Both kinds of release go to one recorder, so a release that sent both events would show
        // up as two commits.
        slider->addTargetWithActionForControlEvents(&commit, kOnEvent,
                                                    CCControlEventTouchUpInside | CCControlEventTouchUpOutside);
        // Reads the slider at the moment the commit event arrives, so the list shows whether the
        // value was already final by then, not just after the touch ended.
        commit.then = [this](CCObject*, CCControlEvent) { committed.push_back(slider->getValue()); };
    }

    CCMyControlSlider* slider = nullptr;
    EventRecorder preview;
    EventRecorder commit;
    std::vector<float> committed;
};

// One place to let go of the slider, in window coordinates, and the single event expected for it.
struct Release {
    const char* name;
    float x;
    float y;
    CCControlEvent event;
};

class WidgetCommitSliderReleaseTest : public WidgetCommitSliderTest, public ::testing::WithParamInterface<Release> {};

}  // namespace

TEST_P(WidgetCommitSliderReleaseTest, PreviewsWhileDraggingAndCommitsOnceOnRelease) {
    const Release& r = GetParam();
    // The three touches stand for 2, 4 and 7.5: for the last, (185 - 110) / 100 of a range of 10.
    // Each one sends its own preview.
    touchDown(130, 120);
    touchDrag(150, 122);
    touchDrag(185, 118);
    EXPECT_EQ(preview.events.size(), 3u);
    EXPECT_TRUE(commit.events.empty()) << "nothing is committed while the slider is held";

    // In the second case x 300 lies past the track's end at 210 and would give 10 if the release
    // point were used. Getting 7.5 in both cases shows that the last drag decides.
    touchUp(r.x, r.y);
    EXPECT_EQ(preview.events.size(), 4u) << "the release sets the value from the thumb";
    ASSERT_EQ(commit.events.size(), 1u);
    EXPECT_EQ(commit.events[0].event, r.event);
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_NEAR(committed[0], 7.5f, 1e-4) << "the committed value is where the thumb ended";
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must differ between cases.
INSTANTIATE_TEST_SUITE_P(Places, WidgetCommitSliderReleaseTest,
                         ::testing::Values(Release{"OverTheSlider", 185, 118, CCControlEventTouchUpInside},
                                           Release{"Elsewhere", 300, 30, CCControlEventTouchUpOutside}),
                         [](const ::testing::TestParamInfo<Release>& info) { return info.param.name; });

TEST_F(WidgetCommitSliderTest, ATouchItDidNotClaimCommitsNothing) {
    // The press is 80 points above the slider's centre, so the release over the slider belongs to
    // a touch it never took.
    touchDown(160, 200);  // outside
    touchUp(160, 120);
    slider->setEnabled(false);
    touchDown(160, 120);
    touchUp(160, 120);
    EXPECT_TRUE(commit.events.empty());
    EXPECT_TRUE(preview.events.empty());
}
