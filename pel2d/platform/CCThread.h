#ifndef PEL2D_CCTHREAD_H
#define PEL2D_CCTHREAD_H

// What a worker thread of the engine keeps while it runs: its own autorelease pool.

#include <memory>

#include "CCPlatformMacros.h"

NS_CC_BEGIN

class CCAutoreleasePool;

/// Gives the thread that uses it an autorelease pool of its own. While the pool exists, objects
/// that thread autoreleases go to it rather than to the main thread's pools (which no other
/// thread may touch); they are released when this object goes. Made, used and destroyed on one
/// thread; the texture cache's loader makes one for every image it decodes.
class CC_DLL CCThread {
public:
    CCThread();
    /// Drains the pool, when there is one, and hands the thread back to the pool it had before.
    ~CCThread();

    /// Creates the pool and makes it the calling thread's. A second call does nothing.
    void createAutoreleasePool();

private:
    CCThread(const CCThread&) = delete;
    CCThread& operator=(const CCThread&) = delete;

    struct ReleasePool {
        void operator()(CCAutoreleasePool* pool) const;
    };
    std::unique_ptr<CCAutoreleasePool, ReleasePool> m_pAutoreleasePool;
    CCAutoreleasePool* m_pOuterPool;  // the thread's pool before this one (null: none)
};

NS_CC_END

#endif  // PEL2D_CCTHREAD_H
