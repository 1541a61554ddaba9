// Qt input events into event records: key codes, modifier flags, buttons and positions.
#include "CCQtEventTranslation.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include <unordered_map>

// Turns Qt pointer, wheel and key events into self-contained CCPlatformEvent records. A builder
// starts from a default record and fills in what its Qt event supplies, so fields such as
// eventNumber, clickCount and isTablet leave here with their defaults. The wheel builder runs the
// pointer builder first and then adds deltas, while the key builder combines the key tables with
// the two modifier mappings. The only shared state is the pair of constant tables, built on first
// use.
NS_CC_BEGIN

namespace {

// Qt keys to the virtual key codes of the keys that carry them on a US keyboard (shifted
// symbols give the code of their key).
const std::unordered_map<int, unsigned short>& mainKeys() {
    // Both symbols of a key need an entry with the same code: Key_1 and Key_Exclam both give 0x12.
    // A key pressed with Shift and let go without it then keeps one keyCode, which the dispatcher
    // compares when it merges releases.
    static const std::unordered_map<int, unsigned short> keys = {
        {Qt::Key_A, 0x00},
        {Qt::Key_S, 0x01},
        {Qt::Key_D, 0x02},
        {Qt::Key_F, 0x03},
        {Qt::Key_H, 0x04},
        {Qt::Key_G, 0x05},
        {Qt::Key_Z, 0x06},
        {Qt::Key_X, 0x07},
        {Qt::Key_C, 0x08},
        {Qt::Key_V, 0x09},
        {Qt::Key_B, 0x0B},
        {Qt::Key_Q, 0x0C},
        {Qt::Key_W, 0x0D},
        {Qt::Key_E, 0x0E},
        {Qt::Key_R, 0x0F},
        {Qt::Key_Y, 0x10},
        {Qt::Key_T, 0x11},
        {Qt::Key_O, 0x1F},
        {Qt::Key_U, 0x20},
        {Qt::Key_I, 0x22},
        {Qt::Key_P, 0x23},
        {Qt::Key_L, 0x25},
        {Qt::Key_J, 0x26},
        {Qt::Key_K, 0x28},
        {Qt::Key_N, 0x2D},
        {Qt::Key_M, 0x2E},
        {Qt::Key_1, 0x12},
        {Qt::Key_Exclam, 0x12},
        {Qt::Key_2, 0x13},
        {Qt::Key_At, 0x13},
        {Qt::Key_3, 0x14},
        {Qt::Key_NumberSign, 0x14},
        {Qt::Key_4, 0x15},
        {Qt::Key_Dollar, 0x15},
        {Qt::Key_5, 0x17},
        {Qt::Key_Percent, 0x17},
        {Qt::Key_6, 0x16},
        {Qt::Key_AsciiCircum, 0x16},
        {Qt::Key_7, 0x1A},
        {Qt::Key_Ampersand, 0x1A},
        {Qt::Key_8, 0x1C},
        {Qt::Key_Asterisk, 0x1C},
        {Qt::Key_9, 0x19},
        {Qt::Key_ParenLeft, 0x19},
        {Qt::Key_0, 0x1D},
        {Qt::Key_ParenRight, 0x1D},
        {Qt::Key_Equal, 0x18},
        {Qt::Key_Plus, 0x18},
        {Qt::Key_Minus, 0x1B},
        {Qt::Key_Underscore, 0x1B},
        {Qt::Key_BracketRight, 0x1E},
        {Qt::Key_BraceRight, 0x1E},
        {Qt::Key_BracketLeft, 0x21},
        {Qt::Key_BraceLeft, 0x21},
        {Qt::Key_Apostrophe, 0x27},
        {Qt::Key_QuoteDbl, 0x27},
        {Qt::Key_Semicolon, 0x29},
        {Qt::Key_Colon, 0x29},
        {Qt::Key_Backslash, 0x2A},
        {Qt::Key_Bar, 0x2A},
        {Qt::Key_Comma, 0x2B},
        {Qt::Key_Less, 0x2B},
        {Qt::Key_Slash, 0x2C},
        {Qt::Key_Question, 0x2C},
        {Qt::Key_Period, 0x2F},
        {Qt::Key_Greater, 0x2F},
        {Qt::Key_QuoteLeft, 0x32},
        {Qt::Key_AsciiTilde, 0x32},
        {Qt::Key_Return, kCCKeyCodeReturn},
        {Qt::Key_Enter, 0x4C},
        {Qt::Key_Tab, kCCKeyCodeTab},
        {Qt::Key_Backtab, kCCKeyCodeTab},
        {Qt::Key_Space, kCCKeyCodeSpace},
        {Qt::Key_Backspace, kCCKeyCodeDelete},
        {Qt::Key_Escape, kCCKeyCodeEscape},
        {Qt::Key_Delete, kCCKeyCodeForwardDelete},
        {Qt::Key_Insert, 0x72},
        {Qt::Key_Help, 0x72},
        {Qt::Key_Home, 0x73},
        {Qt::Key_PageUp, 0x74},
        {Qt::Key_End, 0x77},
        {Qt::Key_PageDown, 0x79},
        {Qt::Key_Left, kCCKeyCodeLeftArrow},
        {Qt::Key_Right, kCCKeyCodeRightArrow},
        {Qt::Key_Down, kCCKeyCodeDownArrow},
        {Qt::Key_Up, kCCKeyCodeUpArrow},
        {Qt::Key_F1, 0x7A},
        {Qt::Key_F2, 0x78},
        {Qt::Key_F3, 0x63},
        {Qt::Key_F4, 0x76},
        {Qt::Key_F5, 0x60},
        {Qt::Key_F6, 0x61},
        {Qt::Key_F7, 0x62},
        {Qt::Key_F8, 0x64},
        {Qt::Key_F9, 0x65},
        {Qt::Key_F10, 0x6D},
        {Qt::Key_F11, 0x67},
        {Qt::Key_F12, 0x6F},
        {Qt::Key_F13, 0x69},
        {Qt::Key_F14, 0x6B},
        {Qt::Key_F15, 0x71},
        {Qt::Key_F16, 0x6A},
        {Qt::Key_F17, 0x40},
        {Qt::Key_F18, 0x4F},
        {Qt::Key_F19, 0x50},
        {Qt::Key_F20, 0x5A},
        {Qt::Key_Control, kCCKeyCodeCommand},
        {Qt::Key_Meta, kCCKeyCodeControl},
        {Qt::Key_Shift, kCCKeyCodeShift},
        {Qt::Key_Alt, kCCKeyCodeOption},
        {Qt::Key_AltGr, 0x3D},
        {Qt::Key_CapsLock, kCCKeyCodeCapsLock},
        {Qt::Key_VolumeUp, 0x48},
        {Qt::Key_VolumeDown, 0x49},
        {Qt::Key_VolumeMute, 0x4A},
    };
    return keys;
}

// Keypad keys share Qt key values with the main block, so they need their own table: Key_1 is 0x53
// here and 0x12 there. The codes are not consecutive (7 is 0x59, 8 is 0x5B), so they can't be
// computed from the digit.
const std::unordered_map<int, unsigned short>& keypadKeys() {
    static const std::unordered_map<int, unsigned short> keys = {
        {Qt::Key_0, 0x52},        {Qt::Key_1, 0x53},     {Qt::Key_2, 0x54},      {Qt::Key_3, 0x55},
        {Qt::Key_4, 0x56},        {Qt::Key_5, 0x57},     {Qt::Key_6, 0x58},      {Qt::Key_7, 0x59},
        {Qt::Key_8, 0x5B},        {Qt::Key_9, 0x5C},     {Qt::Key_Period, 0x41}, {Qt::Key_Comma, 0x41},
        {Qt::Key_Asterisk, 0x43}, {Qt::Key_Plus, 0x45},  {Qt::Key_Clear, 0x47},  {Qt::Key_Slash, 0x4B},
        {Qt::Key_Enter, 0x4C},    {Qt::Key_Minus, 0x4E}, {Qt::Key_Equal, 0x51},
    };
    return keys;
}

// Qt stamps input events in milliseconds. The division is done in double to keep the fraction:
// 1500 becomes 1.5.
double secondsOf(const QInputEvent& event) { return static_cast<double>(event.timestamp()) / 1000.0; }

}  // namespace

