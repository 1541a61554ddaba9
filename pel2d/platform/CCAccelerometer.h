#ifndef PEL2D_CCACCELEROMETER_H
#define PEL2D_CCACCELEROMETER_H

// The desktop accelerometer: there is no sensor, so it accepts a delegate and an interval and
// never produces a sample.

#include "CCAccelerometerDelegate.h"

NS_CC_BEGIN

class CC_DLL CCAccelerometer {
public:
    CCAccelerometer() {}
    ~CCAccelerometer() {}

    void setDelegate(CCAccelerometerDelegate* pDelegate) { (void)pDelegate; }
    void setAccelerometerInterval(float interval) { (void)interval; }
};

NS_CC_END

#endif  // PEL2D_CCACCELEROMETER_H
