// The interval action's time base and the composition actions, driven by director frames.

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionTransform.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d_test;

namespace {

using Strings = std::vector<std::string>;

class CompositionTest : public ActionTest {
protected:
    // Each call gets a recorder of its own, but they all append to the fixture's list, so the
    // order across different calls can be read from it.
    CallRecorder* recorder() {
        CallRecorder* r = new CallRecorder(&calls);
        r->autorelease();
        return r;
    }
    // The cast turns the method into the engine's selector type, which no longer names
    // CallRecorder. The target passed beside it therefore has to be a CallRecorder, as it is here.
    CCCallFunc* call(void (CallRecorder::*fn)()) { return CCCallFunc::create(recorder(), (SEL_CallFunc)fn); }

    Strings calls;
    ActionLog log;
};

// The first frame starts the action at time 0 whatever its length, so a one-second action needs
// one frame more than 1 / 0.5 = 2.
TEST_F(CompositionTest, OneSecondActionSteppedByHalvesSeesZeroHalfOneAndIsDoneAfterTheThird) {
    CCNode* node = addNode();
    node->runAction(RecordingAction::create(1.0f, &log));

    frame(0.5f);
    frame(0.5f);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    frame(0.5f);

    EXPECT_EQ(log.updates, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(log.stops, 1);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

// A duration of 0 is stored as FLT_EPSILON, which keeps the division by the duration defined. The
// second frame overshoots that tiny length by far, and the time is capped at 1.
TEST_F(CompositionTest, ZeroDurationActionSeesZeroThenOne) {
    CCNode* node = addNode();
    RecordingAction* action = RecordingAction::create(0.0f, &log);
    EXPECT_EQ(action->getDuration(), FLT_EPSILON);
    node->runAction(action);

    frame(0.25f);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    frame(0.25f);

    EXPECT_EQ(log.updates, (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(CompositionTest, SequenceRunsItsPartsAndCallsOnceEachAtTheirTimes) {
    CCNode* node = addNode();
    ActionLog move;
    // The parts last 0, 1, 0, 1 and 0 seconds, 2 seconds together. Quarter-second steps add up
    // without rounding, so frames fall exactly on the 1 s and 2 s borders.
    node->runAction(CCSequence::create(call(&CallRecorder::a), RecordingAction::create(1.0f, &move),
                                       call(&CallRecorder::b), CCDelayTime::create(1.0f), call(&CallRecorder::c),
                                       NULL));

    frame(0.25f);  // t = 0: the first call, and the move starts
    EXPECT_EQ(calls, (Strings{"a"}));
    EXPECT_EQ(move.updates, (std::vector<float>{0.0f}));

    frames(3, 0.25f);  // 0.75 s
    EXPECT_EQ(calls, (Strings{"a"}));
    frame(0.25f);  // 1 s: the move ends and the second call runs, once
    EXPECT_EQ(calls, (Strings{"a", "b"}));
    EXPECT_EQ(move.updates.back(), 1.0f);
    EXPECT_EQ(move.stops, 1);

    frames(3, 0.25f);  // inside the delay
    EXPECT_EQ(calls, (Strings{"a", "b"}));
    frame(0.25f);  // 2 s
    EXPECT_EQ(calls, (Strings{"a", "b", "c"}));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    EXPECT_EQ(move.starts, 1);
    // The closing 1 appears once, so the finished move is not updated again while the delay runs.
    EXPECT_EQ(move.updates, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
}

TEST_F(CompositionTest, SequencePassedInOneFrameRunsEveryPartInOrder) {
    CCNode* node = addNode();
    ActionLog first;
    ActionLog second;
    node->runAction(CCSequence::create(RecordingAction::create(1.0f, &first), call(&CallRecorder::a),
                                       RecordingAction::create(1.0f, &second), call(&CallRecorder::b), NULL));

    // This frame only starts the sequence at time 0; the jump over both parts comes with the next
    // one.
    frame(0.25f);
    frame(5.0f);

    EXPECT_EQ(calls, (Strings{"a", "b"}));
    EXPECT_EQ(first.updates, (std::vector<float>{0.0f, 1.0f}));
    // The second part is started and completed within one frame, so it gets its end value without
    // a 0 before it. The first had its 0 in the frame before.
    EXPECT_EQ(second.updates, (std::vector<float>{1.0f}));
    EXPECT_EQ(first.stops, 1);
    EXPECT_EQ(second.stops, 1);
}

TEST_F(CompositionTest, SequenceAtItsSplitFinishesTheFirstPartAndStartsTheSecondAtZero) {
    CCNode* node = addNode();
    ActionLog first;
    ActionLog second;
    CCSequence* seq =
        CCSequence::createWithTwoActions(RecordingAction::create(1.0f, &first), RecordingAction::create(1.0f, &second));
    seq->startWithTarget(node);
    // Two parts of equal length put the split at 0.5, and a time exactly on it belongs to the
    // second part. The first has had no update yet, so it is given just its closing 1 and is
    // stopped.
    seq->update(0.5f);

    EXPECT_EQ(first.updates, (std::vector<float>{1.0f}));
    EXPECT_EQ(first.stops, 1);
    EXPECT_EQ(second.updates, (std::vector<float>{0.0f}));
}

TEST_F(CompositionTest, ListFactoriesPairALoneActionAndRejectEmptyLists) {
    CCSequence* one = CCSequence::create(CCDelayTime::create(2.0f), NULL);
    ASSERT_NE(one, nullptr);
    // A lone action is paired with something that adds no time, so the duration stays at 2.
    EXPECT_EQ(one->getDuration(), 2.0f);
    // A null first action ends the list at once, so there is nothing to build and the result is
    // null, as for an empty array.
    EXPECT_EQ(CCSequence::create(static_cast<CCFiniteTimeAction*>(NULL), NULL), nullptr);
    EXPECT_EQ(CCSequence::create(CCArray::create()), nullptr);
    EXPECT_EQ(CCSpawn::create(CCArray::create()), nullptr);

    CCArray* three =
        CCArray::create(CCDelayTime::create(1.0f), CCDelayTime::create(2.0f), CCDelayTime::create(3.0f), NULL);
    // A sequence adds up, 1 + 2 + 3 = 6, while a spawn takes the longest, 3. The same array feeds
    // both factories, so the first must leave its contents in place.
    EXPECT_EQ(CCSequence::create(three)->getDuration(), 6.0f);
    EXPECT_EQ(CCSpawn::create(three)->getDuration(), 3.0f);
}

// The wrapper hands on 1 - t, so the two-second sequence begins at its end and runs towards 0. Its
// split is at 0.5.
TEST_F(CompositionTest, SequenceInsideReverseTimeRunsItsSecondPartFirst) {
    CCNode* node = addNode();
    ActionLog first;
    ActionLog second;
    node->runAction(CCReverseTime::create(CCSequence::createWithTwoActions(RecordingAction::create(1.0f, &first),
                                                                           RecordingAction::create(1.0f, &second))));

    frame(0.5f);                                           // t = 0: the sequence at 1
    EXPECT_EQ(first.updates, (std::vector<float>{1.0f}));  // completed on the way
    EXPECT_EQ(second.updates.back(), 1.0f);
    // Cleared so that the value checked at the end can only come from the way back, not from the
    // completion on the first tick.
    first.updates.clear();
    frames(2, 0.5f);  // sequence time 0.5, then below the split
    // Now 1.5 of 2 seconds have passed: 1 - 0.75 = 0.25 in sequence time, which is halfway through
    // the first part.
    frame(0.5f);
    EXPECT_EQ(second.updates.back(), 0.0f);  // crossing back stops the second part at 0
    EXPECT_GE(second.stops, 1);
    EXPECT_EQ(first.updates.back(), 0.5f);
}

TEST_F(CompositionTest, SpawnLastsAsLongAsItsLongerPartAndTheShorterWaitsAtItsEnd) {
    CCNode* node = addNode();
    ActionLog shortPart;
    ActionLog longPart;
    CCSpawn* spawn = CCSpawn::createWithTwoActions(RecordingAction::create(1.0f, &shortPart),
                                                   RecordingAction::create(3.0f, &longPart));
    EXPECT_EQ(spawn->getDuration(), 3.0f);
    node->runAction(spawn);

    // The first tick counts as time 0, which leaves six half-second frames for the 3 seconds.
    frame(0.5f);
    frames(2, 0.5f);  // 1 s: the short part reaches its end
    EXPECT_EQ(shortPart.updates.back(), 1.0f);
    frames(4, 0.5f);  // 3 s
    EXPECT_EQ(longPart.updates.back(), 1.0f);
    // The short part has been over for 2 seconds here and must neither restart nor leave its end
    // value.
    EXPECT_EQ(shortPart.updates.back(), 1.0f);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(CompositionTest, RepeatOfAnIntervalActionRestartsItTwiceForThreeRuns) {
    CCNode* node = addNode();
    node->runAction(CCRepeat::create(RecordingAction::create(1.0f, &log), 3));

    frame(0.25f);
    // One starting frame plus eleven quarters make 2.75 s, just short of the three runs, so the
    // action must still be there.
    frames(11, 0.25f);  // 2.75 s
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    frame(0.25f);  // 3 s

    EXPECT_EQ(log.starts, 3);
    EXPECT_EQ(log.stops, 4);  // two restarts, the last repetition, and the repeat's own stop
    EXPECT_EQ(log.updates.back(), 1.0f);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

// One row of the table below. The name becomes the suffix of the test's name, so names must be
// unique and made of letters, digits or underscores.
struct RepeatCase {
    const char* name;
    unsigned int times;
    // Puts a one-second delay after the repeat, so the repeat ends while its parent goes on being
    // updated.
    bool inSequence;
};

class RepeatInstantTest : public CompositionTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatInstantTest, RunsTheInstantActionExactlyTheGivenNumberOfTimes) {
    const RepeatCase& c = GetParam();
    CCNode* node = addNode();
    // The repeated call takes no time, so the passing of time cannot separate one run from the
    // next; the count alone decides.
    CCFiniteTimeAction* repeat = CCRepeat::create(call(&CallRecorder::a), c.times);
    if (c.inSequence) {
        // During the delay, further updates must not run the repeated call again.
        repeat = CCSequence::create(repeat, CCDelayTime::create(1.0f), NULL);
    }
    node->runAction(repeat);

    // The first frame counts as 0, so this covers 2.75 s, well beyond the one second that the
    // longest case takes.
    frames(12, 0.25f);

    // For a count of 0 the list has to stay empty, and the action must still finish rather than
    // remain on the node.
    EXPECT_EQ(calls.size(), c.times);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Counts, RepeatInstantTest,
                         ::testing::Values(RepeatCase{"never", 0, false}, RepeatCase{"once", 1, false},
                                           RepeatCase{"threeTimes", 3, false},
                                           RepeatCase{"threeTimesInSequence", 3, true}),
                         [](const ::testing::TestParamInfo<RepeatCase>& info) { return info.param.name; });

TEST_F(CompositionTest, RepeatForeverCarriesTheTimeOverTheEndOfACycle) {
    CCNode* node = addNode();
    node->runAction(CCRepeatForever::create(RecordingAction::create(1.0f, &log)));

    frame(0.5f);  // first tick
    frame(0.5f);
    frame(0.375f);  // 0.875 s into the cycle
    log.updates.clear();
    frame(0.375f);  // 1.25 s: the cycle ends and 0.25 s of the next has passed

    // One frame yields three updates: the closing 1 of the old cycle, the opening 0 of the new
    // one, and the 0.25 s left over. Without that carry each cycle would drift by the part of the
    // frame that passed its end.
    ASSERT_EQ(log.updates.size(), 3u);
    EXPECT_EQ(log.updates[0], 1.0f);
    EXPECT_EQ(log.updates[1], 0.0f);
    EXPECT_FLOAT_EQ(log.updates[2], 0.25f);
    EXPECT_EQ(log.starts, 2);

    // Another 20 seconds, or 20 more cycles, and the action has still not finished.
    frames(40, 0.5f);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
}

// Each quarter-second frame reaches the inner action as 0.25 * 2 = 0.5 s. After the starting tick
// two more frames, half a second of real time, complete it.
TEST_F(CompositionTest, SpeedTwoFinishesAOneSecondActionInHalfASecond) {
    CCNode* node = addNode();
    CCSpeed* speed = CCSpeed::create(RecordingAction::create(1.0f, &log), 2.0f);
    node->runAction(speed);

    frame(0.25f);
    frame(0.25f);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    frame(0.25f);

    EXPECT_EQ(log.updates, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(CompositionTest, SpeedReverseKeepsTheFactorAroundTheInnerReverse) {
    CCSpeed* speed = CCSpeed::create(CCMoveBy::create(1.0f, ccp(10, 0)), 3.0f);
    CCSpeed* back = speed->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getSpeed(), 3.0f);
    // The reversed move sits directly inside the new speed action, and the factor is kept at 3,
    // not inverted.
    EXPECT_NE(dynamic_cast<CCMoveBy*>(back->getInnerAction()), nullptr);
}

TEST_F(CompositionTest, CopyOfASequenceRunsOnItsOwnAndKeepsTheTag) {
    CCNode* a = addNode();
    CCNode* b = addNode();
    // The copy is taken before the original runs, so it carries the tag but no target and no
    // progress.
    CCSequence* seq = CCSequence::create(CCMoveBy::create(1.0f, ccp(100, 0)), call(&CallRecorder::a), NULL);
    seq->setTag(7);
    CCSequence* copy = static_cast<CCSequence*>(seq->copy());  // ours until it runs
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_EQ(copy->getTarget(), nullptr);

    a->runAction(seq);
    frame(0.5f);
    frame(0.5f);
    // The copy starts when the original is halfway. Over the next two frames the original finishes
    // at 100 and makes its call, while the copy has its zero tick and then reaches 50. Hence a
    // single "a" in the list.
    b->runAction(copy);
    copy->release();
    frame(0.5f);
    frame(0.5f);

    EXPECT_EQ(a->getPositionX(), 100.0f);
    EXPECT_EQ(b->getPositionX(), 50.0f);
    EXPECT_EQ(calls, (Strings{"a"}));
}

// The inner move acts on the forced node while the wrapper belongs to the node that runs it. After
// stop the wrapper still reports that runner, unlike the plain action in ActionBaseTest.cpp, whose
// stop clears the target.
TEST_F(CompositionTest, TargetedActionMovesItsForcedTargetAndKeepsItsOwnTargetWhenStopped) {
    CCNode* runner = addNode();
    CCNode* forced = addNode();
    CCTargetedAction* targeted = CCTargetedAction::create(forced, CCMoveBy::create(1.0f, ccp(0, 40)));
    targeted->startWithTarget(runner);
    targeted->update(1.0f);
    targeted->stop();

    EXPECT_EQ(forced->getPositionY(), 40.0f);
    EXPECT_EQ(runner->getPositionY(), 0.0f);
    EXPECT_EQ(targeted->getTarget(), runner);
}

TEST_F(CompositionTest, ReversesFollowTheCompositionRules) {
    // Reversing swaps the order of the parts and reverses each: first the 2 s delay, then a move
    // by -10 lasting 1 s.
    CCSequence* seq = CCSequence::create(CCMoveBy::create(1.0f, ccp(10, 0)), CCDelayTime::create(2.0f), NULL);
    CCSequence* back = dynamic_cast<CCSequence*>(seq->reverse());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getDuration(), 3.0f);

    CCNode* node = addNode();
    node->runAction(back);
    // The starting tick at time 0. The two one-second frames after it use up the delay exactly,
    // and a third completes the move.
    frame(0.5f);
    frames(2, 1.0f);  // the delay comes first
    EXPECT_EQ(node->getPositionX(), 0.0f);
    frame(1.0f);
    EXPECT_EQ(node->getPositionX(), -10.0f);

    // a reverse-time action of an instant action reverses into an interval action that runs it
    CCActionInterval* forward = CCReverseTime::create(call(&CallRecorder::b))->reverse();
    ASSERT_NE(forward, nullptr);
    addNode()->runAction(forward);
    // More frames than the action needs, so a second call would show up in the list.
    frames(3, 0.5f);
    EXPECT_EQ(calls, (Strings{"b"}));
}

}  // namespace
