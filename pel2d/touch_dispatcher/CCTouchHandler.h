#ifndef PEL2D_CCTOUCHHANDLER_H
#define PEL2D_CCTOUCHHANDLER_H

// One registration of a touch delegate with the dispatcher: standard (sets of touches) or
// targeted (one touch at a time, with claiming and swallowing). A handler retains its delegate.

#include "CCTouchDelegateProtocol.h"
#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CCSet;

class CC_DLL CCTouchHandler : public CCObject {
public:
    CCTouchHandler();
    virtual ~CCTouchHandler(void);

    CCTouchDelegate* getDelegate();
    /// Retains the new delegate, then releases the old one.
    void setDelegate(CCTouchDelegate* pDelegate);

    int getPriority(void);
    void setPriority(int nPriority);

    int getEnabledSelectors(void);
    void setEnalbedSelectors(int nValue);

    /// Refuses a null delegate (false).
    virtual bool initWithDelegate(CCTouchDelegate* pDelegate, int nPriority);

    /// An autoreleased handler, or null for a null delegate.
    static CCTouchHandler* handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority);

protected:
    CCTouchDelegate* m_pDelegate;
    int m_nPriority;
    int m_nEnabledSelectors;
};

class CC_DLL CCStandardTouchHandler : public CCTouchHandler {
public:
    virtual bool initWithDelegate(CCTouchDelegate* pDelegate, int nPriority);

    static CCStandardTouchHandler* handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority);
};

class CC_DLL CCTargetedTouchHandler : public CCTouchHandler {
public:
    CCTargetedTouchHandler();
    ~CCTargetedTouchHandler(void);

    bool isSwallowsTouches(void);
    void setSwallowsTouches(bool bSwallowsTouches);

    /// The touches this handler's delegate claimed that have not ended or been cancelled.
    CCSet* getClaimedTouches(void);

    bool initWithDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallow);

    static CCTargetedTouchHandler* handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallow);

protected:
    bool m_bSwallowsTouches;
    CCSet* m_pClaimedTouches;
};

NS_CC_END

#endif  // PEL2D_CCTOUCHHANDLER_H
