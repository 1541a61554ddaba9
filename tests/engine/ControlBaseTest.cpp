// The control base: the order of dispatch, subscriptions and their removal, targets that go
// away while subscribed, the touch helpers and the state flags; and the control utilities.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CCControlUtils.h"
#include "ControlTestSupport.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;
using namespace pel2d::extension;
using pel2d_test::ControlTest;
using pel2d_test::EventRecorder;

namespace {

// Exercises CCControl by subscribing EventRecorder objects, sending events by hand and checking
// who was called, in which order and what the dispatch lists still hold. The fixture holds its own
// reference to one control and owns two recorders. A recorder keeps the events it received, and
// its then callback lets a test release objects or subscribe in the middle of a send. Later tests
// turn to touch positions, state flags and visible ancestors, and the last ones call the static
// CCControlUtils functions without a fixture.
class ControlBaseTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        control = CCControl::create();
        // create returns an autoreleased object, so this reference keeps the control alive until
        // TearDown even if the pool is emptied during a test.
        control->retain();
    }
    void TearDown() override {
        // Our reference is given back while the engine set up by the base class is still there.
        control->release();
        ControlTest::TearDown();
    }

    CCControl* control = nullptr;
    EventRecorder first;
    EventRecorder second;
};

// Two actions on the same class, so that removal by action can be told apart from removal by
// target.
const SEL_CCControlHandler kOnEvent = cccontrol_selector(EventRecorder::onEvent);
const SEL_CCControlHandler kOther = cccontrol_selector(EventRecorder::other);

}  // namespace

TEST_F(ControlBaseTest, EventsGoOutBitByBitInSubscriptionOrderWithDuplicatesCalledTwice) {
    // Subscribed first but called last: a send takes the event bits from the lowest up, and
    // TouchDown is the lower one. Subscription order counts only within one event.
    control->addTargetWithActionForControlEvents(&first, kOnEvent, CCControlEventTouchUpInside);
    control->addTargetWithActionForControlEvents(&second, kOnEvent, CCControlEventTouchDown);
    control->addTargetWithActionForControlEvents(&first, kOnEvent, CCControlEventTouchDown);
    control->addTargetWithActionForControlEvents(&first, kOnEvent, CCControlEventTouchDown);

    std::vector<std::pair<CCObject*, CCControlEvent>> calls;
    // Returns a callback that records its receiver in the shared list, since the recorders' own
    // lists cannot show the order between them. who is captured by value because the parameter is
    // gone once log returns.
    auto log = [&calls](EventRecorder* who) {
        return [&calls, who](CCObject*, CCControlEvent e) { calls.push_back({who, e}); };
    };
    first.then = log(&first);
    second.then = log(&second);

    control->sendActionsForControlEvents(CCControlEventTouchUpInside | CCControlEventTouchDown);

    // Each call receives a single event bit, never the combined mask that was sent. The doubled
    // subscription yields two calls.
    std::vector<std::pair<CCObject*, CCControlEvent>> expected = {{&second, CCControlEventTouchDown},
                                                                  {&first, CCControlEventTouchDown},
                                                                  {&first, CCControlEventTouchDown},
                                                                  {&first, CCControlEventTouchUpInside}};
    EXPECT_EQ(calls, expected);
    for (const EventRecorder::Event& e : first.events) {
        EXPECT_EQ(e.sender, control);
    }
}

TEST_F(ControlBaseTest, BitsAboveValueChangedAreIgnoredEverywhere) {
    // 1 << 9 is 512, a bit beyond the last event that the control knows.
    const CCControlEvent above = 1u << 9;
    control->addTargetWithActionForControlEvents(&first, kOnEvent, above | CCControlEventValueChanged);
    // Of the combined mask only the known bit led to a record.
    EXPECT_EQ(control->dispatchListForControlEvent(CCControlEventValueChanged)->count(), 1u);

    control->sendActionsForControlEvents(above);
    EXPECT_TRUE(first.events.empty());
    // With a known event, two NULLs would empty its list. Here nothing may happen, which the
    // delivery below confirms.
    control->removeTargetWithActionForControlEvents(NULL, NULL, above);
    control->sendActionsForControlEvents(above | CCControlEventValueChanged);
    EXPECT_EQ(first.kinds(), std::vector<CCControlEvent>{CCControlEventValueChanged});
}

