#ifndef PEL2D_CCKEYPADDISPATCHER_H
#define PEL2D_CCKEYPADDISPATCHER_H

// Routes keypad messages to the registered delegates in registration order. Additions and
// removals requested during a dispatch are applied after it: removals first, then additions.

#include "CCKeypadDelegate.h"
#include "cocoa/CCArray.h"
#include "support/data_support/ccCArray.h"

NS_CC_BEGIN

typedef enum {
    kTypeBackClicked = 1,
    kTypeMenuClicked,
} ccKeypadMSGType;

class CC_DLL CCKeypadDispatcher : public CCObject {
public:
    CCKeypadDispatcher();
    ~CCKeypadDispatcher();

    void addDelegate(CCKeypadDelegate* pDelegate);
    void removeDelegate(CCKeypadDelegate* pDelegate);

    /// Appends a handler (the same delegate may be registered several times).
    void forceAddDelegate(CCKeypadDelegate* pDelegate);
    /// Removes the first handler of the delegate.
    void forceRemoveDelegate(CCKeypadDelegate* pDelegate);

    /// Back (1) or menu (2) to every delegate; other types reach nobody. Always true.
    bool dispatchKeypadMSG(ccKeypadMSGType nMsgType);

    CCArray* getDelegates() { return m_pDelegates; }

protected:
    CCArray* m_pDelegates;
    bool m_bLocked;
    bool m_bToAdd;
    bool m_bToRemove;
    struct _ccCArray* m_pHandlersToAdd;
    struct _ccCArray* m_pHandlersToRemove;
};

NS_CC_END

#endif  // PEL2D_CCKEYPADDISPATCHER_H
