#ifndef PEL2D_CCIMEDELEGATE_H
#define PEL2D_CCIMEDELEGATE_H

// Receivers of typed text and on-screen keyboard notifications. Every delegate is known to the
// shared CCIMEDispatcher for exactly its own lifetime.

#include "cocoa/CCGeometry.h"

NS_CC_BEGIN

/// The keyboard's begin and end rectangles and its animation duration.
typedef struct {
    CCRect begin;
    CCRect end;
    float duration;
} CCIMEKeyboardNotificationInfo;

class CC_DLL CCIMEDelegate {
public:
    /// Unregisters from the shared dispatcher (an attached delegate is detached silently).
    virtual ~CCIMEDelegate();

    /// Asks the shared dispatcher to make this the attached delegate.
    virtual bool attachWithIME();
    virtual bool detachWithIME();

protected:
    friend class CCIMEDispatcher;

    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}
    virtual void insertText(const char* text, int len) {
        CC_UNUSED_PARAM(text);
        CC_UNUSED_PARAM(len);
    }
    virtual void deleteBackward() {}
    virtual const char* getContentText() { return 0; }

    virtual void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) { CC_UNUSED_PARAM(info); }
    virtual void keyboardDidShow(CCIMEKeyboardNotificationInfo& info) { CC_UNUSED_PARAM(info); }
    virtual void keyboardWillHide(CCIMEKeyboardNotificationInfo& info) { CC_UNUSED_PARAM(info); }
    virtual void keyboardDidHide(CCIMEKeyboardNotificationInfo& info) { CC_UNUSED_PARAM(info); }

    /// Registers with the shared dispatcher.
    CCIMEDelegate();
};

NS_CC_END

#endif  // PEL2D_CCIMEDELEGATE_H