TEST_F(ControlBaseTest, RemovalMatchesTargetActionOrEmptiesOneEventList) {
    // The TouchDown subscription sits in a list of its own and has to outlast all the removals on
    // ValueChanged.
    control->addTargetWithActionForControlEvents(&first, kOnEvent,
                                                 CCControlEventValueChanged | CCControlEventTouchDown);
    control->addTargetWithActionForControlEvents(&first, kOther, CCControlEventValueChanged);
    control->addTargetWithActionForControlEvents(&second, kOnEvent, CCControlEventValueChanged);

    // Three records are in the list at this point. Target and action must both match, so only one
    // goes and first keeps its onEvent record.
    control->removeTargetWithActionForControlEvents(&first, kOther, CCControlEventValueChanged);
    EXPECT_EQ(control->dispatchListForControlEvent(CCControlEventValueChanged)->count(), 2u);
    // A NULL target leaves the action as the only criterion, which takes out the records of both
    // recorders.
    control->removeTargetWithActionForControlEvents(NULL, kOnEvent, CCControlEventValueChanged);  // any target
    EXPECT_EQ(control->dispatchListForControlEvent(CCControlEventValueChanged)->count(), 0u);

    control->addTargetWithActionForControlEvents(&second, kOnEvent, CCControlEventValueChanged);
    control->removeTargetWithActionForControlEvents(NULL, NULL, CCControlEventValueChanged);
    control->sendActionsForControlEvents(CCControlEventValueChanged | CCControlEventTouchDown);
    EXPECT_EQ(first.kinds(), std::vector<CCControlEvent>{CCControlEventTouchDown});  // other lists kept
    EXPECT_TRUE(second.events.empty());
}

TEST_F(ControlBaseTest, ATargetDestroyedWhileSubscribedIsNeverCalledAndItsRecordsGo) {
    // new gives the recorder a single reference. The release below destroys it, which works only
    // because a subscription does not retain its target.
    EventRecorder* gone = new EventRecorder();
    control->addTargetWithActionForControlEvents(gone, kOnEvent, CCControlEventValueChanged);
    control->addTargetWithActionForControlEvents(&first, kOnEvent, CCControlEventValueChanged);
    // Subscription order puts gone's record at index 0. It is fetched before the release so that
    // its target can be examined afterwards.
    CCInvocation* record =
        static_cast<CCInvocation*>(control->dispatchListForControlEvent(CCControlEventValueChanged)->objectAtIndex(0));
    gone->release();

    EXPECT_EQ(record->getTarget(), nullptr);
    control->sendActionsForControlEvents(CCControlEventValueChanged);
    EXPECT_EQ(first.events.size(), 1u);
    // Only the record of first is left once the send is over.
    EXPECT_EQ(control->dispatchListForControlEvent(CCControlEventValueChanged)->count(), 1u);

    // a new object at the same address is not taken for the old subscriber
    EventRecorder* reborn = new EventRecorder();
    // Removal for an object that never subscribed must leave the list alone.
    control->removeTargetWithActionForControlEvents(reborn, NULL, CCControlEventValueChanged);
    EXPECT_EQ(control->dispatchListForControlEvent(CCControlEventValueChanged)->count(), 1u);
    reborn->release();
}

TEST_F(ControlBaseTest, ATargetDestroyedByAnEarlierCalleeOfTheSameSendIsSkipped) {
    EventRecorder* victim = new EventRecorder();
    control->addTargetWithActionForControlEvents(&first, kOnEvent, CCControlEventTouchDown);
    control->addTargetWithActionForControlEvents(victim, kOnEvent, CCControlEventTouchDown);
    // A flag outside the recorder, because victim is destroyed during the send and its own event
    // list can no longer be read.
    bool victimCalled = false;
    victim->then = [&victimCalled](CCObject*, CCControlEvent) { victimCalled = true; };
    // Drops victim's only reference while the running send still has its record ahead.
    first.then = [victim](CCObject*, CCControlEvent) { victim->release(); };

    control->sendActionsForControlEvents(CCControlEventTouchDown);
    EXPECT_FALSE(victimCalled);
    EXPECT_EQ(first.events.size(), 1u);
}

TEST_F(ControlBaseTest, AControlReleasedByItsOwnCalleeLivesUntilTheSendIsOver) {
    CCControl* owned = CCControl::create();
    owned->retain();
    // The retain has to come before this: popping the pool releases the reference from create, and
    // without ours the control would be destroyed here.
    CCPoolManager::sharedPoolManager()->pop();  // only our reference is left
    owned->addTargetWithActionForControlEvents(&first, kOnEvent, CCControlEventValueChanged);
    owned->addTargetWithActionForControlEvents(&second, kOnEvent, CCControlEventValueChanged);
    // Gives up the last reference in the middle of the walk, so the send itself must keep the
    // control alive to reach second.
    first.then = [owned](CCObject*, CCControlEvent) { owned->release(); };

    // owned must not be used after this line, as the control is gone once the send returns.
    owned->sendActionsForControlEvents(CCControlEventValueChanged);
    EXPECT_EQ(first.events.size(), 1u);
    EXPECT_EQ(second.events.size(), 1u);  // the rest of the walk still ran
}

