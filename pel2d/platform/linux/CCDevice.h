#ifndef PEL2D_LINUX_CCDEVICE_H
#define PEL2D_LINUX_CCDEVICE_H

// What the engine asks of the display device: its density.

#include "CCPlatformMacros.h"

NS_CC_BEGIN

class CC_DLL CCDevice
{
public:
    /// View points per inch of the GL view's screen (of the primary screen before there is a
    /// view), rounded; 160 when there is no screen at all.
    static int getDPI();

private:
    CCDevice() = delete;
};

NS_CC_END

#endif // PEL2D_LINUX_CCDEVICE_H
