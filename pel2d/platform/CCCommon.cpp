/*
 * Writes log lines to standard output and passes message boxes to the installed handler, or to
 * standard error while none is installed.
 */
#include "CCCommon.h"

#include <cstdarg>
#include <cstdio>

NS_CC_BEGIN

namespace {
CCMessageBoxHandler s_messageBoxHandler = nullptr;
}

void CCLog(const char* pszFormat, ...) {
    char buffer[kMaxLogLength + 1];
    va_list args;
    va_start(args, pszFormat);
    vsnprintf(buffer, sizeof(buffer), pszFormat, args);
    va_end(args);

    fputs("Pel2d: ", stdout);
    // The text is already formatted, so fputs writes it as it stands and a percent sign in it is
    // not read as a format again.
    fputs(buffer, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

void CCLuaLog(const char* pszMsg) { puts(pszMsg != nullptr ? pszMsg : ""); }

void CCSetMessageBoxHandler(CCMessageBoxHandler handler) { s_messageBoxHandler = handler; }

void CCMessageBox(const char* pszMsg, const char* pszTitle) {
    const char* message = pszMsg != nullptr ? pszMsg : "";
    const char* title = pszTitle != nullptr ? pszTitle : "";
    if (s_messageBoxHandler != nullptr) {
        s_messageBoxHandler(message, title);
        return;
    }
    fprintf(stderr, "Pel2d message: %s\n%s\n", message, title);
    fflush(stderr);
}

NS_CC_END
