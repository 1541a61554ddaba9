// Speed of the scene-graph engine's per-frame work, each next to a plain loop over the same
// objects in the same run: one visit of a 10,000-node scene (transforms, no drawing), one
// scheduler step with 1,000 timers and 1,000 per-frame updates, and one touch offered to 100
// targeted handlers.

#include <benchmark/benchmark.h>

#include <vector>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCSet.h"
#include "kmath.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

using namespace pel2d;

namespace {

const int kBranches = 100;  // children of the root
const int kLeaves = 99;     // children of each branch: 1 + 100 + 9,900 nodes

// A director for the benchmark, purged at the end.
struct DirectorScope {
    DirectorScope() {
        CCPoolManager::purgePoolManager();
        director = CCDirector::sharedDirector();
        kmGLFreeAll();
    }
    ~DirectorScope() {
        director->end();
        director->mainLoop();
    }
    CCDirector* director;
};

void placeNode(CCNode* node, int i) {
    node->setPosition(ccp(float(i % 37), float(i % 23)));
    node->setRotation(float(i % 360));
    node->setScale(1.0f + float(i % 5) * 0.1f);
    node->setAnchorPoint(ccp(0.5f, 0.5f));
    node->setContentSize(CCSizeMake(10, 10));
}

CCNode* buildScene(std::vector<CCNode*>* all) {
    CCNode* root = CCNode::create();
    root->retain();
    all->push_back(root);
    int n = 1;
    for (int b = 0; b < kBranches; ++b) {
        CCNode* branch = CCNode::create();
        placeNode(branch, n++);
        root->addChild(branch, b % 3 - 1);
        all->push_back(branch);
        for (int l = 0; l < kLeaves; ++l) {
            CCNode* leaf = CCNode::create();
            placeNode(leaf, n++);
            branch->addChild(leaf, l % 5 - 2);
            all->push_back(leaf);
        }
    }
    CCPoolManager::sharedPoolManager()->pop();
    return root;
}

// The engine's visit: matrix stack, sorting, cached transforms, draw calls that do nothing.
void BM_VisitTenThousandNodes(benchmark::State& state) {
    DirectorScope scope;
    std::vector<CCNode*> all;
    CCNode* root = buildScene(&all);
    bool moving = state.range(0) != 0;
    int frame = 0;
    for (auto _ : state) {
        if (moving) {
            // every node moves: every transform is rebuilt this frame
            for (CCNode* node : all) node->setPositionX(float(frame % 7));
            ++frame;
        }
        root->visit();
    }
    root->release();
    state.SetItemsProcessed(state.iterations() * int64_t(all.size()));
}
BENCHMARK(BM_VisitTenThousandNodes)->Arg(0)->Arg(1)->ArgNames({"moving"})->Unit(benchmark::kMicrosecond);

// The same matrices by hand: each node's affine transform (cached, or rebuilt from its
// properties) as a 4 x 4 matrix times its parent's, over the same nodes in tree order.
void BM_PlainLoopOverTenThousandNodes(benchmark::State& state) {
    DirectorScope scope;
    std::vector<CCNode*> all;
    CCNode* root = buildScene(&all);
    bool moving = state.range(0) != 0;
    std::vector<kmMat4> world(all.size());
    std::vector<int> parentIndex(all.size(), -1);
    for (size_t i = 1; i < all.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (all[j] == all[i]->getParent()) {
                parentIndex[i] = int(j);
                break;
            }
        }
    }
    int frame = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < all.size(); ++i) {
            if (moving) all[i]->setPositionX(float(frame % 7));
            CCAffineTransform t = all[i]->nodeToParentTransform();
            kmMat4 local;
            CGAffineToGL(&t, local.mat);
            if (parentIndex[i] < 0)
                world[i] = local;
            else
                kmMat4Multiply(&world[i], &world[parentIndex[i]], &local);
        }
        ++frame;
        benchmark::DoNotOptimize(world.data());
    }
    root->release();
    state.SetItemsProcessed(state.iterations() * int64_t(all.size()));
}
BENCHMARK(BM_PlainLoopOverTenThousandNodes)->Arg(0)->Arg(1)->ArgNames({"moving"})->Unit(benchmark::kMicrosecond);

