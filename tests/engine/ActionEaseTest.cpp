// Ease actions: each curve hands its inner action the remapped time at sample points, reverses
// mirror the curve on the reversed inner action, copies own their inner action, and the elastic
// eases never hand over a value that is not a number.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/CCActionAppearance.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionTransform.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d_test;

namespace {

using EaseFactory = std::function<CCActionEase*(CCActionInterval*)>;

// One curve with its sample points. The factory is a function object because the eases take
// different arguments, such as a rate, a period or none, and this gives the table one common
// shape.
struct CurveCase {
    std::string name;
    EaseFactory make;
    std::vector<std::pair<float, float>> samples;  // t handed to the ease, value the inner gets
};

// Lets the test framework print a case by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const CurveCase& c) { return os << c.name; }

class EaseCurveTest : public ActionTest, public testing::WithParamInterface<CurveCase> {};

TEST_P(EaseCurveTest, HandsTheInnerActionTheCurvesValues) {
    ActionLog log;
    // The inner action lasts 2 seconds, so the duration check shows that the ease takes over its
    // inner action's length and not some default.
    CCActionEase* ease = GetParam().make(RecordingAction::create(2.0f, &log));
    ASSERT_NE(ease, nullptr);
    EXPECT_FLOAT_EQ(ease->getDuration(), 2.0f);
    ease->startWithTarget(addNode());
    // The ease is fed normalised time directly, without frames. In-out at rate 3 turns 0.25 into
    // 0.5, cubes it to 0.125 and halves that to 0.0625; 0.75 mirrors it as 1 - 0.0625 = 0.9375.
    // Bounce-out gives 0.765625 at 0.5, so bounce-in gives 1 - 0.765625 = 0.234375 there, and
    // bounce-in-out at 0.25 gives half of that, 0.1171875.
    for (const auto& sample : GetParam().samples) {
        ease->update(sample.first);
        // back() on an empty vector is undefined, so an ease that hands nothing on has to end the
        // test here.
        ASSERT_FALSE(log.updates.empty());
        EXPECT_NEAR(log.updates.back(), sample.second, 1e-6) << "t = " << sample.first;
    }
}

// Exact values come from the curves' definitions; the trigonometric ones are chosen where the
// sine is +-0.5.
INSTANTIATE_TEST_SUITE_P(
    Curves, EaseCurveTest,
    testing::Values(
        CurveCase{
            "InRate1", [](CCActionInterval* a) { return CCEaseIn::create(a, 1.0f); }, {{0.3f, 0.3f}, {0.7f, 0.7f}}},
        CurveCase{"InRate2", [](CCActionInterval* a) { return CCEaseIn::create(a, 2.0f); }, {{0.5f, 0.25f}, {1, 1}}},
        CurveCase{"OutRate2", [](CCActionInterval* a) { return CCEaseOut::create(a, 2.0f); }, {{0.25f, 0.5f}, {1, 1}}},
        CurveCase{"InOutRate3",
                  [](CCActionInterval* a) { return CCEaseInOut::create(a, 3.0f); },
                  {{0, 0}, {0.25f, 0.0625f}, {0.5f, 0.5f}, {0.75f, 0.9375f}, {1, 1}}},
        CurveCase{"ExponentialInStopsShortOfOne",
                  [](CCActionInterval* a) { return CCEaseExponentialIn::create(a); },
                  {{0, 0}, {0.5f, 0.03125f - 0.001f}, {1, 0.999f}}},
        CurveCase{"ExponentialOut",
                  [](CCActionInterval* a) { return CCEaseExponentialOut::create(a); },
                  {{0, 0}, {0.5f, 0.96875f}, {1, 1}}},
        CurveCase{"ExponentialInOutKeepsItsEnds",
                  [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a); },
                  {{0, 0.00048828125f}, {0.5f, 0.5f}, {1, 0.99951171875f}}},
        CurveCase{"SineIn",
                  [](CCActionInterval* a) { return CCEaseSineIn::create(a); },
                  {{0, 0}, {0.5f, 1 - std::sqrt(0.5f)}, {1, 1}}},
        CurveCase{"SineOut",
                  [](CCActionInterval* a) { return CCEaseSineOut::create(a); },
                  {{0, 0}, {0.5f, std::sqrt(0.5f)}, {1, 1}}},
        CurveCase{"SineInOut",
                  [](CCActionInterval* a) { return CCEaseSineInOut::create(a); },
                  {{0, 0}, {0.25f, 0.5f * (1 - std::sqrt(0.5f))}, {0.5f, 0.5f}, {1, 1}}},
        CurveCase{"BounceOut",
                  [](CCActionInterval* a) { return CCEaseBounceOut::create(a); },
                  {{0.2f, 0.3025f}, {0.5f, 0.765625f}, {1, 1}}},
        CurveCase{"BounceIn",
                  [](CCActionInterval* a) { return CCEaseBounceIn::create(a); },
                  {{0, 0}, {0.5f, 0.234375f}, {1, 1}}},
        CurveCase{"BounceInOut",
                  [](CCActionInterval* a) { return CCEaseBounceInOut::create(a); },
                  {{0.25f, 0.1171875f}, {0.5f, 0.5f}, {0.75f, 0.8828125f}}},
        CurveCase{"BackInDipsBelowZero",
                  [](CCActionInterval* a) { return CCEaseBackIn::create(a); },
                  {{0, 0}, {0.5f, -0.0876975f}, {1, 1}}},
        CurveCase{"BackOutOvershoots",
                  [](CCActionInterval* a) { return CCEaseBackOut::create(a); },
                  {{0, 0}, {0.5f, 1.0876975f}, {1, 1}}},
        CurveCase{"BackInOut",
                  [](CCActionInterval* a) { return CCEaseBackInOut::create(a); },
                  {{0.25f, -0.0996818f}, {0.5f, 0.5f}, {0.75f, 1.0996818f}}},
        CurveCase{"ElasticInDefaultPeriod",
                  [](CCActionInterval* a) { return CCEaseElasticIn::create(a); },
                  {{0, 0}, {0.5f, -0.015625f}, {1, 1}}},
        CurveCase{"ElasticOutDefaultPeriod",
                  [](CCActionInterval* a) { return CCEaseElasticOut::create(a); },
                  {{0, 0}, {0.5f, 1.015625f}, {1, 1}}},
        CurveCase{"ElasticOutWithPeriod",
                  [](CCActionInterval* a) { return CCEaseElasticOut::create(a, 0.6f); },
                  {{0.5f, 0.984375f}}},
        CurveCase{"ElasticInOutDefaultPeriod",
                  [](CCActionInterval* a) { return CCEaseElasticInOut::create(a); },
                  {{0, 0}, {0.25f, -0.0078125f}, {0.75f, 1.0078125f}, {1, 1}}},
        CurveCase{"ElasticInOutPeriodZeroSwingsWithPointFourFive",
                  [](CCActionInterval* a) { return CCEaseElasticInOut::create(a, 0.0f); },
                  {{0.75f, 1 - 0.5f * std::sin(0.872665f) / 32}}},
        CurveCase{"ElasticInPeriodZeroSwingsWithTheDefault",
                  [](CCActionInterval* a) { return CCEaseElasticIn::create(a, 0.0f); },
                  {{0.5f, -0.015625f}}},
        CurveCase{"ElasticOutPeriodZeroSwingsWithTheDefault",
                  [](CCActionInterval* a) { return CCEaseElasticOut::create(a, 0.0f); },
                  {{0.5f, 1.015625f}}},
        CurveCase{"PlainElasticHandsTimeThrough",
                  [](CCActionInterval* a) { return CCEaseElastic::create(a); },
                  {{0.4f, 0.4f}}},
        CurveCase{
            "PlainBounceHandsTimeThrough", [](CCActionInterval* a) { return CCEaseBounce::create(a); }, {{0.4f, 0.4f}}},
        CurveCase{"RateActionHandsTimeThrough",
                  [](CCActionInterval* a) { return CCEaseRateAction::create(a, 5.0f); },
                  {{0.4f, 0.4f}}}),
    [](const testing::TestParamInfo<CurveCase>& info) { return info.param.name; });

