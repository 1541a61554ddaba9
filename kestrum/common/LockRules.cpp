// The debug-build bookkeeping of the locks a thread holds (see LockRules.h).
#include "kestrum/common/LockRules.h"

#ifndef NDEBUG

namespace {

// How many locks of each kind the calling thread holds.
struct HeldCounts {
    int view = 0;
    int layerQueue = 0;
    int cellCache = 0;
};

HeldCounts& Held() {
    static thread_local HeldCounts counts;
    return counts;
}

int& CountOf(LockKind kind) {
    HeldCounts& held = Held();
    switch (kind) {
    case LockKind::View:
        return held.view;
    case LockKind::LayerQueue:
        return held.layerQueue;
    case LockKind::CellCache:
        break;
    }
    return held.cellCache;
}

}  // namespace

HeldLock::HeldLock(LockKind kind) : m_kind(kind) {
    const HeldCounts& held = Held();
    KS_CHECK(held.view == 0);  // the view mutex is a leaf lock
    if (kind == LockKind::CellCache) KS_CHECK(held.layerQueue == 0);
    if (kind == LockKind::LayerQueue) KS_CHECK(held.cellCache == 0);
    ++CountOf(kind);
}

void HeldLock::Release() {
    if (!m_held) return;
    m_held = false;
    --CountOf(m_kind);
}

void CheckFreeToCallHost() {
    const HeldCounts& held = Held();
    KS_CHECK(held.layerQueue == 0 && held.view == 0);
}

#endif
