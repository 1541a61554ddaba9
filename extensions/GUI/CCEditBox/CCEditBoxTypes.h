#ifndef PEL2D_EXTENSIONS_CCEDITBOXTYPES_H
#define PEL2D_EXTENSIONS_CCEDITBOXTYPES_H

// The kinds of keyboard, capitalisation and return key an edit box asks its back end for, and
// the text each input mode accepts, which every back end applies to typed and pasted text alike.

#include <string>

#include "ExtensionMacros.h"

NS_CC_EXT_BEGIN

enum KeyboardReturnType {
    kKeyboardReturnTypeDefault = 0,
    kKeyboardReturnTypeDone,
    kKeyboardReturnTypeSend,
    kKeyboardReturnTypeSearch,
    kKeyboardReturnTypeGo
};

enum EditBoxInputMode {
    kEditBoxInputModeAny = 0,      // any text
    kEditBoxInputModeEmailAddr,    // any text (no check beyond one line)
    kEditBoxInputModeNumeric,      // a number: optional sign, digits, at most one '.'
    kEditBoxInputModePhoneNumber,  // digits, spaces and + - ( ) * #
    kEditBoxInputModeUrl,          // any text (no check beyond one line)
    kEditBoxInputModeDecimal,      // as numeric
    kEditBoxInputModeSingleLine    // any text on one line
};

enum EditBoxInputFlag {
    kEditBoxInputFlagPassword = 0,  // the text is not shown
    kEditBoxInputFlagSensitive,
    kEditBoxInputFlagInitialCapsWord,
    kEditBoxInputFlagInitialCapsSentence,
    kEditBoxInputFlagInitialCapsAllCharacters
};

/// Whether the whole UTF-8 text is allowed in the mode, including the part-typed forms of a
/// number ("", "-", "3.").
bool ccEditBoxTextFitsInputMode(EditBoxInputMode mode, const std::string& utf8);

NS_CC_EXT_END

#endif  // PEL2D_EXTENSIONS_CCEDITBOXTYPES_H
