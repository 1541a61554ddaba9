// The node tree: defaults, visit order, life-cycle order, the refusals of addChild and the
// safety of life-cycle walks whose callbacks change the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "EngineTestSupport.h"
#include "actions/CCAction.h"
#include "actions/CCActionManager.h"
#include "base_nodes/CCNode.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using pel2d_test::CallLog;
using pel2d_test::DirectorTest;

namespace {

// A node that logs its draws and life-cycle calls, with hooks into them.
class LogNode : public CCNode {
public:
    // The log is not owned and is written to by the callbacks, so it has to outlive the node's
    // last call.
    LogNode(CallLog* log, const std::string& name) : m_log(log), m_name(name) {}
    static LogNode* create(CallLog* log, const std::string& name) {
        LogNode* n = new LogNode(log, name);
        n->autorelease();
        return n;
    }

    void draw() override { m_log->add(m_name + ".draw"); }
    void onEnter() override {
        m_log->add(m_name + ".onEnter");
        // Runs before the base call, so the node's own children have not entered yet and the
        // parent's walk still stands at this node.
        if (onEnterHook) onEnterHook();
        CCNode::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        m_log->add(m_name + ".onEnterDone");
        CCNode::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        m_log->add(m_name + ".onExitStart");
        CCNode::onExitTransitionDidStart();
    }
    void onExit() override {
        m_log->add(m_name + ".onExit");
        // Also ahead of the base call: a hook can change the tree while the parent is in the
        // middle of its exit walk.
        if (onExitHook) onExitHook();
        CCNode::onExit();
    }
    void cleanup() override {
        m_log->add(m_name + ".cleanup");
        if (cleanupHook) cleanupHook();
        CCNode::cleanup();
    }
    void setParent(CCNode* parent) override {
        // Logged so that the tests can see where linking and unlinking fall among the life-cycle
        // calls.
        m_log->add(m_name + (parent != nullptr ? ".setParent" : ".setParent(null)"));
        CCNode::setParent(parent);
    }
    void tick(float) { m_log->add(m_name + ".tick"); }

    std::function<void()> onEnterHook, onExitHook, cleanupHook;

private:
    CallLog* m_log;
    std::string m_name;
};

// An action that never ends and counts its steps.
class CountingAction : public CCAction {
public:
    // As it is never done, only a removal such as cleanup can end it.
    bool isDone() override { return false; }
    void step(float) override { ++steps; }
    int steps = 0;
};

class NodeTest : public DirectorTest {
protected:
    // A running root node (entered as a scene would be).
    LogNode* runningRoot(const std::string& name = "root") {
        LogNode* root = LogNode::create(&log, name);
        // Entering by hand makes the root running without a scene or a director loop. The log is
        // cleared afterwards, so a test sees only the calls it causes itself.
        root->onEnter();
        log.clear();
        return root;
    }
    CallLog log;
};

}  // namespace

TEST_F(NodeTest, ANewNodeHasTheDefaultsAndHoldsTheDirectorsServices) {
    // Counted before the node exists, because the node takes a reference of its own to the
    // scheduler, which must raise the count by exactly one.
    unsigned int schedulerRefs = director->getScheduler()->retainCount();
    CCNode* node = CCNode::create();
    EXPECT_EQ(node->getTag(), kCCNodeTagInvalid);
    EXPECT_FLOAT_EQ(node->getScale(), 1.0f);
    EXPECT_TRUE(node->isVisible());
    EXPECT_FALSE(node->isRunning());
    // The list is made only when a first child arrives, so code that walks the children has to
    // expect null.
    EXPECT_EQ(node->getChildren(), nullptr);
    EXPECT_EQ(node->getChildrenCount(), 0u);
    EXPECT_EQ(node->getScheduler(), director->getScheduler());
    EXPECT_EQ(node->getActionManager(), director->getActionManager());
    EXPECT_EQ(director->getScheduler()->retainCount(), schedulerRefs + 1);
    EXPECT_STREQ(node->description(), "<CCNode | Tag = -1>");
}

TEST_F(NodeTest, ChildrenAreVisitedByZThenArrivalAroundTheParentsDraw) {
    LogNode* parent = LogNode::create(&log, "p");
    parent->addChild(LogNode::create(&log, "z2"), 2);
    parent->addChild(LogNode::create(&log, "m1a"), -1);
    parent->addChild(LogNode::create(&log, "z0"), 0);
    parent->addChild(LogNode::create(&log, "m1b"), -1);
    // Drops the setParent entries left by addChild, so that only draws are compared.
    log.clear();
    parent->visit();
    // Children with a negative z come before the parent's own draw, the rest after it. m1a and m1b
    // share -1, so their arrival decides, although z0 was added between them.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"m1a.draw", "m1b.draw", "p.draw", "z0.draw", "z2.draw"}));
}

