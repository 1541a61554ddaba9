#ifndef PEL2D_CCTOUCHDISPATCHER_H
#define PEL2D_CCTOUCHDISPATCHER_H

// Routes the touch sets of the GL view to the delegates: first each touch to the targeted
// handlers by ascending priority (claiming, swallowing), then the touches not swallowed, as one
// set, to the standard handlers. Registrations and removals requested during a dispatch are
// applied when it ends.

#include "CCTouchDelegateProtocol.h"
#include "cocoa/CCObject.h"
#include "support/data_support/ccCArray.h"

NS_CC_BEGIN

class CCArray;
class CCSet;
class CCTouchHandler;

/// Touch phases, the index of each dispatch.
enum {
    CCTOUCHBEGAN,
    CCTOUCHMOVED,
    CCTOUCHENDED,
    CCTOUCHCANCELLED,

    ccTouchMax,
};

class CC_DLL CCTouchDispatcher : public CCObject, public EGLTouchDelegate {
public:
    CCTouchDispatcher();
    ~CCTouchDispatcher();

    bool init(void);

    /// While false the four entry points do nothing at all.
    bool isDispatchEvents(void);
    void setDispatchEvents(bool bDispatchEvents);

    /// Registers a delegate for sets of touches. Lower priorities are served first; among equal
    /// priorities the newest registration first. A delegate already in the list, or a null
    /// delegate, is not added.
    void addStandardDelegate(CCTouchDelegate* pDelegate, int nPriority);
    /// Registers a delegate for single touches; swallowing claimed touches hides them from
    /// every later handler.
    void addTargetedDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallowsTouches);
    void removeDelegate(CCTouchDelegate* pDelegate);
    void removeAllDelegates(void);
    /// Changes the priority of the delegate's handler (targeted list first) and re-sorts.
    void setPriority(int nPriority, CCTouchDelegate* pDelegate);

    void touches(CCSet* pTouches, CCEvent* pEvent, unsigned int uIndex);

    virtual void touchesBegan(CCSet* touches, CCEvent* pEvent);
    virtual void touchesMoved(CCSet* touches, CCEvent* pEvent);
    virtual void touchesEnded(CCSet* touches, CCEvent* pEvent);
    virtual void touchesCancelled(CCSet* touches, CCEvent* pEvent);

    CCTouchHandler* findHandler(CCTouchDelegate* pDelegate);
    CCTouchHandler* findHandler(CCArray* pArray, CCTouchDelegate* pDelegate);

    /// Registered handlers (for diagnostics and tests).
    CCArray* getTargetedHandlers() { return m_pTargetedHandlers; }
    CCArray* getStandardHandlers() { return m_pStandardHandlers; }

protected:
    void forceRemoveDelegate(CCTouchDelegate* pDelegate);
    void forceAddHandler(CCTouchHandler* pHandler, CCArray* pArray);
    /// Adds at once, or after the running dispatch.
    void addHandler(CCTouchHandler* pHandler, CCArray* pArray);
    void forceRemoveAllDelegates(void);
    void rearrangeHandlers(CCArray* pArray);

    CCArray* m_pTargetedHandlers;
    CCArray* m_pStandardHandlers;
    bool m_bLocked;
    bool m_bToAdd;
    bool m_bToRemove;
    CCArray* m_pHandlersToAdd;
    struct _ccCArray* m_pHandlersToRemove;
    bool m_bToQuit;
    bool m_bDispatchEvents;
    int m_sHandlerHelperData[ccTouchMax];  // touch type of each phase index
};

NS_CC_END

#endif  // PEL2D_CCTOUCHDISPATCHER_H
