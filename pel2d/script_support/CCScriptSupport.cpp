/*
 * Ties script callbacks, known by integer handler ids, to reference-counted entries and keeps the
 * engine that runs them. The entry factories hand back autoreleased objects, so a caller that
 * wants to keep one must retain it. When an entry dies, it looks the engine up through the shared
 * manager and asks it to drop the handler. The manager is made on first use and owns its engine,
 * so purging the manager deletes the engine too.
 */
#include "CCScriptSupport.h"

#include "CCScheduler.h"

NS_CC_BEGIN

bool cc_assert_script_compatible(bool cond, const char* msg) {
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    // The result is the condition itself; what handleAssert() answers is ignored, so an engine
    // cannot turn a failure into a pass.
    if (!cond && pEngine) {
        pEngine->handleAssert(cond, msg);
    }
    return cond;
}

// CCScriptHandlerEntry -------------------------------------------------------------------

CCScriptHandlerEntry* CCScriptHandlerEntry::create(int nHandler) {
    CCScriptHandlerEntry* entry = new CCScriptHandlerEntry(nHandler);
    entry->autorelease();
    return entry;
}

CCScriptHandlerEntry::CCScriptHandlerEntry(int nHandler) : m_nHandler(nHandler) {
    static int newEntryId = 0;
    // Ids count up from 1 and are not reused when an entry dies; copies of a handler id in two
    // entries still get different entry ids.
    m_nEntryId = ++newEntryId;
}

CCScriptHandlerEntry::~CCScriptHandlerEntry() {
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (pEngine) {
        pEngine->removeScriptHandler(m_nHandler);
    }
}

// CCSchedulerScriptHandlerEntry ----------------------------------------------------------

CCSchedulerScriptHandlerEntry* CCSchedulerScriptHandlerEntry::create(int nHandler, float fInterval, bool bPaused) {
    CCSchedulerScriptHandlerEntry* pEntry = new CCSchedulerScriptHandlerEntry(nHandler);
    pEntry->init(fInterval, bPaused);
    pEntry->autorelease();
    return pEntry;
}

CCSchedulerScriptHandlerEntry::CCSchedulerScriptHandlerEntry(int nHandler)
    : CCScriptHandlerEntry(nHandler), m_pTimer(NULL), m_bPaused(false), m_bMarkedForDeletion(false) {}

bool CCSchedulerScriptHandlerEntry::init(float fInterval, bool bPaused) {
    m_pTimer = new CCTimer();
    m_pTimer->initWithScriptHandler(m_nHandler, fInterval);
    // The reference from new is left to the pool and retain() adds the entry's own: the count goes
    // 1, 2, then 1 once the pool drains. The destructor releases that last one.
    m_pTimer->autorelease();
    m_pTimer->retain();
    m_bPaused = bPaused;
    return true;
}

CCSchedulerScriptHandlerEntry::~CCSchedulerScriptHandlerEntry() { CC_SAFE_RELEASE(m_pTimer); }

// CCTouchScriptHandlerEntry --------------------------------------------------------------

CCTouchScriptHandlerEntry* CCTouchScriptHandlerEntry::create(int nHandler, bool bIsMultiTouches, int nPriority,
                                                             bool bSwallowsTouches) {
    CCTouchScriptHandlerEntry* pEntry = new CCTouchScriptHandlerEntry(nHandler);
    pEntry->init(bIsMultiTouches, nPriority, bSwallowsTouches);
    pEntry->autorelease();
    return pEntry;
}

CCTouchScriptHandlerEntry::CCTouchScriptHandlerEntry(int nHandler)
    : CCScriptHandlerEntry(nHandler), m_bIsMultiTouches(false), m_nPriority(0), m_bSwallowsTouches(false) {}

CCTouchScriptHandlerEntry::~CCTouchScriptHandlerEntry() {}

bool CCTouchScriptHandlerEntry::init(bool bIsMultiTouches, int nPriority, bool bSwallowsTouches) {
    m_bIsMultiTouches = bIsMultiTouches;
    m_nPriority = nPriority;
    m_bSwallowsTouches = bSwallowsTouches;
    return true;
}

// CCScriptEngineManager ------------------------------------------------------------------

static CCScriptEngineManager* s_pSharedScriptEngineManager = NULL;

CCScriptEngineManager::~CCScriptEngineManager() { removeScriptEngine(); }

void CCScriptEngineManager::setScriptEngine(CCScriptEngineProtocol* pScriptEngine) {
    // Without this test, setting the current engine again would delete it and then store the
    // dangling pointer.
    if (pScriptEngine == m_pScriptEngine) {
        return;
    }
    removeScriptEngine();
    m_pScriptEngine = pScriptEngine;
}

void CCScriptEngineManager::removeScriptEngine() {
    if (m_pScriptEngine) {
        CCScriptEngineProtocol* pEngine = m_pScriptEngine;
        // Cleared before the delete, so that entries destroyed by the engine's destructor find no
        // engine instead of a half-destroyed one.
        m_pScriptEngine = NULL;
        delete pEngine;
    }
}

CCScriptEngineManager* CCScriptEngineManager::sharedManager() {
    if (!s_pSharedScriptEngineManager) {
        s_pSharedScriptEngineManager = new CCScriptEngineManager();
    }
    return s_pSharedScriptEngineManager;
}

void CCScriptEngineManager::purgeSharedManager() { CC_SAFE_DELETE(s_pSharedScriptEngineManager); }

NS_CC_END
