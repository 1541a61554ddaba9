#ifndef PEL2D_CCTOUCHDELEGATEPROTOCOL_H
#define PEL2D_CCTOUCHDELEGATEPROTOCOL_H

// The interfaces of touch receivers. A CCTouchDelegate object must also be a CCObject: the
// dispatcher's handlers retain it through that base.

#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CCTouch;
class CCEvent;
class CCSet;

class CC_DLL CCTouchDelegate {
public:
    CCTouchDelegate() {}
    virtual ~CCTouchDelegate() {}

    /// One touch at a time (targeted handlers). True claims the touch: its moves, end or
    /// cancel then come to this delegate.
    virtual bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
        CC_UNUSED_PARAM(pTouch);
        CC_UNUSED_PARAM(pEvent);
        return false;
    }
    virtual void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {
        CC_UNUSED_PARAM(pTouch);
        CC_UNUSED_PARAM(pEvent);
    }
    virtual void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {
        CC_UNUSED_PARAM(pTouch);
        CC_UNUSED_PARAM(pEvent);
    }
    virtual void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) {
        CC_UNUSED_PARAM(pTouch);
        CC_UNUSED_PARAM(pEvent);
    }

    /// All touches at once (standard handlers): the touches no swallowing handler claimed.
    virtual void ccTouchesBegan(CCSet* pTouches, CCEvent* pEvent) {
        CC_UNUSED_PARAM(pTouches);
        CC_UNUSED_PARAM(pEvent);
    }
    virtual void ccTouchesMoved(CCSet* pTouches, CCEvent* pEvent) {
        CC_UNUSED_PARAM(pTouches);
        CC_UNUSED_PARAM(pEvent);
    }
    virtual void ccTouchesEnded(CCSet* pTouches, CCEvent* pEvent) {
        CC_UNUSED_PARAM(pTouches);
        CC_UNUSED_PARAM(pEvent);
    }
    virtual void ccTouchesCancelled(CCSet* pTouches, CCEvent* pEvent) {
        CC_UNUSED_PARAM(pTouches);
        CC_UNUSED_PARAM(pEvent);
    }
};

/// The receiver of the touch sets a GL view produces (the director's touch dispatcher).
class CC_DLL EGLTouchDelegate {
public:
    virtual void touchesBegan(CCSet* touches, CCEvent* pEvent) = 0;
    virtual void touchesMoved(CCSet* touches, CCEvent* pEvent) = 0;
    virtual void touchesEnded(CCSet* touches, CCEvent* pEvent) = 0;
    virtual void touchesCancelled(CCSet* touches, CCEvent* pEvent) = 0;

    virtual ~EGLTouchDelegate() {}
};

NS_CC_END

#endif  // PEL2D_CCTOUCHDELEGATEPROTOCOL_H
