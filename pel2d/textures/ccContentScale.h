/*
 * Converts rectangles, points and sizes between points and pixels, multiplying by the director's
 * current factor in one direction and dividing by it in the other. The factor is fetched again on
 * each call, so a converted value goes stale when the factor changes.
 */
#ifndef PEL2D_CCCONTENTSCALE_H
#define PEL2D_CCCONTENTSCALE_H

// Points and pixels: pixels = points x the director's content scale factor.

#include "CCDirector.h"
#include "cocoa/CCGeometry.h"

NS_CC_BEGIN

inline float ccContentScaleFactor() { return CCDirector::sharedDirector()->getContentScaleFactor(); }

// With a factor of 2, origin (10, 20) and size 30 x 40 become (20, 40) and 60 x 80.
inline CCRect ccRectPointsToPixels(const CCRect& r) {
    float s = ccContentScaleFactor();
    return CCRect(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}

inline CCRect ccRectPixelsToPoints(const CCRect& r) {
    float s = ccContentScaleFactor();
    return CCRect(r.origin.x / s, r.origin.y / s, r.size.width / s, r.size.height / s);
}

inline CCPoint ccPointPointsToPixels(const CCPoint& p) {
    float s = ccContentScaleFactor();
    return CCPoint(p.x * s, p.y * s);
}

inline CCPoint ccPointPixelsToPoints(const CCPoint& p) {
    float s = ccContentScaleFactor();
    return CCPoint(p.x / s, p.y / s);
}

inline CCSize ccSizePointsToPixels(const CCSize& z) {
    float s = ccContentScaleFactor();
    return CCSize(z.width * s, z.height * s);
}

inline CCSize ccSizePixelsToPoints(const CCSize& z) {
    float s = ccContentScaleFactor();
    return CCSize(z.width / s, z.height / s);
}

NS_CC_END

#endif  // PEL2D_CCCONTENTSCALE_H