TEST_F(ControlBaseTest, SubscriptionsMadeDuringASendCountFromTheNextOne) {
    control->addTargetWithActionForControlEvents(&first, kOnEvent, CCControlEventValueChanged);
    first.then = [this](CCObject*, CCControlEvent) {
        // Appends to the very list that is being walked.
        control->addTargetWithActionForControlEvents(&second, kOnEvent, CCControlEventValueChanged);
    };
    control->sendActionsForControlEvents(CCControlEventValueChanged);
    EXPECT_TRUE(second.events.empty());
    // Cleared so that the second send does not add yet another record for second.
    first.then = nullptr;
    control->sendActionsForControlEvents(CCControlEventValueChanged);
    EXPECT_EQ(second.events.size(), 1u);
}

TEST_F(ControlBaseTest, TouchInsideCountsEveryEdgeOfTheBoundingBox) {
    CCLayer* parent = CCLayer::create();
    parent->setPosition(ccp(10, 10));
    scene->addChild(parent);
    control->setContentSize(CCSizeMake(100, 50));
    control->setPosition(ccp(20, 30));  // a layer ignores its anchor: the box is (20, 30, 100, 50)
    parent->addChild(control);

    CCTouch touch;
    // Takes window coordinates with y pointing up and turns y over, because setTouchInfo expects
    // it measured from the top. The parent at (10, 10) moves the control's box to x from 30 to 130
    // and y from 40 to 90.
    auto inside = [&](float x, float y) {
        touch.setTouchInfo(0, x, static_cast<float>(kViewHeight) - y);
        return control->isTouchInside(&touch);
    };
    EXPECT_TRUE(inside(30, 40));   // bottom left corner in window space
    EXPECT_TRUE(inside(130, 90));  // top right corner
    EXPECT_FALSE(inside(130.5f, 60));
    EXPECT_FALSE(inside(60, 90.5f));
    touch.setTouchInfo(0, 130, static_cast<float>(kViewHeight) - 90);
    // Relative to the control's own corner: 130 - 30 = 100 and 90 - 40 = 50.
    CCPoint local = control->getTouchLocation(&touch);
    EXPECT_NEAR(local.x, 100, 1e-3);
    EXPECT_NEAR(local.y, 50, 1e-3);
}

TEST_F(ControlBaseTest, EnabledFlagDecidesTheStateWhateverTheHighlight) {
    EXPECT_EQ(control->getState(), CCControlStateNormal);
    EXPECT_EQ(control->getTouchPriority(), 1);
    EXPECT_FALSE(control->isTouchEnabled());
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), CCControlStateDisabled);
    control->setHighlighted(true);
    control->setSelected(true);
    EXPECT_EQ(control->getState(), CCControlStateDisabled);  // the flags do not change the state
    control->setEnabled(true);
    // Back to normal although the test never unset highlight or selection.
    EXPECT_EQ(control->getState(), CCControlStateNormal);
}

TEST_F(ControlBaseTest, VisibleParentsLookAtAncestorsOnly) {
    CCNode* outer = CCNode::create();
    CCNode* inner = CCNode::create();
    scene->addChild(outer);
    outer->addChild(inner);
    inner->addChild(control);
    control->setVisible(false);
    EXPECT_TRUE(control->hasVisibleParents());
    // outer is the grandparent while inner stays visible, so the check has to climb the whole
    // chain and not stop at the direct parent.
    outer->setVisible(false);
    EXPECT_FALSE(control->hasVisibleParents());
}

TEST_F(ControlBaseTest, SpriteFromAFrameIsPlacedOnTheTargetOrNothingHappens) {
    CCTexture2D* tex = solidTexture(8, 8, 0xFFFFFFFFu);
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        CCSpriteFrame::createWithTexture(tex, CCRectMake(0, 0, 4, 4)), "dot");
    CCNode* node = CCNode::create();
    CCSprite* sprite = CCControlUtils::addSpriteToTargetWithPosAndAnchor("dot", node, ccp(3, 4), ccp(0, 1));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getParent(), node);
    EXPECT_TRUE(sprite->getPosition().equals(ccp(3, 4)));
    EXPECT_TRUE(sprite->getAnchorPoint().equals(ccp(0, 1)));
    // An unknown frame name gives null and adds nothing, so the one child counted below is the
    // sprite from the first call.
    EXPECT_EQ(CCControlUtils::addSpriteToTargetWithPosAndAnchor("none", node, ccp(0, 0), ccp(0, 0)), nullptr);
    EXPECT_EQ(node->getChildrenCount(), 1u);
}

