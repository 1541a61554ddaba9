// A worker thread's own autorelease pool.
#include "CCThread.h"

#include "cocoa/CCAutoreleasePool.h"

NS_CC_BEGIN

void CCThread::ReleasePool::operator()(CCAutoreleasePool* pool) const { pool->release(); }

CCThread::CCThread() : m_pOuterPool(nullptr) {}

CCThread::~CCThread() {
    if (!m_pAutoreleasePool) {
        return;
    }
    // Drained while it is still the thread's pool: what the released objects autorelease on
    // their way out is drained with them.
    m_pAutoreleasePool->clear();
    CCPoolManager::setThreadPool(m_pOuterPool);
}

void CCThread::createAutoreleasePool() {
    if (m_pAutoreleasePool) {
        return;
    }
    m_pAutoreleasePool.reset(new CCAutoreleasePool());
    m_pOuterPool = CCPoolManager::threadPool();
    CCPoolManager::setThreadPool(m_pAutoreleasePool.get());
}

NS_CC_END