// Ctrl becomes the Command bit and Meta the Control bit, in step with ccModifierFlagOfKey;
// changing one mapping alone would make key events disagree with themselves. Qt has no modifier
// flag for Caps Lock, so that bit is not set here.
unsigned int ccModifierFlagsFromQt(Qt::KeyboardModifiers modifiers) {
    unsigned int flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= kCCEventModifierShift;
    if (modifiers & Qt::ControlModifier) flags |= kCCEventModifierCommand;
    if (modifiers & Qt::MetaModifier) flags |= kCCEventModifierControl;
    if (modifiers & Qt::AltModifier) flags |= kCCEventModifierOption;
    if (modifiers & Qt::KeypadModifier) flags |= kCCEventModifierNumericPad;
    return flags;
}

// The keypad modifier decides which table is asked first: Key_5 gives 0x57 with it and 0x17
// without.
unsigned short ccKeyCodeFromQt(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::KeypadModifier) {
        auto it = keypadKeys().find(qtKey);
        if (it != keypadKeys().end()) {
            return it->second;
        }
    }
    // Also reached by keys that carry the keypad modifier but have no keypad entry, such as
    // Key_Home, which then get their main code, 0x73.
    auto it = mainKeys().find(qtKey);
    return it != mainKeys().end() ? it->second : static_cast<unsigned short>(kCCKeyCodeUnknown);
}

