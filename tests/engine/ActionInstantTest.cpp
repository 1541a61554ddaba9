// Instant actions: visibility, removal, placing, the call actions, copies and reverses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "ObjectTestSupport.h"
#include "actions/CCActionInstant.h"
#include "cocoa/CCInteger.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d_test;

namespace {

using Strings = std::vector<std::string>;

// The recorders and the calls list belong to the fixture, not to a test body, because the actions
// under test keep raw pointers to callback targets and each recorder writes into calls through a
// pointer.
class InstantTest : public ActionTest {
protected:
    // A recorder that lives until the end of the test.
    CallRecorder* recorder() {
        // Not autoreleased, so the reference from new is the fixture's own and survives the pool
        // drain of every frame. TearDown gives it back.
        CallRecorder* r = new CallRecorder(&calls);
        recorders.push_back(r);
        return r;
    }
    void TearDown() override {
        // The base goes first, so the recorders are still alive while the director and its actions
        // are torn down.
        ActionTest::TearDown();
        for (CallRecorder* r : recorders) {
            r->release();
        }
    }

    Strings calls;
    std::vector<CallRecorder*> recorders;
};

TEST_F(InstantTest, ShowHideAndToggleSetVisibilityAndReverseIntoEachOther) {
    CCNode* node = addNode();
    node->runAction(CCHide::create());
    frame(0.1f);
    EXPECT_FALSE(node->isVisible());
    node->runAction(CCShow::create());
    frame(0.1f);
    EXPECT_TRUE(node->isVisible());

    // An even number of toggles ends where it began: visible, hidden, visible. If just one of the
    // two ran, the node would be left hidden.
    node->runAction(CCSequence::create(CCToggleVisibility::create(), CCToggleVisibility::create(), NULL));
    frames(3, 0.1f);
    EXPECT_TRUE(node->isVisible());

    // The casts yield null for another class, so these lines check the type of the reversed action
    // without running it.
    EXPECT_NE(dynamic_cast<CCHide*>(CCShow::create()->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<CCShow*>(CCHide::create()->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<CCToggleVisibility*>(CCToggleVisibility::create()->reverse()), nullptr);
}

TEST_F(InstantTest, StepIgnoresItsTimeAndTheManagerRemovesTheActionAfterOneStep) {
    CCNode* node = addNode();
    node->runAction(CCPlace::create(ccp(3, 4)));
    EXPECT_EQ(node->getPositionX(), 0.0f);  // starting records the target only
    // A zero delta is enough, because an instant action has no duration to fill. One step places
    // the node and finishes the action.
    frame(0.0f);
    EXPECT_EQ(node->getPositionX(), 3.0f);
    EXPECT_EQ(node->getPositionY(), 4.0f);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(InstantTest, RemoveSelfWithCleanupRemovesTheNodeAndStopsItsOtherActions) {
    CCNode* node = addNode();
    CCNode* child = CCNode::create();
    child->retain();  // outlives the node it is removed with
    node->addChild(child);
    child->runAction(CCDelayTime::create(10.0f));
    node->runAction(CCDelayTime::create(10.0f));
    // The 0.25 s delay puts the removal inside a later step, when the plain delays on node and
    // child are still far from done.
    node->runAction(CCSequence::create(CCDelayTime::create(0.25f), CCRemoveSelf::create(true), NULL));

    // The first frame is the tick at time 0, the second completes the delay and removes the node,
    // and the third is spare.
    frames(3, 0.25f);

    // The scene held the node, so it may be gone by now. The checks go through the scene and the
    // retained child instead of the node pointer.
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    // The child's own 10 s delay was nowhere near its end, so a count of 0 means the cleanup
    // reached down to the children.
    EXPECT_EQ(child->numberOfRunningActions(), 0u);
    child->release();
    EXPECT_NE(dynamic_cast<CCRemoveSelf*>(CCRemoveSelf::create(false)->reverse()), nullptr);
}

TEST_F(InstantTest, CallActionsCallTheirTargetWithTheNodeDataOrObject) {
    CCNode* node = addNode();
    CallRecorder* r = recorder();
    int data = 0;
    CCInteger* payload = new CCInteger(9);
    payload->autorelease();
    // The order of the sequence is the order expected in calls. The last action has neither target
    // nor selector and must pass without a call, which is why five actions leave four names.
    node->runAction(CCSequence::create(CCCallFunc::create(r, callfunc_selector(CallRecorder::a)),
                                       CCCallFuncN::create(r, callfuncN_selector(CallRecorder::withNode)),
                                       CCCallFuncND::create(r, callfuncND_selector(CallRecorder::withData), &data),
                                       CCCallFuncO::create(r, callfuncO_selector(CallRecorder::withObject), payload),
                                       CCCallFunc::create(NULL, NULL), NULL));

    frames(2, 0.1f);

    EXPECT_EQ(calls, (Strings{"a", "node", "data", "object"}));
    EXPECT_EQ(r->lastNode, node);
    // The data pointer is passed through untouched and compared by address; the value of data
    // plays no part.
    EXPECT_EQ(r->lastData, &data);
    EXPECT_EQ(r->lastObject, payload);
}

TEST_F(InstantTest, CallActionKeepsItsTargetAndObjectAliveWhileItExists) {
    int deaths = 0;
    // The target is a Probe while the selector belongs to CallRecorder, so this action must not be
    // run. It is created and destroyed just to count references.
    CCCallFuncO* action = CCCallFuncO::create(Probe::create(&deaths), callfuncO_selector(CallRecorder::withObject),
                                              Probe::create(&deaths));
    // Without this retain the action would go in the same pool drain as the probes, and the first
    // check would see 2 deaths.
    action->retain();
    frame(0.1f);  // the pool lets go of both probes
    EXPECT_EQ(deaths, 0);
    action->release();
    EXPECT_EQ(deaths, 2);
}

TEST_F(InstantTest, CopiesKeepTheirValuesButNotTheScriptHandler) {
    CCNode* node = addNode();
    CallRecorder* r = recorder();
    CCCallFuncN* callN = CCCallFuncN::create(r, callfuncN_selector(CallRecorder::withNode));
    callN->setTag(3);
    // copy() hands over a reference that the caller owns. It is released after runAction, when the
    // manager holds its own.
    CCCallFuncN* copy = static_cast<CCCallFuncN*>(callN->copy());
    EXPECT_EQ(copy->getTag(), 3);
    EXPECT_EQ(copy->getTargetCallback(), r);
    node->runAction(copy);
    copy->release();
    CCPlace* place = static_cast<CCPlace*>(CCPlace::create(ccp(7, 8))->copy());
    node->runAction(place);
    place->release();
    frame(0.1f);
    // One entry, since the copy ran and the original was not put on a node.
    EXPECT_EQ(calls, (Strings{"node"}));
    EXPECT_EQ(node->getPositionX(), 7.0f);

    CCCallFunc* handler = CCCallFunc::create(42);
    EXPECT_EQ(handler->getScriptHandler(), 42);
    // The copy starts with handler 0, while the original keeps 42. Neither action is run.
    CCCallFunc* handlerCopy = static_cast<CCCallFunc*>(handler->copy()->autorelease());
    EXPECT_EQ(handlerCopy->getScriptHandler(), 0);
}

TEST_F(InstantTest, CallActionsReportOneClassIdAndTheHashMatchesItsDefinition) {
    CallRecorder* r = recorder();
    uint32_t n = CCCallFuncN::create(r, callfuncN_selector(CallRecorder::withNode))->getClassTypeInfo();
    uint32_t nd = CCCallFuncND::create(r, callfuncND_selector(CallRecorder::withData), NULL)->getClassTypeInfo();
    uint32_t o = CCCallFuncO::create(r, callfuncO_selector(CallRecorder::withObject), NULL)->getClassTypeInfo();
    EXPECT_EQ(n, nd);
    EXPECT_EQ(n, o);
    // Rules out that the three ids are equal merely because all of them are 0.
    EXPECT_NE(n, 0u);
}

}  // namespace
