#ifndef PEL2D_CCCOMMON_H
#define PEL2D_CCCOMMON_H

#include "CCPlatformMacros.h"

NS_CC_BEGIN

/// Longest message CCLog writes; longer messages are cut.
static const int kMaxLogLength = 16 * 1024 - 1;

/// Writes "Pel2d: ", the printf-style message (at most kMaxLogLength bytes) and a newline to
/// standard output, and flushes it.
void CC_DLL CCLog(const char* pszFormat, ...) CC_FORMAT_PRINTF(1, 2);

/// Writes the text and a newline to standard output (a null text writes the newline alone).
void CC_DLL CCLuaLog(const char* pszMsg);

/// Shows a message to the user: the message as the headline, the title as the smaller text
/// below it. Returns at once, without waiting for the user. A null text shows as empty.
void CC_DLL CCMessageBox(const char* pszMsg, const char* pszTitle);

/// The windowing layer installs the function that really shows message boxes. Without one (a
/// headless engine, the tests) CCMessageBox writes the texts to standard error instead.
typedef void (*CCMessageBoxHandler)(const char* pszMsg, const char* pszTitle);
void CC_DLL CCSetMessageBoxHandler(CCMessageBoxHandler handler);

NS_CC_END

#endif  // PEL2D_CCCOMMON_H
