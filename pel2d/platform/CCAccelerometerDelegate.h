#ifndef PEL2D_CCACCELEROMETERDELEGATE_H
#define PEL2D_CCACCELEROMETERDELEGATE_H

// Accelerometer samples and their receivers. Nothing on the desktop produces samples.

#include "CCPlatformMacros.h"

NS_CC_BEGIN

/// One accelerometer sample.
class CCAcceleration {
public:
    double x;
    double y;
    double z;
    double timestamp;
};

class CC_DLL CCAccelerometerDelegate {
public:
    virtual void didAccelerate(CCAcceleration* pAccelerationValue) { (void)pAccelerationValue; }

protected:
    ~CCAccelerometerDelegate() {}
};

NS_CC_END

#endif  // PEL2D_CCACCELEROMETERDELEGATE_H
