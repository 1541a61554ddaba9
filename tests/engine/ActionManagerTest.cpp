// The action manager: actions added and removed during a step, pausing, tags, finishing, and
// the retain it holds on targets.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionManager.h"
#include "actions/CCActionTransform.h"
#include "cocoa/CCSet.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d_test;

namespace {

// An instant action that runs a function of the test when it is stepped.
class Hook : public CCActionInstant {
public:
    // The function often captures locals of the test by reference, so the hook has to be stepped
    // before that test body returns.
    static Hook* create(std::function<void()> fn) {
        Hook* hook = new Hook();
        hook->m_fn = std::move(fn);
        hook->autorelease();
        return hook;
    }
    // The progress value is ignored. An instant action is finished after one step, so the function
    // runs once for each time the hook is run.
    void update(float) override { m_fn(); }

private:
    std::function<void()> m_fn;
};

// A node that counts its destruction.
class CountedNode : public CCNode {
public:
    // The counter is written from the destructor, so it must outlive the node.
    explicit CountedNode(int* deaths) : m_deaths(deaths) {}
    ~CountedNode() override { ++*m_deaths; }

private:
    int* m_deaths;
};

class ActionManagerTest : public ActionTest {
protected:
    // For pausing and resuming by target, which these tests do on the manager itself.
    CCActionManager* manager() { return director->getActionManager(); }
};

TEST_F(ActionManagerTest, ActionAddedDuringAStepToTheSameTargetIsStartedAndSteppedInThatPass) {
    CCNode* node = addNode();
    ActionLog late;
    // The hook appends to the very list the manager is walking for this node, so the walk has to
    // look at the current length and not at one taken beforehand.
    node->runAction(Hook::create([&] { node->runAction(RecordingAction::create(1.0f, &late)); }));

    frame(0.25f);

    EXPECT_EQ(late.starts, 1);
    // The first tick reports 0 whatever the frame's delta is. An empty list would mean the action
    // had waited for the next frame.
    EXPECT_EQ(late.updates, (std::vector<float>{0.0f}));  // its first tick, in the same frame
}

TEST_F(ActionManagerTest, TargetThatGetsItsFirstActionDuringAStepIsProcessedLaterInThatPass) {
    CCNode* first = addNode();
    CCNode* other = addNode();
    ActionLog late;
    // other has no actions when the pass begins, so its entry in the manager is created while the
    // manager is going through its targets.
    first->runAction(Hook::create([&] { other->runAction(RecordingAction::create(1.0f, &late)); }));

    frame(0.25f);

    EXPECT_EQ(late.updates, (std::vector<float>{0.0f}));
}

TEST_F(ActionManagerTest, RemovingAnEarlierActionDuringAStepDoesNotSkipTheNextOne) {
    CCNode* node = addNode();
    ActionLog earlier;
    ActionLog after;
    CCAction* victim = node->runAction(RecordingAction::create(5.0f, &earlier));
    // The victim is at index 0, the hook at 1 and the last action at 2. Removing the victim moves
    // the hook to 0 and the last action to 1, so a walk that went on to index 2 would miss it.
    node->runAction(Hook::create([&] { node->stopAction(victim); }));
    node->runAction(RecordingAction::create(5.0f, &after));

    frame(0.25f);

    // The victim comes before the hook, so it had its step for this frame before it was removed.
    EXPECT_EQ(earlier.updates.size(), 1u);
    EXPECT_EQ(after.updates.size(), 1u);
    EXPECT_EQ(earlier.stops, 0);  // removed early: no stop
    // The victim was removed and the hook has finished, which leaves the last action.
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
}

TEST_F(ActionManagerTest, ActionThatStopsAllActionsOfItsNodeFinishesItsStepSafely) {
    int deaths = 0;
    CountedNode* node = new CountedNode(&deaths);
    scene->addChild(node);
    // Gives up the reference from new, so the scene is the node's owner and the manager's retain
    // is what can keep it alive during the step.
    node->release();
    ActionLog other;
    // A second, unfinished action, so the cleanup has to drop more than the sequence that is being
    // stepped.
    node->runAction(RecordingAction::create(5.0f, &other));
    node->runAction(CCSequence::create(CCDelayTime::create(0.5f), CCRemoveSelf::create(true), NULL));

    frame(0.25f);
    frame(0.25f);
    frame(0.25f);  // the sequence removes the node with cleanup inside its own step

    EXPECT_EQ(deaths, 1);  // released by the manager after its processing
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    // One more frame makes the manager go through its targets again after the node's entry has
    // gone.
    frame(0.25f);
}

TEST_F(ActionManagerTest, FinishedActionIsStoppedOnceAndTheTargetsRetainGoesWithTheLastAction) {
    CCNode* node = addNode();
    frame(0.25f);  // the frame's pool lets go of the new node
    // The baseline is taken after the pool drain. Taken earlier, it would include a reference that
    // disappears on its own and spoil the later comparisons.
    unsigned int before = node->retainCount();
    ActionLog removed;
    node->runAction(RecordingAction::create(0.5f, &removed));
    EXPECT_EQ(node->retainCount(), before + 1);
    node->stopAllActions();
    EXPECT_EQ(node->retainCount(), before);
    // Taking an action off a node is not finishing it, so stop() is not called here.
    EXPECT_EQ(removed.stops, 0);

    ActionLog log;
    node->runAction(RecordingAction::create(0.5f, &log));
    // Three frames for half a second: the first tick counts as 0, then 0.25, then 0.5, where the
    // action is done, stopped and removed.
    frame(0.25f);
    frame(0.25f);
    frame(0.25f);
    EXPECT_EQ(log.stops, 1);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_EQ(node->retainCount(), before);
}

TEST_F(ActionManagerTest, PausingATargetPausesItsActionsAndResumingContinuesThem) {
    CCNode* node = addNode();
    ActionLog log;
    node->runAction(RecordingAction::create(1.0f, &log));
    frame(0.25f);
    frame(0.25f);

    node->pauseSchedulerAndActions();
    // Four frames make up the action's whole duration. If the pause did not hold, it would be
    // finished by now.
    frames(4, 0.25f);
    EXPECT_EQ(log.updates, (std::vector<float>{0.0f, 0.25f}));

    node->resumeSchedulerAndActions();
    frame(0.25f);
    // Progress goes on from 0.25 to 0.5, so the second spent paused is not caught up.
    EXPECT_EQ(log.updates.back(), 0.5f);
}

TEST_F(ActionManagerTest, ActionOnANodeOutsideTheSceneWaitsUntilItEnters) {
    CCNode* node = CCNode::create();
    ActionLog log;
    // The node is not running yet, so its action is registered with the manager in a paused state.
    node->runAction(RecordingAction::create(1.0f, &log));
    EXPECT_EQ(log.starts, 1);  // started at once
    frames(2, 0.25f);
    EXPECT_TRUE(log.updates.empty());

    // Entering the running scene resumes the node's actions, and the next frame delivers the first
    // tick at 0. The two frames before it have not used up any time.
    scene->addChild(node);
    frame(0.25f);
    EXPECT_EQ(log.updates, (std::vector<float>{0.0f}));

    // leaving the scene pauses without removing; a second action keeps the paused state
    node->removeFromParentAndCleanup(false);
    // Up to here the manager's retain for the unfinished action keeps the node alive.
    // stopAllActions() below drops that retain, so the test needs a reference of its own.
    node->retain();
    node->runAction(CCMoveBy::create(1.0f, ccp(10, 0)));
    frames(2, 0.25f);
    EXPECT_EQ(log.updates.size(), 1u);
    // Both actions are still registered: leaving the scene without cleanup paused them and removed
    // neither.
    EXPECT_EQ(node->numberOfRunningActions(), 2u);
    node->stopAllActions();
    node->release();
}

TEST_F(ActionManagerTest, TagsFindAndRemoveTheFirstActionOnly) {
    CCNode* node = addNode();
    CCAction* a = CCDelayTime::create(1.0f);
    CCAction* b = CCDelayTime::create(1.0f);
    a->setTag(5);
    b->setTag(5);
    node->runAction(a);
    node->runAction(b);

    EXPECT_EQ(node->getActionByTag(5), a);
    // Two actions carry tag 5, and the lookup takes them in the order they were added. The first
    // call removes a, and b becomes the one that is found.
    node->stopActionByTag(5);
    EXPECT_EQ(node->getActionByTag(5), b);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    // A tag that no action carries gives null.
    EXPECT_EQ(node->getActionByTag(6), nullptr);
}

TEST_F(ActionManagerTest, SameActionAddedTwiceIsSteppedTwiceAFrameAndRemovedOneEntryAtATime) {
    CCNode* node = addNode();
    ActionLog log;
    CCAction* action = RecordingAction::create(10.0f, &log);
    node->runAction(action);
    node->runAction(action);
    // Each runAction starts the action again, even though it is the same object.
    EXPECT_EQ(log.starts, 2);

    frame(0.25f);
    EXPECT_EQ(log.updates.size(), 2u);
    // Takes out one of the two entries. The other still refers to the action, which goes on
    // running.
    node->stopAction(action);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
}

TEST_F(ActionManagerTest, ResumingThePausedSetLeavesEarlierPausedTargetsPaused) {
    CCNode* running = addNode();
    CCNode* pausedBefore = addNode();
    ActionLog runningLog;
    ActionLog pausedLog;
    running->runAction(RecordingAction::create(10.0f, &runningLog));
    pausedBefore->runAction(RecordingAction::create(10.0f, &pausedLog));
    // Paused beforehand, so that pauseAllRunningActions() finds one target already paused and one
    // still running.
    manager()->pauseTarget(pausedBefore);

    CCSet* paused = manager()->pauseAllRunningActions();
    paused->retain();  // across the frame's pool drain
    // The set holds just the targets that this call paused itself. That is what lets
    // resumeTargets() restore the earlier state without waking pausedBefore.
    EXPECT_EQ(paused->count(), 1u);
    EXPECT_TRUE(paused->containsObject(running));
    frame(0.25f);
    EXPECT_TRUE(runningLog.updates.empty());

    manager()->resumeTargets(paused);
    paused->release();
    frame(0.25f);
    EXPECT_EQ(runningLog.updates.size(), 1u);
    EXPECT_TRUE(pausedLog.updates.empty());
}

TEST_F(ActionManagerTest, ActionsStepBeforeEveryOtherPerFrameUpdate) {
    // a node's own update sees the position its action set in the same frame
    class Watcher : public CCNode {
    public:
        void update(float) override { seen.push_back(getPositionX()); }
        std::vector<float> seen;
    };
    Watcher* watcher = new Watcher();
    watcher->autorelease();
    scene->addChild(watcher);
    // A low priority number runs early among the scheduled updates, and even so the manager's step
    // has to come before this one.
    watcher->scheduleUpdateWithPriority(-100);
    watcher->runAction(CCMoveBy::create(1.0f, ccp(100, 0)));

    frame(0.25f);
    frame(0.25f);

    // The move is at t = 0 in the first frame and at t = 0.25 in the second, so x is 0 and then
    // 0.25 x 100 = 25. With the update ahead of the actions, the second value would still be 0.
    EXPECT_EQ(watcher->seen, (std::vector<float>{0.0f, 25.0f}));
}

}  // namespace