struct MirrorCase {
    std::string name;
    EaseFactory make;
    // A pointer, because type_info objects cannot be copied. They live until the program ends, so
    // the address stays valid in the table.
    const std::type_info* reverseClass;
};

std::ostream& operator<<(std::ostream& os, const MirrorCase& c) { return os << c.name; }

// Turns a curve into a position: an eased move of 100 points puts the node at 100 times the
// curve's value. Each helper call makes a node and an ease of its own, so samples do not affect
// one another.
class EaseMirrorTest : public ActionTest, public testing::WithParamInterface<MirrorCase> {
protected:
    // Where a node moved 100 points right by the eased move stands at t, and where the reversed
    // ease (run from the end) puts it.
    float forwardAt(float t) {
        CCNode* node = addNode();
        CCActionInterval* ease = GetParam().make(CCMoveBy::create(1, ccp(100, 0)));
        ease->startWithTarget(node);
        ease->update(t);
        return node->getPositionX();
    }
    // The reversed ease goes back through the pointer so that the caller can test it for null and
    // look at its class, next to the position it produced.
    float reversedAt(float t, CCActionInterval** reversed) {
        CCNode* node = addNode();
        // The reversed move goes by -100, so it has to begin where the forward move ends.
        node->setPosition(ccp(100, 0));
        *reversed = GetParam().make(CCMoveBy::create(1, ccp(100, 0)))->reverse();
        if (*reversed == nullptr) {
            // Nothing ran, so there is no position to report. The caller checks the pointer before
            // it uses this value.
            return NAN;
        }
        (*reversed)->startWithTarget(node);
        (*reversed)->update(t);
        return node->getPositionX();
    }
};

