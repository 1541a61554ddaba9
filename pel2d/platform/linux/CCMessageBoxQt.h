#ifndef PEL2D_LINUX_CCMESSAGEBOXQT_H
#define PEL2D_LINUX_CCMESSAGEBOXQT_H

// CCMessageBox on the desktop: a window-modal Qt message box over the GL view's window, opened
// without a nested event loop, so it returns at once (frames and events go on) and the box
// closes itself when its "OK" button is pressed.

#include "CCPlatformMacros.h"

NS_CC_BEGIN

/// Makes CCMessageBox show its texts in such a box (done by the GL view when it is made).
void CC_DLL ccInstallQtMessageBoxHandler();

NS_CC_END

#endif  // PEL2D_LINUX_CCMESSAGEBOXQT_H