// colour conversions and rectangles ----------------------------------------------------------

TEST(ControlUtils, HsvOfPrimariesAndGreysAndBack) {
    HSV red = CCControlUtils::HSVfromRGB({1, 0, 0, 1});
    EXPECT_DOUBLE_EQ(red.h, 0);
    EXPECT_DOUBLE_EQ(red.s, 1);
    EXPECT_DOUBLE_EQ(red.v, 1);
    EXPECT_DOUBLE_EQ(CCControlUtils::HSVfromRGB({0, 0, 1, 1}).h, 240);
    EXPECT_DOUBLE_EQ(CCControlUtils::HSVfromRGB({0, 1, 0, 1}).h, 120);
    // Red is the largest channel, so the hue is 60 * (0 - 0.5) / 1 = -30, and adding 360 gives
    // 330.
    EXPECT_DOUBLE_EQ(CCControlUtils::HSVfromRGB({1, 0, 0.5, 1}).h, 330);  // negative hue wraps

    HSV black = CCControlUtils::HSVfromRGB({0, 0, 0, 1});
    // Black is marked by a hue of -1, while the other greys get NaN.
    EXPECT_EQ(black.h, -1);
    EXPECT_EQ(black.s, 0);
    for (double c : {0.0, 0.25, 0.5, 1.0}) {
        HSV grey = CCControlUtils::HSVfromRGB({c, c, c, 1});
        EXPECT_EQ(grey.s, 0);
        if (c > 0) {
            EXPECT_TRUE(std::isnan(grey.h)) << c;
        }
        // The way back must yield the same grey even from a hue of NaN or -1, so zero saturation
        // has to be dealt with before the hue enters a calculation.
        RGBA back = CCControlUtils::RGBfromHSV(grey);
        // Exact comparison works because 0, 0.25, 0.5 and 1 have exact binary forms and a grey is
        // passed through uncalculated.
        EXPECT_EQ(back.r, c);
        EXPECT_EQ(back.g, c);
        EXPECT_EQ(back.b, c);
        EXPECT_EQ(back.a, 1);
    }
}

TEST(ControlUtils, RgbOfHsvSectorsAndTheColourlessCases) {
    // without saturation the colour is the grey of its value, whatever stands for the hue: the
    // undefined hue of a grey (NaN) or of black (-1), or the hue a wheel's centre gives
    for (double hue : {std::numeric_limits<double>::quiet_NaN(), -1.0, 0.0, 30.0}) {
        for (double value : {0.0, 0.5, 1.0}) {
            RGBA grey = CCControlUtils::RGBfromHSV({hue, 0, value});
            EXPECT_EQ(grey.r, value) << hue;
            EXPECT_EQ(grey.g, value) << hue;
            EXPECT_EQ(grey.b, value) << hue;
        }
    }

    struct Case {
        double h;
        double r, g, b;
    };
    // The corners of the six sectors lie 60 degrees apart. 360 must give the same red as 0, and 30
    // lies halfway from red to yellow, hence green at 0.5.
    const Case cases[] = {{0, 1, 0, 0},   {60, 1, 1, 0},  {120, 0, 1, 0}, {180, 0, 1, 1},
                          {240, 0, 0, 1}, {300, 1, 0, 1}, {360, 1, 0, 0}, {30, 1, 0.5, 0}};
    for (const Case& c : cases) {
        RGBA rgb = CCControlUtils::RGBfromHSV({c.h, 1, 1});
        EXPECT_NEAR(rgb.r, c.r, 1e-9) << c.h;
        EXPECT_NEAR(rgb.g, c.g, 1e-9) << c.h;
        EXPECT_NEAR(rgb.b, c.b, 1e-9) << c.h;
    }
}

TEST(ControlUtils, RectUnionTakesEmptyRectanglesIntoAccount) {
    // Covers from the smaller origin to the larger far edge: x from 0 to 10 + 5 = 15, y from 0 to
    // 20 + 5 = 25.
    EXPECT_TRUE(
        CCControlUtils::CCRectUnion(CCRectMake(10, 20, 5, 5), CCRectMake(0, 0, 1, 1)).equals(CCRectMake(0, 0, 15, 25)));
    // The empty rectangle still counts as a point at the origin. If it were skipped, the result
    // would be (10, 20, 5, 5).
    EXPECT_TRUE(CCControlUtils::CCRectUnion(CCRectMake(10, 20, 5, 5), CCRectZero).equals(CCRectMake(0, 0, 15, 25)));
}