// Running the reverse to t must put the node where the forward ease stands at 1 - t.
TEST_P(EaseMirrorTest, TheReverseRetracesTheCurveBackwards) {
    for (float t : {0.1f, 0.25f, 0.5f, 0.8f}) {
        CCActionInterval* reversed = nullptr;
        // For exponential-in at 0.5 the reverse is exponential-out, which leaves the node at 100 -
        // 96.875 = 3.125. The forward ease stands at 100 * 0.03025 = 3.025. That gap of 0.1 is why
        // the tolerance is 0.11.
        float back = reversedAt(t, &reversed);
        // Has to come before the typeid below, which throws when it is given a dereferenced null
        // pointer.
        ASSERT_NE(reversed, nullptr);
        // typeid looks at the object's real class, so a base or derived class of the expected one
        // does not pass.
        EXPECT_EQ(typeid(*reversed), *GetParam().reverseClass);
        // the exponential pair is 0.1 % apart by definition: 0.1 point of 100
        EXPECT_NEAR(back, forwardAt(1 - t), 0.11f) << "t = " << t;
    }
}

// In and out forms swap classes, while the in-out forms map onto themselves because their curves
// are symmetric about the midpoint. The rate-based CCEaseIn and CCEaseOut keep their class and
// invert the rate instead, which the next test checks.
INSTANTIATE_TEST_SUITE_P(
    Curves, EaseMirrorTest,
    testing::Values(
        MirrorCase{"InOut", [](CCActionInterval* a) { return CCEaseInOut::create(a, 3.0f); }, &typeid(CCEaseInOut)},
        MirrorCase{"ExponentialIn", [](CCActionInterval* a) { return CCEaseExponentialIn::create(a); },
                   &typeid(CCEaseExponentialOut)},
        MirrorCase{"ExponentialInOut", [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a); },
                   &typeid(CCEaseExponentialInOut)},
        MirrorCase{"SineIn", [](CCActionInterval* a) { return CCEaseSineIn::create(a); }, &typeid(CCEaseSineOut)},
        MirrorCase{"SineOut", [](CCActionInterval* a) { return CCEaseSineOut::create(a); }, &typeid(CCEaseSineIn)},
        MirrorCase{"BounceIn", [](CCActionInterval* a) { return CCEaseBounceIn::create(a); }, &typeid(CCEaseBounceOut)},
        MirrorCase{"BounceInOut", [](CCActionInterval* a) { return CCEaseBounceInOut::create(a); },
                   &typeid(CCEaseBounceInOut)},
        MirrorCase{"BackIn", [](CCActionInterval* a) { return CCEaseBackIn::create(a); }, &typeid(CCEaseBackOut)},
        MirrorCase{"BackOut", [](CCActionInterval* a) { return CCEaseBackOut::create(a); }, &typeid(CCEaseBackIn)},
        MirrorCase{"ElasticIn", [](CCActionInterval* a) { return CCEaseElasticIn::create(a, 0.4f); },
                   &typeid(CCEaseElasticOut)},
        MirrorCase{"ElasticOut", [](CCActionInterval* a) { return CCEaseElasticOut::create(a); },
                   &typeid(CCEaseElasticIn)},
        MirrorCase{"ElasticInOut", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a); },
                   &typeid(CCEaseElasticInOut)}),
    [](const testing::TestParamInfo<MirrorCase>& info) { return info.param.name; });