TEST_F(NodeTest, ReorderingAndArrivalDecideAmongEqualZ) {
    LogNode* parent = LogNode::create(&log, "p");
    LogNode* a = LogNode::create(&log, "a");
    LogNode* b = LogNode::create(&log, "b");
    parent->addChild(a);
    parent->addChild(b);
    EXPECT_EQ(parent->getChildByTag(kCCNodeTagInvalid), a);  // first in insertion order
    // The z stays 0, but a gets a newer arrival number and so moves behind b.
    parent->reorderChild(a, 0);
    log.clear();
    parent->visit();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"p.draw", "b.draw", "a.draw"}));
    // Drawing resets the arrival numbers, so b and a are now tied in both z and arrival. The list
    // must keep their order from then on, or the next visit could swap them.
    EXPECT_EQ(a->getOrderOfArrival(), 0u);
    EXPECT_EQ(b->getOrderOfArrival(), 0u);

    // a newcomer of the same z sorts behind the drawn ones; an invisible child keeps its number
    LogNode* c = LogNode::create(&log, "c");
    c->setVisible(false);
    parent->addChild(c);
    // Being invisible, c returns from its visit before the reset, so this number has to be the
    // same after it.
    unsigned int arrival = c->getOrderOfArrival();
    EXPECT_GT(arrival, 0u);
    log.clear();
    parent->visit();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"p.draw", "b.draw", "a.draw"}));
    EXPECT_EQ(c->getOrderOfArrival(), arrival);

    // setZOrder re-sorts at the parent's next visit
    a->setZOrder(-3);
    log.clear();
    parent->visit();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a.draw", "p.draw", "b.draw"}));
}

TEST_F(NodeTest, AnInvisibleNodeDrawsNothingOfItsSubtree) {
    LogNode* parent = LogNode::create(&log, "p");
    LogNode* child = LogNode::create(&log, "c");
    parent->addChild(child);
    parent->setVisible(false);
    log.clear();
    parent->visit();
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(NodeTest, AddingToARunningParentEntersAndRemovingExitsCleansAndReleases) {
    LogNode* root = runningRoot();
    // Made with new, so the test holds one reference itself; that is the one left in the retain
    // count at the end.
    LogNode* child = new LogNode(&log, "c");
    CountingAction* action = new CountingAction();
    // The action and the timer start before the child has a parent, so they wait paused and
    // entering has to resume them.
    child->runAction(action);
    child->schedule(schedule_selector(LogNode::tick));

    root->addChild(child);
    // The parent link is set before onEnter, so the callback can already reach the parent.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"c.setParent", "c.onEnter", "c.onEnterDone"}));
    EXPECT_TRUE(child->isRunning());
    EXPECT_FALSE(director->getScheduler()->isTargetPaused(child));

    log.clear();
    root->removeChild(child, true);
    // The link is cut last, so the exit and cleanup callbacks still run with a parent in place.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"c.onExitStart", "c.onExit", "c.cleanup", "c.setParent(null)"}));
    EXPECT_EQ(child->numberOfRunningActions(), 0u);
    EXPECT_EQ(child->retainCount(), 1u);  // no timer, action or parent holds it any more
    child->release();
    action->release();
}

TEST_F(NodeTest, WorkStartedOffStageIsPausedUntilTheNodeEnters) {
    LogNode* node = LogNode::create(&log, "n");
    // The test's own reference keeps the action readable after cleanup has removed it from the
    // manager.
    CountingAction* action = new CountingAction();
    node->runAction(action);
    node->schedule(schedule_selector(LogNode::tick));
    director->getScheduler()->update(0.0f);
    director->getScheduler()->update(0.1f);
    EXPECT_EQ(action->steps, 0);
    EXPECT_TRUE(director->getScheduler()->isTargetPaused(node));

    node->onEnter();
    log.clear();
    director->getScheduler()->update(0.1f);  // the timer's first step only starts its clock
    director->getScheduler()->update(0.1f);
    // The same two updates give two action steps but one tick, because an action steps from its
    // first update on.
    EXPECT_EQ(action->steps, 2);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"n.tick"}));

    // leaving pauses without removing; cleanup removes
    node->onExit();
    director->getScheduler()->update(0.1f);
    EXPECT_EQ(action->steps, 2);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    node->cleanup();
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    action->release();
}

