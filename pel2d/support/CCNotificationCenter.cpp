/*
 * Delivers named notifications by direct calls: postNotification compares the name and filter
 * object with each registration and runs the selector before it returns. The centre owns its
 * CCNotificationObserver objects through one array, which the add, remove and post methods share;
 * each observer holds plain pointers to its target and object. After the observers, a post also
 * goes to the script engine if a script handler is set, where 0 stands for no handler. There is no
 * locking, so all calls belong on one thread.
 */
#include "CCNotificationCenter.h"

#include <cstring>

#include "cocoa/CCArray.h"
#include "script_support/CCScriptSupport.h"

NS_CC_BEGIN

static CCNotificationCenter* s_sharedNotifCenter = NULL;

CCNotificationCenter::CCNotificationCenter() : m_scriptHandler(0) {
    m_observers = CCArray::createWithCapacity(3);
    // createWithCapacity returns an autoreleased array; without the retain it would vanish when
    // the pool drains. The destructor releases it.
    m_observers->retain();
}

CCNotificationCenter::~CCNotificationCenter() {
    unregisterScriptObserver();
    m_observers->release();
}

CCNotificationCenter* CCNotificationCenter::sharedNotificationCenter() {
    if (!s_sharedNotifCenter) {
        s_sharedNotifCenter = new CCNotificationCenter;
    }
    return s_sharedNotifCenter;
}

// Drops the shared reference and clears the pointer, so the next sharedNotificationCenter call
// starts with an empty centre.
void CCNotificationCenter::purgeNotificationCenter() { CC_SAFE_RELEASE_NULL(s_sharedNotifCenter); }

bool CCNotificationCenter::observerExisted(CCObject* target, const char* name) {
    CCObject* obj = NULL;
    CCARRAY_FOREACH(m_observers, obj) {
        CCNotificationObserver* observer = static_cast<CCNotificationObserver*>(obj);
        // Target and name together identify a registration, here and in removeObserver, so a
        // target has at most one per name.
        if (observer->getTarget() == target && !strcmp(observer->getName(), name)) {
            return true;
        }
    }
    return false;
}

void CCNotificationCenter::addObserver(CCObject* target, CCObjectSelector selector, const char* name, CCObject* obj) {
    if (name == NULL || observerExisted(target, name)) {
        return;
    }
    CCNotificationObserver* observer = new CCNotificationObserver(target, selector, name, obj);
    // The array takes its own reference, so the one from new is left to the pool.
    observer->autorelease();
    m_observers->addObject(observer);
}

void CCNotificationCenter::removeObserver(CCObject* target, const char* name) {
    if (name == NULL) {
        return;
    }
    CCObject* obj = NULL;
    CCARRAY_FOREACH(m_observers, obj) {
        CCNotificationObserver* observer = static_cast<CCNotificationObserver*>(obj);
        if (!strcmp(observer->getName(), name) && observer->getTarget() == target) {
            m_observers->removeObject(observer);
            // Stops right after the removal: the array has just changed under the loop, and
            // addObserver allows no second match.
            return;
        }
    }
}

int CCNotificationCenter::removeAllObservers(CCObject* target) {
    // Matches are gathered first, because removing them during the walk would shift the array
    // under it. The list also supplies the count returned.
    CCArray* toRemove = CCArray::create();
    CCObject* obj = NULL;
    CCARRAY_FOREACH(m_observers, obj) {
        CCNotificationObserver* observer = static_cast<CCNotificationObserver*>(obj);
        if (observer->getTarget() == target) {
            toRemove->addObject(observer);
        }
    }
    m_observers->removeObjectsInArray(toRemove);
    return static_cast<int>(toRemove->count());
}

void CCNotificationCenter::registerScriptObserver(int handler) {
    // There is room for one script handler only, so the engine is told to drop the old one before
    // its number is overwritten.
    unregisterScriptObserver();
    m_scriptHandler = handler;
}

void CCNotificationCenter::unregisterScriptObserver(void) {
    if (m_scriptHandler) {
        CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        if (pEngine) {
            pEngine->removeScriptHandler(m_scriptHandler);
        }
    }
    m_scriptHandler = 0;
}

void CCNotificationCenter::postNotification(const char* name, CCObject* object) {
    if (name == NULL) {
        return;
    }
    // Observers may register, remove or post from inside a callback: walk a snapshot,
    // which also keeps removed observers alive until the pool drains.
    CCArray* observersCopy = CCArray::createWithCapacity(m_observers->count());
    observersCopy->addObjectsFromArray(m_observers);
    CCObject* obj = NULL;
    CCARRAY_FOREACH(observersCopy, obj) {
        CCNotificationObserver* observer = static_cast<CCNotificationObserver*>(obj);
        // An observer registered with object A gets posts of A and posts without an object, but
        // not those of B; one registered without an object gets all posts of its name.
        if (!strcmp(name, observer->getName()) &&
            (observer->getObject() == object || observer->getObject() == NULL || object == NULL)) {
            observer->performSelector(object);
        }
    }

    // Read after the observers have run, so a handler they set or removed during this post already
    // counts.
    if (m_scriptHandler) {
        CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        if (engine) {
            engine->executeNotificationEvent(this, name);
        }
    }
}

void CCNotificationCenter::postNotification(const char* name) { postNotification(name, NULL); }

unsigned int CCNotificationCenter::observerCount() const { return m_observers->count(); }

// CCNotificationObserver -----------------------------------------------------------------

CCNotificationObserver::CCNotificationObserver(CCObject* target, CCObjectSelector selector, const char* name,
                                               CCObject* obj)
    : m_target(target), m_selector(selector), m_object(obj) {
    size_t len = strlen(name);
    m_name = new char[len + 1];
    // The extra byte copies the terminating zero, which strcmp relies on.
    memcpy(m_name, name, len + 1);
}

CCNotificationObserver::~CCNotificationObserver() { CC_SAFE_DELETE_ARRAY(m_name); }

void CCNotificationObserver::performSelector(CCObject* obj) {
    if (m_target) {
        // For a post without an object the target receives its own filter object, which may itself
        // be null.
        if (obj) {
            (m_target->*m_selector)(obj);
        } else {
            (m_target->*m_selector)(m_object);
        }
    }
}

CCObject* CCNotificationObserver::getTarget() { return m_target; }

CCObjectSelector CCNotificationObserver::getSelector() { return m_selector; }

const char* CCNotificationObserver::getName() { return m_name; }

CCObject* CCNotificationObserver::getObject() { return m_object; }

NS_CC_END