TEST_F(ActionTest, ReversedRateEasesInvertTheirRateAndKeepTheirClass) {
    CCEaseIn* in = static_cast<CCEaseIn*>(CCEaseIn::create(CCMoveBy::create(1, ccp(10, 0)), 4.0f)->reverse());
    CCEaseOut* out = static_cast<CCEaseOut*>(CCEaseOut::create(CCMoveBy::create(1, ccp(10, 0)), 4.0f)->reverse());
    CCEaseInOut* inOut =
        static_cast<CCEaseInOut*>(CCEaseInOut::create(CCMoveBy::create(1, ccp(10, 0)), 4.0f)->reverse());
    // static_cast checks nothing at run time, so the class is confirmed here before the rates are
    // read through these pointers.
    ASSERT_EQ(typeid(*in), typeid(CCEaseIn));
    ASSERT_EQ(typeid(*out), typeid(CCEaseOut));
    ASSERT_EQ(typeid(*inOut), typeid(CCEaseInOut));
    // In and out invert their rate, 1 / 4 = 0.25. In-out keeps 4.
    EXPECT_FLOAT_EQ(in->getRate(), 0.25f);
    EXPECT_FLOAT_EQ(out->getRate(), 0.25f);
    EXPECT_FLOAT_EQ(inOut->getRate(), 4.0f);
}

TEST_F(ActionTest, ReversingAnElasticEaseGivesAnElasticEaseOfTheSamePeriod) {
    CCActionInterval* reversed = CCEaseElastic::create(CCMoveBy::create(1, ccp(10, 0)), 0.7f)->reverse();
    ASSERT_NE(reversed, nullptr);
    ASSERT_EQ(typeid(*reversed), typeid(CCEaseElastic));
    EXPECT_FLOAT_EQ(static_cast<CCEaseElastic*>(reversed)->getPeriod(), 0.7f);
    // The inner action is the reversed move itself, with no further wrapper around it.
    EXPECT_EQ(typeid(*static_cast<CCEaseElastic*>(reversed)->getInnerAction()), typeid(CCMoveBy));
}

TEST_F(ActionTest, AnEaseOfAnActionWithoutReverseHasNoReverse) {
    // a fade to an opacity knows no way back
    EXPECT_EQ(CCEaseSineIn::create(CCFadeTo::create(1, 100))->reverse(), nullptr);
    // A null inner action gives no ease at all, so callers of these factories and of reverse()
    // have to expect null.
    EXPECT_EQ(CCEaseSineIn::create(nullptr), nullptr);
}

