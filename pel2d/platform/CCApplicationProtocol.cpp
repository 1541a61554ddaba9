// The current application object and the frame timer's period.
#include "CCApplicationProtocol.h"

NS_CC_BEGIN

namespace {
CCApplicationProtocol* s_pCurrentApplication = nullptr;
}

CCApplicationProtocol::CCApplicationProtocol() { s_pCurrentApplication = this; }

CCApplicationProtocol::~CCApplicationProtocol() {
    if (s_pCurrentApplication == this) {
        s_pCurrentApplication = nullptr;
    }
}

CCApplicationProtocol* CCApplicationProtocol::currentApplication() { return s_pCurrentApplication; }

int CCApplicationProtocol::frameTimerSixtieths(double interval) {
    // NaN and anything below one sixtieth become one sixtieth; very long periods are capped
    // at an hour so that the conversion to int cannot overflow.
    double sixtieths = interval * 60.0;
    if (!(sixtieths >= 1.0)) {
        return 1;
    }
    if (sixtieths > 216000.0) {
        return 216000;
    }
    // 60 x (1/60) may come out a hair below 1 in double precision: allow for it before
    // truncating.
    return static_cast<int>(sixtieths + 1e-9);
}

double CCApplicationProtocol::frameTimerPeriod(double interval) {
    return static_cast<double>(static_cast<float>(frameTimerSixtieths(interval)) / 60.0f);
}

NS_CC_END