TEST_F(NodeTest, AChildMovedBetweenRunningParentsWithoutCleanupKeepsItsWork) {
    LogNode* a = runningRoot("a");
    LogNode* b = runningRoot("b");
    LogNode* child = LogNode::create(&log, "c");
    // Holds the child while it has no parent between the two moves.
    child->retain();
    a->addChild(child);
    child->schedule(schedule_selector(LogNode::tick));
    // Without cleanup the exit pauses the timer but keeps it, so entering b can resume it without
    // scheduling it again.
    a->removeChild(child, false);
    EXPECT_TRUE(director->getScheduler()->isTargetPaused(child));
    b->addChild(child);
    EXPECT_FALSE(director->getScheduler()->isTargetPaused(child));
    child->release();
    b->onExit();
    // Cleanup passes down to the child and removes the timer that the move had kept.
    b->cleanup();
}

struct RefusedChildCase {
    const char* name;
    // builds parent and candidate; returns the candidate
    std::function<CCNode*(CCNode* parent, CCNode* other)> candidate;
};

class AddChildRefusal : public DirectorTest, public ::testing::WithParamInterface<RefusedChildCase> {};

TEST_P(AddChildRefusal, LeavesTheTreeUnchanged) {
    CCNode* root = CCNode::create();
    CCNode* parent = CCNode::create();
    CCNode* other = CCNode::create();
    root->addChild(parent);
    // Called after parent has been put under root, because the ancestor case reaches root through
    // parent.
    CCNode* candidate = GetParam().candidate(parent, other);
    // Read before the attempts, since a candidate may already have a parent: other in one case,
    // root for the node itself, none for the ancestor.
    CCNode* formerParent = candidate != nullptr ? candidate->getParent() : nullptr;
    unsigned int before = parent->getChildrenCount();

    // The three overloads are tried in turn, as each has to refuse the candidate.
    parent->addChild(candidate);
    parent->addChild(candidate, 3);
    parent->addChild(candidate, 3, 9);

    EXPECT_EQ(parent->getChildrenCount(), before);
    if (candidate != nullptr) {
        EXPECT_EQ(candidate->getParent(), formerParent);
    }
    // Neither a node added to itself nor an ancestor added below may disturb the link above
    // parent.
    EXPECT_EQ(parent->getParent(), root);
}

INSTANTIATE_TEST_SUITE_P(
    Children, AddChildRefusal,
    ::testing::Values(RefusedChildCase{"nullChild", [](CCNode*, CCNode*) -> CCNode* { return nullptr; }},
                      RefusedChildCase{"childWithAParent",
                                       [](CCNode*, CCNode* other) -> CCNode* {
                                           CCNode* c = CCNode::create();
                                           // The child now belongs to other; accepting it again
                                           // would put it into two child lists with a single
                                           // parent link.
                                           other->addChild(c);
                                           return c;
                                       }},
                      RefusedChildCase{"itself", [](CCNode* parent, CCNode*) -> CCNode* { return parent; }},
                      RefusedChildCase{"itsAncestor",
                                       [](CCNode* parent, CCNode*) -> CCNode* {
                                           // the root has no parent, so only the cycle test can stop it
                                           return parent->getParent();
                                       }}),
    [](const ::testing::TestParamInfo<RefusedChildCase>& info) { return std::string(info.param.name); });

TEST_F(NodeTest, ACallbackRemovingASiblingDuringALifeCycleWalkIsSafe) {
    // entering: a's onEnter takes b out; b is not entered (it left), and is not freed under the
    // walk
    LogNode* root = LogNode::create(&log, "root");
    LogNode* a = LogNode::create(&log, "a");
    LogNode* b = LogNode::create(&log, "b");
    root->addChild(a);
    root->addChild(b);
    // Runs while root is walking its children and stands at a, with b still to come.
    a->onEnterHook = [&] { root->removeChild(b, true); };
    log.clear();
    root->onEnter();
    // b is cleaned up and unlinked but has no onExit, because it had not entered when it was
    // removed.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"root.onEnter", "a.onEnter", "b.cleanup", "b.setParent(null)"}));
    EXPECT_EQ(root->getChildrenCount(), 1u);
    a->onEnterHook = nullptr;

    // leaving: c's onExit takes d out; d still stops
    LogNode* c = LogNode::create(&log, "c");
    LogNode* d = LogNode::create(&log, "d");
    // Root is running by now, so c and d enter as they are added and have something to leave.
    root->addChild(c);
    root->addChild(d);
    c->onExitHook = [&] { root->removeChild(d, false); };
    log.clear();
    root->onExit();
    EXPECT_FALSE(d->isRunning());
    // a and c remain; only d was taken out.
    EXPECT_EQ(root->getChildrenCount(), 2u);

    // cleanup: a's cleanup empties the parent
    bool emptied = false;
    a->cleanupHook = [&] {
        // removeAllChildren cleans up the children again, a among them, so without the flag the
        // hook would call itself over and over.
        if (!emptied) {
            emptied = true;
            root->removeAllChildren();
        }
    };
    root->cleanup();
    EXPECT_EQ(root->getChildrenCount(), 0u);
}

