#ifndef PEL2D_CCKEYPADDELEGATE_H
#define PEL2D_CCKEYPADDELEGATE_H

// Keypad messages (the back and menu keys of handheld platforms) and their registration entry.
// A delegate object must also be a CCObject: its handler retains it through that base.

#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CC_DLL CCKeypadDelegate {
public:
    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}

protected:
    ~CCKeypadDelegate() {}
};

/// One registration of a keypad delegate; retains the delegate.
class CC_DLL CCKeypadHandler : public CCObject {
public:
    CCKeypadHandler();
    virtual ~CCKeypadHandler(void);

    CCKeypadDelegate* getDelegate();
    void setDelegate(CCKeypadDelegate* pDelegate);

    /// Refuses a null delegate (false).
    virtual bool initWithDelegate(CCKeypadDelegate* pDelegate);

    static CCKeypadHandler* handlerWithDelegate(CCKeypadDelegate* pDelegate);

protected:
    CCKeypadDelegate* m_pDelegate;
};

NS_CC_END

#endif  // PEL2D_CCKEYPADDELEGATE_H
