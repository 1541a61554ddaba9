#ifndef PEL2D_LINUX_CCEVENTDELEGATE_H
#define PEL2D_LINUX_CCEVENTDELEGATE_H

// The receivers of the input events that do not become touches: mouse, keyboard and touchpad
// delegates of the event dispatcher. Each handler returns true to swallow the event (delegates
// after it in the list do not see it). A delegate is asked only about the events its mask
// names; the mask is read once, when the delegate is registered. A delegate that is also a
// CCObject is retained while it is registered.

#include "CCPlatformEvent.h"

NS_CC_BEGIN

/// Mouse delegate mask bits.
enum : unsigned int {
    kCCMouseEventDown = 0x1,
    kCCMouseEventMoved = 0x2,
    kCCMouseEventDragged = 0x4,
    kCCMouseEventUp = 0x8,
    kCCMouseEventRightDown = 0x10,
    kCCMouseEventRightDragged = 0x20,
    kCCMouseEventRightUp = 0x40,
    kCCMouseEventOtherDown = 0x80,
    kCCMouseEventOtherDragged = 0x100,
    kCCMouseEventOtherUp = 0x200,
    kCCMouseEventScrollWheel = 0x400,
    kCCMouseEventEntered = 0x800,
    kCCMouseEventExited = 0x1000,
    kCCMouseEventAll = 0x1FFF,
};

/// Keyboard delegate mask bits.
enum : unsigned int {
    kCCKeyboardEventKeyUp = 0x1,
    kCCKeyboardEventKeyDown = 0x2,
    kCCKeyboardEventFlagsChanged = 0x4,
    kCCKeyboardEventAll = 0x7,
};

/// Touchpad delegate mask bits.
enum : unsigned int {
    kCCTouchEventBegan = 0x2000,
    kCCTouchEventMoved = 0x4000,
    kCCTouchEventEnded = 0x8000,
    kCCTouchEventCancelled = 0x10000,
    kCCTouchEventAll = 0x1E000,
};

class CC_DLL CCMouseEventDelegate {
public:
    virtual ~CCMouseEventDelegate() {}
    virtual unsigned int mouseEventMask() const { return kCCMouseEventAll; }

    virtual bool ccMouseDown(const CCPlatformEvent&) { return false; }
    virtual bool ccMouseMoved(const CCPlatformEvent&) { return false; }
    virtual bool ccMouseDragged(const CCPlatformEvent&) { return false; }
    virtual bool ccMouseUp(const CCPlatformEvent&) { return false; }
    virtual bool ccRightMouseDown(const CCPlatformEvent&) { return false; }
    virtual bool ccRightMouseDragged(const CCPlatformEvent&) { return false; }
    virtual bool ccRightMouseUp(const CCPlatformEvent&) { return false; }
    virtual bool ccOtherMouseDown(const CCPlatformEvent&) { return false; }
    virtual bool ccOtherMouseDragged(const CCPlatformEvent&) { return false; }
    virtual bool ccOtherMouseUp(const CCPlatformEvent&) { return false; }
    virtual bool ccScrollWheel(const CCPlatformEvent&) { return false; }
    virtual bool ccMouseEntered(const CCPlatformEvent&) { return false; }
    virtual bool ccMouseExited(const CCPlatformEvent&) { return false; }
};

class CC_DLL CCKeyboardEventDelegate {
public:
    virtual ~CCKeyboardEventDelegate() {}
    virtual unsigned int keyboardEventMask() const { return kCCKeyboardEventAll; }

    virtual bool ccKeyUp(const CCPlatformEvent&) { return false; }
    virtual bool ccKeyDown(const CCPlatformEvent&) { return false; }
    virtual bool ccFlagsChanged(const CCPlatformEvent&) { return false; }
};

class CC_DLL CCTouchEventDelegate {
public:
    virtual ~CCTouchEventDelegate() {}
    virtual unsigned int touchEventMask() const { return kCCTouchEventAll; }

    virtual bool ccTouchesBeganWithEvent(const CCPlatformEvent&) { return false; }
    virtual bool ccTouchesMovedWithEvent(const CCPlatformEvent&) { return false; }
    virtual bool ccTouchesEndedWithEvent(const CCPlatformEvent&) { return false; }
    virtual bool ccTouchesCancelledWithEvent(const CCPlatformEvent&) { return false; }
};

NS_CC_END

#endif  // PEL2D_LINUX_CCEVENTDELEGATE_H
