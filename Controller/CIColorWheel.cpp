// Hue and saturation from wheel geometry.
#include "CIColorWheel.h"

#include <algorithm>
#include <cmath>

#include "CCControlUtils.h"

using pel2d::extension::CCControlUtils;
using pel2d::extension::HSV;
using pel2d::extension::RGBA;

// Turns an offset from a wheel's centre into hue and saturation, and an HSV triple into 8-bit
// channels.
double ciWheelHue(double dx, double dy) {
    if (dx == 0 && dy == 0) {
        return 0;
    }
    double degrees = std::atan2(dy, dx) * 180.0 / M_PI;
    if (degrees < 0) {
        degrees += 360.0;
    }
    // Adding 360 to a tiny negative angle can round to exactly 360, which has to wrap to 0.
    return degrees >= 360.0 ? 0.0 : degrees;
}

bool ciWheelHueSaturation(double dx, double dy, double radius, double* hue, double* saturation) {
    double distance = std::sqrt(dx * dx + dy * dy);
    // The negated test also turns away a NaN radius, and a zero one before the division below.
    if (!(radius > 0) || distance > radius) {
        return false;
    }
    *hue = ciWheelHue(dx, dy);
    *saturation = std::min(1.0, distance / radius);
    return true;
}

void ciColorFromHSV(double hue, double saturation, double value, int* r, int* g, int* b) {
    HSV hsv;
    hsv.h = hue;
    hsv.s = saturation;
    hsv.v = value;
    RGBA rgb = CCControlUtils::RGBfromHSV(hsv);
    *r = static_cast<int>(rgb.r * 255.0);
    *g = static_cast<int>(rgb.g * 255.0);
    *b = static_cast<int>(rgb.b * 255.0);
}
