#ifndef PEL2D_CCACTIONFACTORY_H
#define PEL2D_CCACTIONFACTORY_H

// The creation and ownership patterns the action classes share (inside the actions' own sources
// only).

#include "CCAction.h"
#include "CCPlatformMacros.h"
#include "ccMacros.h"

NS_CC_BEGIN

namespace action_factory {

/// A new T initialised by initWithDuration with the arguments, autoreleased (the initialisers
/// these factories use cannot fail).
template <typename T, typename... Args>
T* createInitialised(Args... args) {
    T* pAction = new T();
    pAction->initWithDuration(args...);
    pAction->autorelease();
    return pAction;
}

/// A new T handed to init; autoreleased when init answers true, else deleted and null.
template <typename T, typename Init>
T* createIf(Init init) {
    T* pRet = new T();
    if (init(pRet)) {
        pRet->autorelease();
        return pRet;
    }
    delete pRet;
    return nullptr;
}

/// Stores value in a retaining field: the new value is retained before the old one is released,
/// so storing the value already held is safe.
template <typename T>
void assignRetained(T*& field, T* value) {
    CC_SAFE_RETAIN(value);
    CC_SAFE_RELEASE(field);
    field = value;
}

/// The copy of a class that adds no fields of its own: Base's copy fills the zone's object, or
/// a new T when nothing is being copied into.
template <typename T, typename Base>
CCObject* copyAs(T* self, CCZone* pZone) {
    CCCopyScope<T> scope(pZone);
    self->Base::copyWithZone(pZone);
    return scope.copy;
}

}  // namespace action_factory

NS_CC_END

#endif  // PEL2D_CCACTIONFACTORY_H
