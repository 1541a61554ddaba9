// The debug-build checks of the rules between the library's locks: a thread that breaks one
// stops, one that keeps them goes on. Release builds leave the checks out, and these tests with
// them.
#include <gtest/gtest.h>

#include <string>

#include "kestrum/common/LockRules.h"

#ifndef NDEBUG

namespace {

struct Breach {
    const char* name;
    LockKind held;
    LockKind taken;
};

class LockRuleBreach : public testing::TestWithParam<Breach> {};

TEST_P(LockRuleBreach, StopsTheThread) {
    const Breach b = GetParam();
    EXPECT_DEATH(
        {
            HeldLock first(b.held);
            HeldLock second(b.taken);
        },
        "");
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LockRuleBreach,
    testing::Values(Breach{"AnyLockUnderTheViewLock", LockKind::View, LockKind::CellCache},
                    Breach{"CellCacheUnderTheLayerQueue", LockKind::LayerQueue, LockKind::CellCache},
                    Breach{"LayerQueueUnderTheCellCache", LockKind::CellCache, LockKind::LayerQueue}),
    [](const testing::TestParamInfo<Breach>& info) { return std::string(info.param.name); });

TEST(LockRules, HostCallUnderTheLayerQueueStopsTheThread) {
    EXPECT_DEATH(
        {
            HeldLock queue(LockKind::LayerQueue);
            CheckFreeToCallHost();
        },
        "");
}

TEST(LockRules, KeptRulesAndReleasedLocksPass) {
    {
        HeldLock cache(LockKind::CellCache);
        HeldLock view(LockKind::View);  // the leaf under another lock
    }
    HeldLock queue(LockKind::LayerQueue);
    queue.Release();
    CheckFreeToCallHost();
    HeldLock cache(LockKind::CellCache);
}

}  // namespace

#endif
