#ifndef PEL2D_CCDEVICE_H
#define PEL2D_CCDEVICE_H

// What the engine asks of the display device: its density, in the engine's own units.

#include "CCPlatformMacros.h"

NS_CC_BEGIN

class CC_DLL CCDevice {
public:
    /// Dots per inch of the engine's points: 160, always. The scroll view divides a touch
    /// movement by it to compare the movement, in inches, with its drag threshold, so the
    /// threshold is the same number of points on every screen.
    static int getDPI();

private:
    CCDevice() = delete;
};

NS_CC_END

#endif  // PEL2D_CCDEVICE_H