// Zero means the key is not a modifier, and ccEventFromKey relies on that to choose between a
// flags change and an ordinary key event.
unsigned int ccModifierFlagOfKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Shift:
        return kCCEventModifierShift;
    case Qt::Key_Control:
        return kCCEventModifierCommand;
    case Qt::Key_Meta:
        return kCCEventModifierControl;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return kCCEventModifierOption;
    case Qt::Key_CapsLock:
        return kCCEventModifierCapsLock;
    default:
        return 0;
    }
}

// Qt buttons are single bits, and the number is the position of the lowest set bit: left 1 gives
// 0, right 2 gives 1, middle 4 gives 2, and further buttons continue from 3.
int ccButtonNumberFromQt(Qt::MouseButton button) {
    unsigned int bits = static_cast<unsigned int>(button);
    // Moves and wheel turns have no button of their own in Qt. Without this exit the loop below
    // would never find a set bit and would not end.
    if (bits == 0) {
        return kCCMouseButtonLeft;
    }
    int number = 0;
    while ((bits & 1u) == 0) {
        bits >>= 1;
        ++number;
    }
    return number;
}

CCPlatformEvent ccEventFromPointer(const QSinglePointEvent& event, CCEventKind kind, int viewHeight) {
    CCPlatformEvent record;
    record.type = kind;
    record.timestamp = secondsOf(event);
    QPointF at = event.position();
    record.x = static_cast<float>(at.x());
    // Qt measures y downwards from the top, so it is flipped: in a view 600 high, y 150 becomes
    // 450. viewHeight must be in the same units as the event's position.
    record.y = static_cast<float>(viewHeight - at.y());
    record.modifierFlags = ccModifierFlagsFromQt(event.modifiers());
    record.buttonNumber = ccButtonNumberFromQt(event.button());
    // buttons() is the state after the event, so a press gives 1 and the release of the last held
    // button gives 0.
    record.pressure = event.buttons() != Qt::NoButton ? 1.0f : 0.0f;
    return record;
}

CCPlatformEvent ccEventFromWheel(const QWheelEvent& event, int viewHeight) {
    CCPlatformEvent record = ccEventFromPointer(event, CCEventKind::ScrollWheel, viewHeight);
    QPoint pixels = event.pixelDelta();
    // A pixel delta on either axis is enough to take this branch. The flag must go with the unit,
    // because the dispatcher adds up wheel deltas only when their flags agree.
    if (!pixels.isNull()) {
        record.hasPreciseScrollingDeltas = true;
        record.scrollingDeltaX = static_cast<float>(pixels.x());
        record.scrollingDeltaY = static_cast<float>(pixels.y());
    } else {
        QPoint eighths = event.angleDelta();
        // Qt counts eighths of a degree and a usual notch is 15 degrees, so 120 is one line and 60
        // from a finer wheel is 0.5.
        record.scrollingDeltaX = static_cast<float>(eighths.x()) / 120.0f;
        record.scrollingDeltaY = static_cast<float>(eighths.y()) / 120.0f;
    }
    return record;
}

CCPlatformEvent ccEventFromKey(const QKeyEvent& event, bool pressed) {
    CCPlatformEvent record;
    record.timestamp = secondsOf(event);
    record.modifierFlags = ccModifierFlagsFromQt(event.modifiers());
    record.keyCode = ccKeyCodeFromQt(event.key(), event.modifiers());
    record.isARepeat = event.isAutoRepeat();

    // Modifier keys become FlagsChanged on both press and release, so a receiver has to look at
    // the key's bit in modifierFlags to tell which it was.
    unsigned int modifierKey = ccModifierFlagOfKey(event.key());
    if (modifierKey != 0) {
        // Qt reports the modifiers from before or after the change depending on the window
        // system; the record always carries the state after it.
        record.type = CCEventKind::FlagsChanged;
        // Setting or clearing the bit changes nothing if Qt already had it right, and the other
        // held modifiers stay. Releasing Shift while Qt still reports Shift and Ctrl leaves just
        // the Command bit.
        record.modifierFlags = pressed ? (record.modifierFlags | modifierKey) : (record.modifierFlags & ~modifierKey);
        return record;
    }
    record.type = pressed ? CCEventKind::KeyDown : CCEventKind::KeyUp;
    // The text is stored as UTF-8, so one typed character may take several bytes, and it is empty
    // for keys that produce none.
    record.characters = event.text().toStdString();
    return record;
}

NS_CC_END
