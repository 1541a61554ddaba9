#ifndef PEL2D_CCNOTIFICATIONCENTER_H
#define PEL2D_CCNOTIFICATIONCENTER_H

#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CCArray;

/// The process-wide registry of named notifications. Observers run synchronously, in
/// registration order, on the main thread. Targets and filter objects are not retained:
/// a target removes its observers before it is destroyed.
class CC_DLL CCNotificationCenter : public CCObject {
public:
    CCNotificationCenter();
    ~CCNotificationCenter();

    static CCNotificationCenter* sharedNotificationCenter();
    static void purgeNotificationCenter();

    /// Registers target's selector for the name (the name is copied). Ignored when the
    /// target already observes this name, whatever the selector or object. With an
    /// object, only posts of that object or of no object reach the observer.
    void addObserver(CCObject* target, CCObjectSelector selector, const char* name, CCObject* obj);
    /// Removes the target's observer of the name, if any.
    void removeObserver(CCObject* target, const char* name);
    /// Removes every observer of the target; returns how many were removed.
    int removeAllObservers(CCObject* target);

    void registerScriptObserver(int handler);
    void unregisterScriptObserver(void);

    /// Calls every matching observer with the object. An observer removed during the post
    /// is still called by it; one added during the post is called from the next post on.
    void postNotification(const char* name, CCObject* object);
    void postNotification(const char* name);

    int getScriptHandler() const { return m_scriptHandler; }

    /// Number of registered observers.
    unsigned int observerCount() const;

private:
    bool observerExisted(CCObject* target, const char* name);

    CCArray* m_observers;
    int m_scriptHandler;
};

/// One registration: target, selector, a private copy of the name, and the filter
/// object. Only the centre creates observers.
class CC_DLL CCNotificationObserver : public CCObject {
public:
    CCNotificationObserver(CCObject* target, CCObjectSelector selector, const char* name, CCObject* obj);
    ~CCNotificationObserver();

    /// Calls the selector on the target with sender, or with the observer's own object
    /// when sender is null. Nothing when there is no target.
    void performSelector(CCObject* obj);

    virtual CCObject* getTarget();
    virtual CCObjectSelector getSelector();
    virtual const char* getName();
    virtual CCObject* getObject();

private:
    CCObject* m_target;
    CCObjectSelector m_selector;
    char* m_name;
    CCObject* m_object;
};

NS_CC_END

#endif  // PEL2D_CCNOTIFICATIONCENTER_H
