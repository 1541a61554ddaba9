#ifndef PEL2D_CCAUTORELEASEPOOL_H
#define PEL2D_CCAUTORELEASEPOOL_H

#include "CCObject.h"

NS_CC_BEGIN

class CCArray;

/// A list of objects whose autoreleased references are given back when the pool is
/// drained. An object autoreleased n times stands n times in the list.
class CC_DLL CCAutoreleasePool : public CCObject {
    CCArray* m_pManagedObjectArray;

public:
    CCAutoreleasePool();
    ~CCAutoreleasePool();

    /// Takes over one reference of the object (its reference count is unchanged).
    void addObject(CCObject* pObject);
    /// Takes every entry of the object out of the list without releasing it.
    void removeObject(CCObject* pObject);
    /// Drains the pool: each entry gives back its reference, the last entry first.
    void clear();

    /// Number of entries (for diagnostics and tests).
    unsigned int count() const;
};

/// The stack of autorelease pools. The director pushes one pool at start and pops it
/// (drains it) after every drawn frame.
class CC_DLL CCPoolManager {
    CCArray* m_pReleasePoolStack;
    CCAutoreleasePool* m_pCurReleasePool;

    CCAutoreleasePool* getCurReleasePool();

public:
    CCPoolManager();
    ~CCPoolManager();

    /// Drains every stacked pool, from the bottom to the top.
    void finalize();
    /// A new pool becomes current.
    void push();
    /// Drains the current pool; when more than one pool is stacked the top pool is
    /// dropped and the one below becomes current.
    void pop();

    void removeObject(CCObject* pObject);
    void addObject(CCObject* pObject);

    /// The current pool without creating one (null while the stack is empty).
    CCAutoreleasePool* currentPool() const { return m_pCurReleasePool; }
    /// Number of stacked pools.
    unsigned int poolCount() const;

    static CCPoolManager* sharedPoolManager();
    static void purgePoolManager();

    /// The calling thread's own pool (a worker thread's, see CCThread), or null on a thread
    /// without one. Objects autoreleased on a thread that has one go there, not to the shared
    /// manager, which belongs to the main thread.
    static CCAutoreleasePool* threadPool();
    static void setThreadPool(CCAutoreleasePool* pool);

    friend class CCAutoreleasePool;
};

NS_CC_END

#endif  // PEL2D_CCAUTORELEASEPOOL_H
