/*
 * Counts references from one at construction and deletes the object when release brings the count
 * to zero. Autorelease lists the object in the calling thread's own pool or, where there is none,
 * with the shared manager, and the destructor makes the same choice when it withdraws leftover
 * entries.
 */
#include "CCObject.h"

#include "CCAutoreleasePool.h"
#include "script_support/CCScriptSupport.h"

NS_CC_BEGIN

CCObject* CCCopying::copyWithZone(CCZone* pZone) {
    CC_UNUSED_PARAM(pZone);
    return 0;
}

CCZone::CCZone(CCObject* pObject) : m_pCopyObject(pObject) {}

CCObject::CCObject() : m_nScriptObjectID(0), m_uReference(1), m_uAutoReleaseCount(0) {
    static unsigned int uObjectCount = 0;
    m_uID = ++uObjectCount;
}

CCObject::~CCObject() {
    // Only reached with entries left in the pool when the object was released more
    // often than retained while it still stood there: take them out unreleased.
    if (m_uAutoReleaseCount > 0) {
        if (CCAutoreleasePool* threadPool = CCPoolManager::threadPool()) {
            threadPool->removeObject(this);
        } else {
            CCPoolManager::sharedPoolManager()->removeObject(this);
        }
    }

    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (m_nScriptObjectID) {
        if (pEngine) {
            pEngine->removeScriptObjectByCCObject(this);
        }
    } else if (pEngine && pEngine->getScriptType() == kScriptTypeJavascript) {
        // A JavaScript engine is told about objects without a script id too; other engines hear
        // only of those that have one.
        pEngine->removeScriptObjectByCCObject(this);
    }
}

CCObject* CCObject::copy() { return copyWithZone(0); }

void CCObject::release() {
    --m_uReference;
    if (m_uReference == 0) {
        // Runs before the delete, so destructors of derived classes already read null through weak
        // pointers to this object.
        invalidateWeakReferences();
        delete this;
    }
}

void CCObject::retain() { ++m_uReference; }

CCObject* CCObject::autorelease() {
    if (CCAutoreleasePool* threadPool = CCPoolManager::threadPool()) {
        threadPool->addObject(this);
    } else {
        CCPoolManager::sharedPoolManager()->addObject(this);
    }
    return this;
}

bool CCObject::isSingleReference() const { return m_uReference == 1; }

unsigned int CCObject::retainCount() const { return m_uReference; }

bool CCObject::isEqual(const CCObject* pObject) { return this == pObject; }

NS_CC_END
