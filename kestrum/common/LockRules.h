// The rules between the library's locks, checked in debug builds (nothing is left of them in a
// release build):
//   - a layer's view mutex is a leaf: nothing else is taken while it is held;
//   - a paint layer's queue mutex and the cell cache's mutex are never held together;
//   - host callbacks are made without a layer's queue mutex (the host may call back in).
// Each place that takes one of these locks marks it on the calling thread with a HeldLock made
// just before the lock is taken and gone after it is released (RuleLockGuard does both).
#pragma once

#include <mutex>

#include "kestrum/common/Check.h"

enum class LockKind { View, LayerQueue, CellCache };

class HeldLock {
public:
#ifdef NDEBUG
    explicit HeldLock(LockKind) {}
    void Release() {}
#else
    // Checks that the calling thread may take a lock of the kind, then marks it as held.
    explicit HeldLock(LockKind kind);
    ~HeldLock() { Release(); }
    // The lock was released before the end of the scope.
    void Release();
#endif
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

#ifndef NDEBUG
private:
    LockKind m_kind;
    bool m_held = true;
#endif
};

// A std::lock_guard of a mutex of the kind, marked as held (see HeldLock) for its scope.
class RuleLockGuard {
public:
    RuleLockGuard(std::mutex& mutex, LockKind kind) : m_held(kind), m_lock(mutex) {}

private:
    HeldLock m_held;
    std::lock_guard<std::mutex> m_lock;
};

// Debug builds: stops when the calling thread holds a layer's queue mutex or a view mutex
// where it is about to call the host.
#ifdef NDEBUG
inline void CheckFreeToCallHost() {}
#else
void CheckFreeToCallHost();
#endif
