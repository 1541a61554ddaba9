// Speed of the action manager's frame step: 10,000 running actions (moves, rotations and
// scales) on 1,000 nodes, next to a plain loop that makes the same property updates through the
// same node setters.

#include <benchmark/benchmark.h>

#include <vector>

#include "CCDirector.h"
#include "actions/CCActionManager.h"
#include "actions/CCActionTransform.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCAutoreleasePool.h"
#include "support/CCPointExtension.h"

using namespace pel2d;

namespace {

const int kNodes = 1000;
const int kActionsPerNode = 10;
const float kDuration = 1.0e6f;  // long enough never to finish while measured
const float kFrame = 1.0f / 30;

// kKinds counts the kinds and serves as the modulus that deals them out: a node's ten actions give
// four moves (a = 0, 3, 6, 9), three rotations and three scales.
enum Kind { kMove, kRotate, kScale, kKinds };

// 1,000 nodes for either measurement, released with the pool.
class Nodes {
public:
    Nodes() {
        CCDirector::sharedDirector();  // nodes take their scheduler and action manager from it
        for (int i = 0; i < kNodes; ++i) {
            CCNode* node = new CCNode();
            node->init();
            nodes.push_back(node);
        }
    }
    // Each node is let go of first, dropping the reference its `new` gave, and then the pool is
    // popped.
    ~Nodes() {
        for (CCNode* node : nodes) {
            node->release();
        }
        CCPoolManager::sharedPoolManager()->pop();
    }

    std::vector<CCNode*> nodes;
};

// The amount cycles with i through f = 1 to 7, so neighbouring actions differ: n = 3, a = 4 gives
// i = 7, f = 1 and kind 1, a rotation by 30 degrees. The baseline derives f and the kind in the
// same way, and the two must stay in step for the comparison to hold.
CCAction* actionOfKind(int kind, int i) {
    float f = static_cast<float>(i % 7 + 1);
    switch (kind) {
    case kMove:
        return CCMoveBy::create(kDuration, ccp(f, -f));
    case kRotate:
        return CCRotateBy::create(kDuration, 30 * f);
    default:
        return CCScaleTo::create(kDuration, 0.5f * f);
    }
}

void BM_ActionManagerStep(benchmark::State& state) {
    Nodes nodes;
    CCActionManager* manager = new CCActionManager();
    for (int n = 0; n < kNodes; ++n) {
        for (int a = 0; a < kActionsPerNode; ++a) {
            manager->addAction(actionOfKind(a % kKinds, n + a), nodes.nodes[static_cast<size_t>(n)], false);
        }
    }
    // Popped before timing starts, so that clearing up after the 10,000 create calls is not
    // measured.
    CCPoolManager::sharedPoolManager()->pop();
    manager->update(kFrame);  // every action's first tick

    for (auto _ : state) {
        manager->update(kFrame);
    }
    benchmark::DoNotOptimize(nodes.nodes[0]->getPositionX());
    manager->release();
    state.SetItemsProcessed(state.iterations() * kNodes * kActionsPerNode);
}
BENCHMARK(BM_ActionManagerStep)->Unit(benchmark::kMicrosecond);

// The baseline: the same 10,000 updates from a flat array, no manager, no virtual step.
struct PlainAction {
    CCNode* node;
    int kind;
    float elapsed;
    // Where the move counts from, shifted each frame by whatever else moved the node.
    CCPoint start;
    // The position this move last set; any difference from the node's present one is the work of
    // other moves.
    CCPoint previous;
    CCPoint delta;
    float startX;
    float startY;
    float amount;
};

void BM_PlainLoopSameUpdates(benchmark::State& state) {
    Nodes nodes;
    std::vector<PlainAction> actions;
    actions.reserve(static_cast<size_t>(kNodes * kActionsPerNode));
    for (int n = 0; n < kNodes; ++n) {
        for (int a = 0; a < kActionsPerNode; ++a) {
            CCNode* node = nodes.nodes[static_cast<size_t>(n)];
            float f = static_cast<float>((n + a) % 7 + 1);
            PlainAction p = {};
            p.node = node;
            p.kind = a % kKinds;
            p.start = p.previous = node->getPosition();
            p.delta = ccp(f, -f);
            p.startX = p.kind == kRotate ? node->getRotationX() : node->getScaleX();
            p.startY = p.kind == kRotate ? node->getRotationY() : node->getScaleY();
            // Degrees to turn for a rotation; for a scale, the distance to the target, as
            // CCScaleTo names an end value: f = 3 from scale 1 gives 1.5 - 1 = 0.5.
            p.amount = p.kind == kRotate ? 30 * f : 0.5f * f - p.startX;
            actions.push_back(p);
        }
    }

    for (auto _ : state) {
        for (PlainAction& p : actions) {
            p.elapsed += kFrame;
            float t = p.elapsed / kDuration;
            t = t < 1.0f ? (t > 0.0f ? t : 0.0f) : 1.0f;
            switch (p.kind) {
            case kMove: {
                // Lets the four moves of a node add up instead of overwriting each other. On node
                // 0 (f = 1, 4, 7, 3), the first move sets x to t; the second finds the node t away
                // from its previous, shifts its start by t and sets 5t; the frame ends at 15t.
                p.start = ccpAdd(p.start, ccpSub(p.node->getPosition(), p.previous));
                CCPoint next = ccpAdd(p.start, ccpMult(p.delta, t));
                p.node->setPosition(next);
                p.previous = next;
                break;
            }
            case kRotate:
                // Set from the fixed start, so rotations on one node do not add up: the last in
                // the array (a = 7) decides the angle. Scales behave alike.
                p.node->setRotationX(p.startX + p.amount * t);
                p.node->setRotationY(p.startY + p.amount * t);
                break;
            default:
                p.node->setScaleX(p.startX + p.amount * t);
                p.node->setScaleY(p.startY + p.amount * t);
                break;
            }
        }
    }
    benchmark::DoNotOptimize(nodes.nodes[0]->getPositionX());
    state.SetItemsProcessed(state.iterations() * kNodes * kActionsPerNode);
}
BENCHMARK(BM_PlainLoopSameUpdates)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
