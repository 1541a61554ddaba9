#ifndef PEL2D_CCIMEDISPATCHER_H
#define PEL2D_CCIMEDISPATCHER_H

// The input-method router: typed text goes to the one attached delegate, keyboard
// notifications to every delegate, newest first.

#include "CCIMEDelegate.h"

NS_CC_BEGIN

class CC_DLL CCIMEDispatcher {
public:
    ~CCIMEDispatcher();

    static CCIMEDispatcher* sharedDispatcher();

    void dispatchInsertText(const char* pText, int nLen);
    void dispatchDeleteBackward();
    /// The attached delegate's text, or "" when there is none.
    const char* getContentText();

    void dispatchKeyboardWillShow(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(CCIMEKeyboardNotificationInfo& info);

    /// The attached delegate, or null.
    CCIMEDelegate* attachedDelegate();

protected:
    friend class CCIMEDelegate;

    void addDelegate(CCIMEDelegate* pDelegate);
    bool attachDelegateWithIME(CCIMEDelegate* pDelegate);
    bool detachDelegateWithIME(CCIMEDelegate* pDelegate);
    void removeDelegate(CCIMEDelegate* pDelegate);

private:
    CCIMEDispatcher();

    class Impl;
    Impl* m_pImpl;
};

NS_CC_END

#endif  // PEL2D_CCIMEDISPATCHER_H
