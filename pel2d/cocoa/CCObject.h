#ifndef PEL2D_CCOBJECT_H
#define PEL2D_CCOBJECT_H

#include "CCPlatformMacros.h"
#include "CCWeakReference.h"
#include "ccMacros.h"

NS_CC_BEGIN

class CCObject;
class CCZone;

/// Copy interface of every engine object. The default copy returns null: the class
/// cannot be copied.
class CC_DLL CCCopying {
public:
    virtual CCObject* copyWithZone(CCZone* pZone);
};

/// Carries the object being copied into through a chain of copyWithZone calls. A null
/// object means the callee creates the copy itself.
class CC_DLL CCZone {
public:
    explicit CCZone(CCObject* pObject = 0);

    CCObject* m_pCopyObject;
};

/// Root of every engine object: manual reference counting with deferred release through
/// the autorelease pools (CCAutoreleasePool.h).
///
/// Ownership: `new` and `copy()` give the caller one reference, `retain` adds one,
/// `release` gives one back and deletes the object at zero, `autorelease` hands one
/// reference to the current pool. Factories named create... return autoreleased objects.
/// Weak pointers (CCWeakPtr) to an object read null from the release that deletes it.
class CC_DLL CCObject : public CCCopying, public CCWeakReferenceable {
public:
    /// Process-wide serial number; the first object ever made has id 1.
    unsigned int m_uID;
    /// Id of the object's script counterpart; 0 when it has none.
    int m_nScriptObjectID;

protected:
    unsigned int m_uReference;
    unsigned int m_uAutoReleaseCount;

public:
    CCObject();
    virtual ~CCObject();

    void release();
    void retain();
    CCObject* autorelease();
    CCObject* copy();
    bool isSingleReference() const;
    unsigned int retainCount() const;

    /// Identity by default: true only for this very object.
    virtual bool isEqual(const CCObject* pObject);

    /// Per-frame step for targets that asked the scheduler for one; empty here.
    virtual void update(float dt) { CC_UNUSED_PARAM(dt); }

    friend class CCAutoreleasePool;

protected:
    // Copying an object makes a new one with its own id and counts; assignment never
    // touches identity or counts.
    CCObject(const CCObject&) : CCObject() {}
    CCObject& operator=(const CCObject&) { return *this; }
};

/// Points a weak pointer at an interface of an object (a delegate, a data source). When the
/// interface belongs to an engine object, the pointer reads null from the release that deletes
/// that object; otherwise it follows the interface's own base (T must derive from
/// CCWeakReferenceable).
template <class T>
void ccWeakAssign(CCWeakPtr<T>& pointer, T* object) {
    const CCObject* owner = dynamic_cast<const CCObject*>(object);
    if (owner != nullptr) {
        pointer.reset(object, owner);
    } else {
        pointer.reset(object);
    }
}

/// A member function called by the notification centre with the posted object.
typedef void (CCObject::*CCObjectSelector)(CCObject*);

#define notificationSelector(_SELECTOR) (::pel2d::CCObjectSelector)(&_SELECTOR)

NS_CC_END

#endif  // PEL2D_CCOBJECT_H
