// The action base: tags, description, targets after stop, copies; the follow action; the
// property tween.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/CCActionTween.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d_test;

namespace {

using BaseTest = ActionTest;

// An action that nobody has tagged reports -1, and the description prints that same number, so
// both checks rest on the default tag.
TEST_F(BaseTest, NewActionHasNoTagAndDescribesItselfWithIt) {
    CCAction* action = CCAction::create();
    EXPECT_EQ(action->getTag(), -1);
    EXPECT_STREQ(action->description(), "<CCAction | Tag = -1>");
}

// The action is started and stopped by hand, without a frame, so what is seen comes from
// startWithTarget and stop alone. Stopping clears the current target but leaves the original one
// readable afterwards.
TEST_F(BaseTest, StopClearsTheTargetAndKeepsTheOriginalTargetAndCopiesHaveNeither) {
    CCNode* node = addNode();
    CCAction* action = CCDelayTime::create(1.0f);
    action->setTag(12);
    action->startWithTarget(node);
    action->stop();
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(action->getOriginalTarget(), node);

    // copy() hands its caller a reference, which autorelease passes to the pool, so no release
    // follows. The tag set before is carried over. The original target is not, although the source
    // still has it at this point.
    CCAction* copy = static_cast<CCAction*>(action->copy()->autorelease());
    EXPECT_EQ(copy->getTag(), 12);
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_EQ(copy->getOriginalTarget(), nullptr);
}

// The window is 800 by 600, so its centre is (400, 300). The followed node is a child of the
// layer, so its position is given in the layer's space and stays (100, 50) while the layer moves.
class FollowTest : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        bindView(800, 600);
        layer = addNode();
        followed = CCNode::create();
        layer->addChild(followed);
        followed->setPosition(ccp(100, 50));
    }

    CCNode* layer = nullptr;
    CCNode* followed = nullptr;
};

TEST_F(FollowTest, WithoutABoundaryTheFollowedNodeIsCentred) {
    layer->runAction(CCFollow::create(followed));
    frame(0.1f);
    // Centre minus followed position: 400 - 100 = 300 across and 300 - 50 = 250 up.
    EXPECT_EQ(layer->getPositionX(), 300.0f);
    EXPECT_EQ(layer->getPositionY(), 250.0f);
}

TEST_F(FollowTest, BoundaryEqualToTheWindowNeverMovesTheTarget) {
    // With a boundary as large as the window both limits come to 0, so a clamped layer would land
    // on 0. Starting at -5 tells "not moved" apart from "clamped to 0".
    layer->setPosition(ccp(-5, -5));
    layer->runAction(CCFollow::create(followed, CCRectMake(0, 0, 800, 600)));
    frames(2, 0.1f);
    EXPECT_EQ(layer->getPositionX(), -5.0f);
}

TEST_F(FollowTest, BoundaryNarrowerThanTheWindowFixesTheTargetAtTheMeanOfItsLimits) {
    // limits x: left = -(0 + 400 - 800) = 400, right = 0, so both become 200
    layer->runAction(CCFollow::create(followed, CCRectMake(0, 0, 400, 2000)));
    frame(0.1f);
    EXPECT_EQ(layer->getPositionX(), 200.0f);
    // Plain centring would put the layer at 300 before this move and at 400 - 700 = -300 after it.
    // Staying at 200 both times shows that the narrow boundary decides.
    followed->setPosition(ccp(700, 50));
    frame(0.1f);
    EXPECT_EQ(layer->getPositionX(), 200.0f);
}

TEST_F(FollowTest, DoneOnceTheFollowedNodeLeavesTheScene) {
    layer->runAction(CCFollow::create(followed));
    frame(0.1f);
    EXPECT_EQ(layer->numberOfRunningActions(), 1u);
    // The action ran through the frame before, so it is this removal that ends it on the next one.
    followed->removeFromParent();
    frame(0.1f);
    EXPECT_EQ(layer->numberOfRunningActions(), 0u);
}

TEST_F(FollowTest, CopyFollowsTheSameNodeWithinTheSameLimits) {
    CCFollow* follow = CCFollow::create(followed, CCRectMake(0, 0, 400, 2000));
    follow->setTag(4);
    CCFollow* copy = static_cast<CCFollow*>(follow->copy());
    EXPECT_EQ(copy->getTag(), 4);
    EXPECT_EQ(copy->getFollowedNode(), followed);
    // Only the copy runs. It reaches 200, where an unbounded follow would give 300, so the limits
    // were copied along with the node.
    layer->runAction(copy);
    // Gives up the reference from copy(); the layer keeps the running action alive.
    copy->release();
    frame(0.1f);
    EXPECT_EQ(layer->getPositionX(), 200.0f);
}

// A target for tweens: records each value with its key.
class TweenTarget : public CCNode, public CCActionTweenDelegate {
public:
    void updateTweenAction(float value, const char* key) override {
        values.push_back(value);
        // Stored as a std::string, so the record does not depend on how long the tween's buffer
        // lives.
        keys.push_back(key);
    }
    std::vector<float> values;
    std::vector<std::string> keys;
};

class TweenTest : public ActionTest {
protected:
    TweenTarget* addTarget() {
        TweenTarget* target = new TweenTarget();
        target->autorelease();
        scene->addChild(target);
        return target;
    }
};

TEST_F(TweenTest, HandsFromThenHalfwayThenExactlyTo) {
    TweenTarget* target = addTarget();
    // A writable array, so the caller's text can be overwritten after the tween is made.
    char key[] = "sliderXPosition";
    target->runAction(CCActionTween::create(1.0f, key, 0.0f, 100.0f));
    std::strcpy(key, "changed");  // the key was copied

    // The first tick hands over time 0, so a one-second tween needs three half-second frames: 0,
    // 0.5 and 1 give 0, 50 and 100.
    frames(3, 0.5f);

    EXPECT_EQ(target->values, (std::vector<float>{0.0f, 50.0f, 100.0f}));
    EXPECT_EQ(target->keys.back(), "sliderXPosition");
}

TEST_F(TweenTest, CopyAndReverseKeepTheKeyAndRange) {
    TweenTarget* target = addTarget();
    CCActionTween* tween = CCActionTween::create(1.0f, "k", 10.0f, 30.0f);
    CCActionInterval* back = tween->reverse();
    back->retain();  // across the frames' pool drains
    CCActionTween* copy = static_cast<CCActionTween*>(tween->copy());
    target->runAction(copy);
    copy->release();
    frames(3, 0.5f);
    EXPECT_EQ(target->values, (std::vector<float>{10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(target->keys.front(), "k");

    // Drops the forward run's values, so the next comparison sees the reversed run alone, from 30
    // down to 10.
    target->values.clear();
    target->runAction(back);
    back->release();
    frames(3, 0.5f);
    EXPECT_EQ(target->values, (std::vector<float>{30.0f, 20.0f, 10.0f}));
}

// A plain CCNode does not implement CCActionTweenDelegate, so there is nobody to hand values to.
// The tween must still run out its time and be removed.
TEST_F(TweenTest, TargetThatIsNotADelegateIsLeftAlone) {
    CCNode* node = addNode();
    node->runAction(CCActionTween::create(0.5f, "k", 0.0f, 1.0f));
    frames(3, 0.5f);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

}  // namespace