TEST_F(NodeTest, ASiblingRemovedByAnExitCallOfRemoveAllExitsOnlyOnce) {
    LogNode* root = runningRoot();
    LogNode* a = LogNode::create(&log, "a");
    LogNode* b = LogNode::create(&log, "b");
    root->addChild(a);
    root->addChild(b);
    // b leaves through this removal first. The outer removal must then notice that b is gone, or
    // it would exit and clean it up a second time.
    a->onExitHook = [&] { root->removeChild(b, true); };
    log.clear();
    root->removeAllChildren();
    // Counts calls instead of comparing the whole log, since the point is how often b is told and
    // not when.
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "b.onExit"), 1);
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "b.cleanup"), 1);
    EXPECT_EQ(root->getChildrenCount(), 0u);
}

TEST_F(NodeTest, RemovingEverythingFromARunningParentExitsEachChildOnce) {
    LogNode* root = runningRoot();
    LogNode* a = LogNode::create(&log, "a");
    LogNode* b = LogNode::create(&log, "b");
    root->addChild(a);
    root->addChild(b);
    a->retain();
    log.clear();
    root->removeAllChildrenWithCleanup(false);
    // Each child goes through its whole removal before the next one starts. No cleanup appears
    // because false was passed.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a.onExitStart", "a.onExit", "a.setParent(null)", "b.onExitStart",
                                                   "b.onExit", "b.setParent(null)"}));
    EXPECT_EQ(root->getChildrenCount(), 0u);
    EXPECT_NE(root->getChildren(), nullptr);  // emptied but kept
    EXPECT_EQ(a->getParent(), nullptr);
    a->release();
}

TEST_F(NodeTest, RemovalsOfWhatIsNotThereChangeNothing) {
    LogNode* root = LogNode::create(&log, "root");
    root->removeChildByTag(5);
    // Root has no child list at all here; the same call further down meets a list that does not
    // contain the node.
    root->removeChild(CCNode::create());
    // Root has no parent, so there is nothing to leave.
    root->removeFromParent();
    EXPECT_EQ(root->getChildByTag(5), nullptr);
    CCNode* child = CCNode::create();
    child->setTag(5);
    root->addChild(child);
    root->removeChild(CCNode::create());
    EXPECT_EQ(root->getChildByTag(5), child);
    root->removeChildByTag(5);
    EXPECT_EQ(root->getChildrenCount(), 0u);
}

TEST_F(NodeTest, TheDestructorClearsParentLinksWithoutExitCalls) {
    LogNode* parent = new LogNode(&log, "p");
    LogNode* child = LogNode::create(&log, "c");
    child->retain();
    parent->addChild(child);
    // The parent is running when it is destroyed, so exit calls would be logged if the destructor
    // made them.
    parent->onEnter();
    log.clear();
    parent->release();
    // Not even setParent(null) appears, so the child's link is cleared without going through the
    // virtual setter.
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(child->getParent(), nullptr);
    pel2d::CCPoolManager::sharedPoolManager()->pop();  // the child list itself was autoreleased
    // The pool's references and the list's are gone, which leaves the one retained above.
    EXPECT_EQ(child->retainCount(), 1u);
    // The destructor sent no exit, so the child still counts as running and is stopped by hand
    // before its last release.
    child->onExit();
    child->release();
}

TEST_F(NodeTest, SettersMarkTheTransformOnlyWhenTheValueReallyChanges) {
    CCNode* node = CCNode::create();
    node->setContentSize(CCSizeMake(100, 50));
    // The first call computes and caches the transform, so the next one reads a settled value.
    node->nodeToParentTransform();
    CCAffineTransform before = node->nodeToParentTransform();
    node->setAnchorPoint(ccp(0.5f, 0.5f));
    // 0.5 x 100 = 50. The anchor shifts the node's origin, so the cached transform has to be
    // computed again.
    EXPECT_FLOAT_EQ(node->getAnchorPointInPoints().x, 50.0f);
    EXPECT_NE(node->nodeToParentTransform().tx, before.tx);

    // a size within FLT_EPSILON of the current one changes nothing
    CCAffineTransform cached = node->nodeToParentTransform();
    node->setContentSize(CCSizeMake(100.0f + 1e-8f, 50.0f));
    EXPECT_FLOAT_EQ(node->nodeToParentTransform().tx, cached.tx);
    EXPECT_FLOAT_EQ(node->getContentSize().width, 100.0f);
}
