#ifndef PEL2D_LINUX_CCPLATFORMEVENT_H
#define PEL2D_LINUX_CCPLATFORMEVENT_H

// The input event record of the desktop platform: a copy of one window-system input event with
// everything the engine and the application read of it (kind, position in the view, button,
// click count, modifier flags, key code and typed text, wheel deltas, pen pressure). The GL view
// makes one for every mouse, wheel, key, enter, leave and tablet event; the event dispatcher's
// queue keeps copies, so a record outlives the window system's event.
//
// Positions are in view points with the origin at the bottom left of the view (y up). Key codes
// are the desktop's virtual key codes of the physical key (kCCKeyCode... below: 53 is Escape),
// and modifier flags the kCCEventModifier... bits; the Ctrl key sets the Command bit, so the
// shortcuts the engine and the application know as Command-key shortcuts are Ctrl-key ones.

#include <cstdint>
#include <string>

#include "CCPlatformMacros.h"

NS_CC_BEGIN

/// What happened. The values are those of the desktop event types the engine was written for.
enum class CCEventKind : int {
    None = 0,
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    RightMouseDragged = 7,
    MouseEntered = 8,
    MouseExited = 9,
    KeyDown = 10,
    KeyUp = 11,
    FlagsChanged = 12,
    ScrollWheel = 22,
    TabletPoint = 23,
    TabletProximity = 24,
    OtherMouseDown = 25,
    OtherMouseUp = 26,
    OtherMouseDragged = 27,
    TouchesBegan = 100,
    TouchesMoved = 101,
    TouchesEnded = 102,
    TouchesCancelled = 103,
};

/// Modifier flag bits (CCPlatformEvent::modifierFlags).
enum : unsigned int {
    kCCEventModifierCapsLock = 1u << 16,
    kCCEventModifierShift = 1u << 17,
    /// The Meta (Super) key.
    kCCEventModifierControl = 1u << 18,
    /// The Alt key.
    kCCEventModifierOption = 1u << 19,
    /// The Ctrl key.
    kCCEventModifierCommand = 1u << 20,
    /// The key is on the numeric keypad.
    kCCEventModifierNumericPad = 1u << 21,
};

/// Virtual key codes of the keys the engine and the application name.
enum : unsigned short {
    kCCKeyCodeA = 0x00,
    kCCKeyCodeZ = 0x06,
    kCCKeyCodeReturn = 0x24,
    kCCKeyCodeTab = 0x30,
    kCCKeyCodeSpace = 0x31,
    kCCKeyCodeDelete = 0x33,
    kCCKeyCodeEscape = 0x35,
    kCCKeyCodeCommand = 0x37,
    kCCKeyCodeShift = 0x38,
    kCCKeyCodeCapsLock = 0x39,
    kCCKeyCodeOption = 0x3A,
    kCCKeyCodeControl = 0x3B,
    kCCKeyCodeForwardDelete = 0x75,
    kCCKeyCodeLeftArrow = 0x7B,
    kCCKeyCodeRightArrow = 0x7C,
    kCCKeyCodeDownArrow = 0x7D,
    kCCKeyCodeUpArrow = 0x7E,
    /// A key without a virtual key code.
    kCCKeyCodeUnknown = 0xFFFF,
};

/// Mouse button numbers (CCPlatformEvent::buttonNumber).
enum : int {
    kCCMouseButtonLeft = 0,
    kCCMouseButtonRight = 1,
    kCCMouseButtonMiddle = 2,
};

struct CC_DLL CCPlatformEvent {
    CCEventKind type = CCEventKind::None;
    /// Seconds, on the window system's event clock.
    double timestamp = 0.0;
    /// Mouse and tablet events: the number of the press, shared by its drags and its release
    /// (a new number for every press). 0 for other events.
    int64_t eventNumber = 0;
    /// Position in the view, view points, origin at the bottom left.
    float x = 0.0f;
    float y = 0.0f;
    /// The button that changed (presses, releases) or the lowest one held (drags).
    int buttonNumber = kCCMouseButtonLeft;
    int clickCount = 0;
    unsigned int modifierFlags = 0;

    /// Key events: the virtual key code, the typed text (UTF-8), and whether the key repeats.
    unsigned short keyCode = kCCKeyCodeUnknown;
    std::string characters;
    bool isARepeat = false;

    /// Wheel: lines for a notched wheel, view points when hasPreciseScrollingDeltas. Positive y
    /// when the wheel turns away from the user.
    float scrollingDeltaX = 0.0f;
    float scrollingDeltaY = 0.0f;
    bool hasPreciseScrollingDeltas = false;

    /// 0-1: a pen's pressure; for a mouse 1 while a button is held, else 0.
    float pressure = 0.0f;
    /// The event comes from a tablet pen.
    bool isTablet = false;
    /// Tablet proximity: the pen arrives (true) or leaves (false).
    bool isEnteringProximity = false;
};

/// True for the kinds that only say where the pointer is now (moves and drags): a later one of
/// the same kind makes an earlier one stale.
bool CC_DLL ccEventIsPointerMove(CCEventKind kind);

NS_CC_END

#endif  // PEL2D_LINUX_CCPLATFORMEVENT_H
