// Speed of the engine foundation's per-frame work: a notification post and the
// autorelease pool drain that ends every frame.

#include <benchmark/benchmark.h>

#include <vector>

#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCObject.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;

namespace {

class CountingObserver : public CCObject {
public:
    void onNotify(CCObject* obj) {
        benchmark::DoNotOptimize(obj);
        ++calls;
    }
    long calls = 0;
};

// One post of a name that 20 observers registered for (among 20 others that did not).
void BM_PostToTwentyObservers(benchmark::State& state) {
    CCPoolManager::purgePoolManager();
    CCPoolManager::sharedPoolManager()->push();
    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    std::vector<CountingObserver> listeners(40);
    for (size_t i = 0; i < listeners.size(); ++i) {
        centre->addObserver(&listeners[i], notificationSelector(CountingObserver::onNotify),
                            i % 2 == 0 ? "notificationBenchmark" : "notificationOther", nullptr);
    }
    CCInteger* payload = new CCInteger(7);
    long posts = 0;
    for (auto _ : state) {
        centre->postNotification("notificationBenchmark", payload);
        // Each post leaves its snapshot array in the pool; drain now and then, as the
        // frames would.
        if (++posts % 256 == 0) {
            state.PauseTiming();
            CCPoolManager::sharedPoolManager()->pop();
            state.ResumeTiming();
        }
    }
    payload->release();
    CCNotificationCenter::purgeNotificationCenter();
    CCPoolManager::purgePoolManager();
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_PostToTwentyObservers);

// Draining a pool that holds 10,000 autoreleased objects with no other owner.
void BM_DrainTenThousandObjects(benchmark::State& state) {
    const int kObjects = 10000;
    CCPoolManager::purgePoolManager();
    CCPoolManager* manager = CCPoolManager::sharedPoolManager();
    manager->push();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kObjects; ++i) {
            (new CCObject())->autorelease();
        }
        state.ResumeTiming();
        manager->pop();
    }
    CCPoolManager::purgePoolManager();
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_DrainTenThousandObjects)->Unit(benchmark::kMicrosecond);

// Creating and autoreleasing 10,000 objects (the other half of a frame's pool cost).
void BM_AutoreleaseTenThousandObjects(benchmark::State& state) {
    const int kObjects = 10000;
    CCPoolManager::purgePoolManager();
    CCPoolManager* manager = CCPoolManager::sharedPoolManager();
    manager->push();
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) {
            (new CCObject())->autorelease();
        }
        state.PauseTiming();
        manager->pop();
        state.ResumeTiming();
    }
    CCPoolManager::purgePoolManager();
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_AutoreleaseTenThousandObjects)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
