// The text each input mode of an edit box accepts.
#include "CCEditBoxTypes.h"

#include <cstring>

// Decides whether a whole candidate text may stand in a field. Line breaks are refused before the
// mode is looked at; then the number and phone modes check each character, and the rest accept
// what is left.
NS_CC_EXT_BEGIN

namespace {

bool isNumberSoFar(const std::string& text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    bool point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        // Only the first point is taken here; in "1.2.3" the second one falls through to the digit
        // test and fails.
        if (c == '.' && !point) {
            point = true;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ccEditBoxTextFitsInputMode(EditBoxInputMode mode, const std::string& utf8) {
    if (utf8.find_first_of("\r\n") != std::string::npos) {
        return false;  // every mode is one line
    }
    switch (mode) {
    case kEditBoxInputModeNumeric:
    case kEditBoxInputModeDecimal:
        return isNumberSoFar(utf8);
    case kEditBoxInputModePhoneNumber:
        for (char c : utf8) {
            // strchr also matches the terminating zero of its list, so an embedded zero byte has
            // to be excluded first.
            if (!((c >= '0' && c <= '9') || (c != '\0' && std::strchr(" +-()*#", c) != NULL))) {
                return false;
            }
        }
        return true;
    default:
        return true;
    }
}

NS_CC_EXT_END
