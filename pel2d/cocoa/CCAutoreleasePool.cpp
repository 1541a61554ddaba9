/*
 * Delays releases: an object handed to a pool keeps its reference until the pool is cleared.
 * CCPoolManager keeps a stack of pools and sends new objects to the current one, creating the
 * first pool when it is needed. pop() drains the current pool and steps back to the one below. A
 * separate pointer per thread can hold another pool, which the manager stores but does not drain.
 */
#include "CCAutoreleasePool.h"

#include "CCArray.h"

NS_CC_BEGIN

static CCPoolManager* s_pPoolManager = 0;
static thread_local CCAutoreleasePool* t_pThreadPool = 0;

CCAutoreleasePool::CCAutoreleasePool() {
    m_pManagedObjectArray = new CCArray();
    m_pManagedObjectArray->init();
}

CCAutoreleasePool::~CCAutoreleasePool() { CC_SAFE_DELETE(m_pManagedObjectArray); }

// The reference count ends where it began, going for example from 1 to 2 and back to 1, so the
// release must come after the list has taken its reference. An object added twice has two entries,
// and m_uAutoReleaseCount tracks them.
void CCAutoreleasePool::addObject(CCObject* pObject) {
    m_pManagedObjectArray->addObject(pObject);
    ++pObject->m_uAutoReleaseCount;
    // The list now holds the reference that the caller handed over.
    pObject->release();
}

// Takes out one entry per recorded autorelease and passes false so that the entries go without a
// release.
void CCAutoreleasePool::removeObject(CCObject* pObject) {
    for (unsigned int i = 0; i < pObject->m_uAutoReleaseCount; ++i) {
        m_pManagedObjectArray->removeObject(pObject, false);
    }
}

void CCAutoreleasePool::clear() {
    _ccArray* data = m_pManagedObjectArray->data;
    if (data->num == 0) {
        return;
    }
    // The counters are lowered in a pass of their own, because the release step below may delete
    // the objects.
    for (unsigned int i = data->num; i > 0; --i) {
        CCObject* pObject = data->arr[i - 1];
        if (!pObject) {
            break;
        }
        --pObject->m_uAutoReleaseCount;
    }
    // Releases the last entry first. An object deleted here may autorelease others from
    // its destructor; the removal loop re-reads the list, so those are drained as well.
    m_pManagedObjectArray->removeAllObjects();
}

unsigned int CCAutoreleasePool::count() const { return m_pManagedObjectArray->count(); }

// Built on first use; after purgePoolManager the next call creates a new manager.
CCPoolManager* CCPoolManager::sharedPoolManager() {
    if (s_pPoolManager == 0) {
        s_pPoolManager = new CCPoolManager();
    }
    return s_pPoolManager;
}

void CCPoolManager::purgePoolManager() { CC_SAFE_DELETE(s_pPoolManager); }

// Null on a thread that has not called setThreadPool, which stores the pointer without taking a
// reference.
CCAutoreleasePool* CCPoolManager::threadPool() { return t_pThreadPool; }

void CCPoolManager::setThreadPool(CCAutoreleasePool* pool) { t_pThreadPool = pool; }

CCPoolManager::CCPoolManager() {
    m_pReleasePoolStack = new CCArray();
    m_pReleasePoolStack->init();
    m_pCurReleasePool = 0;
}

CCPoolManager::~CCPoolManager() {
    // Pools are drained while the stack and the current pool still exist, since destructors
    // running here may autorelease more objects.
    finalize();
    m_pCurReleasePool = 0;
    if (m_pReleasePoolStack->count() > 0) {
        m_pReleasePoolStack->removeObjectAtIndex(0);
    }
    CC_SAFE_DELETE(m_pReleasePoolStack);
}

void CCPoolManager::finalize() {
    // Index-based: draining may autorelease into (and so push) a pool.
    for (unsigned int i = 0; i < m_pReleasePoolStack->count(); ++i) {
        static_cast<CCAutoreleasePool*>(m_pReleasePoolStack->objectAtIndex(i))->clear();
    }
}

void CCPoolManager::push() {
    CCAutoreleasePool* pPool = new CCAutoreleasePool();
    m_pCurReleasePool = pPool;
    m_pReleasePoolStack->addObject(pPool);
    // Leaves the stack as the sole owner of the pool; m_pCurReleasePool is a plain pointer without
    // a reference.
    pPool->release();
}

void CCPoolManager::pop() {
    if (!m_pCurReleasePool) {
        return;
    }
    unsigned int nCount = m_pReleasePoolStack->count();
    m_pCurReleasePool->clear();
    // The bottom pool is emptied but stays current. With 3 pools, index 2 is removed and index 1
    // becomes current.
    if (nCount > 1) {
        m_pReleasePoolStack->removeObjectAtIndex(nCount - 1);
        m_pCurReleasePool = static_cast<CCAutoreleasePool*>(m_pReleasePoolStack->objectAtIndex(nCount - 2));
    }
}

void CCPoolManager::removeObject(CCObject* pObject) {
    if (m_pCurReleasePool) {
        m_pCurReleasePool->removeObject(pObject);
    }
}

void CCPoolManager::addObject(CCObject* pObject) { getCurReleasePool()->addObject(pObject); }

CCAutoreleasePool* CCPoolManager::getCurReleasePool() {
    if (!m_pCurReleasePool) {
        push();
    }
    return m_pCurReleasePool;
}

unsigned int CCPoolManager::poolCount() const { return m_pReleasePoolStack->count(); }

NS_CC_END
