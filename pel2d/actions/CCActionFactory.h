#ifndef PEL2D_CCACTIONFACTORY_H
#define PEL2D_CCACTIONFACTORY_H

// The factory patterns the action classes share (inside the actions' own sources only).

#include "CCPlatformMacros.h"

NS_CC_BEGIN

namespace action_factory {

/// A new T initialised by initWithDuration with the arguments, autoreleased (the initialisers
/// these factories use cannot fail).
template <typename T, typename... Args>
T* createInitialised(Args... args)
{
    T* pAction = new T();
    pAction->initWithDuration(args...);
    pAction->autorelease();
    return pAction;
}

/// A new T handed to init; autoreleased when init answers true, else deleted and null.
template <typename T, typename Init>
T* createIf(Init init)
{
    T* pRet = new T();
    if (init(pRet))
    {
        pRet->autorelease();
        return pRet;
    }
    delete pRet;
    return nullptr;
}

} // namespace action_factory

NS_CC_END

#endif // PEL2D_CCACTIONFACTORY_H