// A period of 0 stands for "not chosen yet". The ease replaces it with 0.45 while it runs and
// keeps the new value, so copies and reverses made later differ from earlier ones.
TEST_F(ActionTest, ElasticInOutKeepsThePeriodItSwungWithInLaterCopies) {
    CCNode* node = addNode();
    CCEaseElasticInOut* ease = CCEaseElasticInOut::create(CCMoveBy::create(1, ccp(100, 0)), 0.0f);
    CCEaseElasticInOut* before = static_cast<CCEaseElasticInOut*>(ease->copy()->autorelease());
    ease->startWithTarget(node);
    // At the very start the end value is handed straight on, so the period is not needed and stays
    // 0.
    ease->update(0);
    EXPECT_FLOAT_EQ(ease->getPeriod(), 0.0f);
    // The first time strictly between the ends uses the period, so 0 is replaced here. The
    // position check below makes sure that no division by 0 reached the node.
    ease->update(0.3f);
    EXPECT_FLOAT_EQ(ease->getPeriod(), 0.45000002f);
    EXPECT_TRUE(std::isfinite(node->getPositionX()));

    CCEaseElasticInOut* after = static_cast<CCEaseElasticInOut*>(ease->copy()->autorelease());
    // The early copy has its own period, which the original's later change does not touch.
    EXPECT_FLOAT_EQ(before->getPeriod(), 0.0f);
    EXPECT_FLOAT_EQ(after->getPeriod(), 0.45000002f);
    EXPECT_FLOAT_EQ(static_cast<CCEaseElastic*>(ease->reverse())->getPeriod(), 0.45000002f);
}

TEST_F(ActionTest, ACopyOwnsACopyOfTheInnerActionWithTheSameRate) {
    ActionLog log;
    CCEaseIn* ease = CCEaseIn::create(CCMoveBy::create(1, ccp(100, 0)), 2.0f);
    CCEaseIn* copy = static_cast<CCEaseIn*>(ease->copy()->autorelease());
    ASSERT_EQ(typeid(*copy), typeid(CCEaseIn));
    EXPECT_FLOAT_EQ(copy->getRate(), 2.0f);
    EXPECT_FLOAT_EQ(copy->getDuration(), 1.0f);
    // If both eases shared one inner action, starting the copy would retarget the move that the
    // original is running.
    ASSERT_NE(copy->getInnerAction(), ease->getInnerAction());

    CCNode* a = addNode();
    CCNode* b = addNode();
    ease->startWithTarget(a);
    copy->startWithTarget(b);
    // Just the copy is advanced: 0.5 squared is 0.25, so its node stands at 25, while the
    // original's node stays at 0 with its inner action still bound to it.
    copy->update(0.5f);
    EXPECT_FLOAT_EQ(b->getPositionX(), 25.0f);
    EXPECT_FLOAT_EQ(a->getPositionX(), 0.0f);
    EXPECT_EQ(ease->getInnerAction()->getTarget(), a);
}

TEST_F(ActionTest, AnEaseStartsAndStopsItsInnerActionOnItsTarget) {
    ActionLog log;
    CCNode* node = addNode();
    CCActionEase* ease = CCEaseSineOut::create(RecordingAction::create(1, &log));
    // Once finished, the action is dropped by the node, but its inner action is still inspected
    // afterwards. The test therefore holds a reference of its own until the last line.
    ease->retain();
    node->runAction(ease);
    frame(0.25);
    EXPECT_EQ(log.starts, 1);
    EXPECT_EQ(ease->getInnerAction()->getTarget(), node);
    // The frame before was the zero tick, so these four quarters complete the second. Finishing
    // stops the ease, which stops its inner action and clears that one's target.
    frames(4, 0.25);
    EXPECT_EQ(log.stops, 1);
    EXPECT_EQ(ease->getInnerAction()->getTarget(), nullptr);
    ease->release();
}

TEST_F(ActionTest, AnEasedMoveRunsOverTheInnerDurationOnTheCurve) {
    CCNode* node = addNode();
    node->runAction(CCEaseInOut::create(CCMoveBy::create(1, ccp(100, 0)), 3.0f));
    frame(0.125);  // first tick: t = 0
    // A quarter of a second in, the in-out curve at rate 3 gives 0.0625, so the node is at 6.25.
    // Two more frames bring it to the midpoint, 50, and the last four to 100. Steps of an eighth
    // add up exactly, so the action also ends on that last frame.
    frames(2, 0.125);
    EXPECT_NEAR(node->getPositionX(), 6.25f, 1e-4);
    frames(2, 0.125);
    EXPECT_NEAR(node->getPositionX(), 50.0f, 1e-4);
    frames(4, 0.125);
    EXPECT_NEAR(node->getPositionX(), 100.0f, 1e-4);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

}  // namespace
