#ifndef PEL2D_LINUX_CCQTEVENTTRANSLATION_H
#define PEL2D_LINUX_CCQTEVENTTRANSLATION_H

// Qt input events turned into the platform's event records: positions flipped to the view's
// bottom-left origin, Qt keys mapped to virtual key codes, Qt modifiers to modifier flags (Ctrl
// to Command, Meta to Control, Alt to Option), buttons to button numbers.

#include <Qt>

#include "CCPlatformEvent.h"

class QKeyEvent;
class QSinglePointEvent;
class QWheelEvent;

NS_CC_BEGIN

/// The modifier flag bits of Qt's modifiers.
unsigned int ccModifierFlagsFromQt(Qt::KeyboardModifiers modifiers);

/// The virtual key code of a Qt key (on the keypad when the modifiers say so), or
/// kCCKeyCodeUnknown.
unsigned short ccKeyCodeFromQt(int qtKey, Qt::KeyboardModifiers modifiers);

/// The modifier flag a modifier key stands for (Shift, Ctrl, Meta, Alt, AltGr, Caps Lock), or 0
/// for any other key.
unsigned int ccModifierFlagOfKey(int qtKey);

/// 0 for the left button, 1 right, 2 middle, 3 and up for the extra buttons.
int ccButtonNumberFromQt(Qt::MouseButton button);

/// A mouse, enter or tablet event of a view viewHeight points high; the kind, the event number
/// and the button are the caller's.
CCPlatformEvent ccEventFromPointer(const QSinglePointEvent& event, CCEventKind kind, int viewHeight);

/// A wheel turn; notched wheels give lines (120 eighths of a degree make one), touchpads give
/// view points.
CCPlatformEvent ccEventFromWheel(const QWheelEvent& event, int viewHeight);

/// A key press or release. A modifier key becomes a FlagsChanged record whose flags already
/// include (press) or lack (release) that key.
CCPlatformEvent ccEventFromKey(const QKeyEvent& event, bool pressed);

NS_CC_END

#endif  // PEL2D_LINUX_CCQTEVENTTRANSLATION_H