const int kTargets = 1000;

class Ticker : public CCObject {
public:
    void update(float dt) override { sum += dt; }
    void tick(float elapsed) { sum += elapsed; }
    float sum = 0;
};

// One scheduler step: 1,000 per-frame updates and 1,000 timers (one per target), a tenth of
// them firing each frame.
void BM_SchedulerStep(benchmark::State& state) {
    DirectorScope scope;
    CCScheduler* scheduler = scope.director->getScheduler();
    std::vector<Ticker> targets(kTargets);
    for (int i = 0; i < kTargets; ++i) {
        scheduler->scheduleUpdateForTarget(&targets[i], i % 3 - 1, false);
        scheduler->scheduleSelector(schedule_selector(Ticker::tick), &targets[i], 0.1f, false);
    }
    for (auto _ : state) {
        scheduler->update(0.01f);
    }
    scheduler->unscheduleAll();
    state.SetItemsProcessed(state.iterations() * kTargets * 2);
}
BENCHMARK(BM_SchedulerStep)->Unit(benchmark::kMicrosecond);

// The same work as a plain loop: a virtual update per target and an accumulating timer each.
void BM_PlainLoopSchedulerWork(benchmark::State& state) {
    std::vector<Ticker> targets(kTargets);
    std::vector<float> elapsed(kTargets, 0.0f);
    for (auto _ : state) {
        for (int i = 0; i < kTargets; ++i) {
            CCObject* target = &targets[i];
            target->update(0.01f);
        }
        for (int i = 0; i < kTargets; ++i) {
            elapsed[i] += 0.01f;
            if (elapsed[i] >= 0.1f) {
                targets[i].tick(elapsed[i]);
                elapsed[i] = 0.0f;
            }
        }
        benchmark::DoNotOptimize(targets.data());
    }
    state.SetItemsProcessed(state.iterations() * kTargets * 2);
}
BENCHMARK(BM_PlainLoopSchedulerWork)->Unit(benchmark::kMicrosecond);

const int kHandlers = 100;

class Listener : public CCObject, public CCTouchDelegate {
public:
    bool ccTouchBegan(CCTouch* touch, CCEvent*) override {
        benchmark::DoNotOptimize(touch);
        ++asked;
        return false;
    }
    long asked = 0;
};

// One touch began offered to 100 targeted handlers of mixed priorities, none claiming it.
void BM_TouchToHundredTargetedHandlers(benchmark::State& state) {
    DirectorScope scope;
    CCTouchDispatcher* dispatcher = scope.director->getTouchDispatcher();
    std::vector<Listener*> listeners;
    for (int i = 0; i < kHandlers; ++i) {
        listeners.push_back(new Listener());
        dispatcher->addTargetedDelegate(listeners.back(), i % 10 - 5, true);
    }
    CCTouch* touch = new CCTouch();
    touch->setTouchInfo(0, 10, 10);
    CCSet set;
    set.addObject(touch);
    for (auto _ : state) {
        dispatcher->touchesBegan(&set, nullptr);
    }
    dispatcher->removeAllDelegates();
    CCPoolManager::sharedPoolManager()->pop();
    for (Listener* l : listeners) l->release();
    touch->release();
    state.SetItemsProcessed(state.iterations() * kHandlers);
}
BENCHMARK(BM_TouchToHundredTargetedHandlers);

// The same 100 virtual calls as a plain loop.
void BM_PlainLoopHundredDelegates(benchmark::State& state) {
    std::vector<Listener> listeners(kHandlers);
    std::vector<CCTouchDelegate*> delegates;
    for (Listener& l : listeners) delegates.push_back(&l);
    CCTouch touch;
    for (auto _ : state) {
        for (CCTouchDelegate* d : delegates) {
            if (d->ccTouchBegan(&touch, nullptr)) break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kHandlers);
}
BENCHMARK(BM_PlainLoopHundredDelegates);

}  // namespace
BENCHMARK_MAIN();
