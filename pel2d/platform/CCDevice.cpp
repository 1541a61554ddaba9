// The device density the engine works with.
#include "CCDevice.h"

NS_CC_BEGIN

int CCDevice::getDPI() {
    static const int kPointsPerInch = 160;
    return kPointsPerInch;
}

NS_CC_END
