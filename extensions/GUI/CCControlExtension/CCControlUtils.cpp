// Colour-space conversions and geometry helpers of the controls.
#include "CCControlUtils.h"

#include <algorithm>
#include <cmath>

#include "sprite_nodes/CCSprite.h"

// Gives the controls stateless helpers for placing sprites, converting colours and joining
// rectangles. The two colour conversions undo each other for RGB, but alpha is not carried: the
// way back sets it to 1.
NS_CC_EXT_BEGIN

CCColor3bObject* CCColor3bObject::create(ccColor3B s_value) {
    CCColor3bObject* object = new CCColor3bObject(s_value);
    object->autorelease();
    return object;
}

CCSprite* CCControlUtils::addSpriteToTargetWithPosAndAnchor(const char* spriteName, CCNode* target, CCPoint pos,
                                                            CCPoint anchor) {
    // The returned sprite belongs to the target's child list; the caller gets a borrowed pointer.
    CCSprite* sprite = CCSprite::createWithSpriteFrameName(spriteName);
    if (sprite == NULL) {
        return NULL;
    }
    sprite->setPosition(pos);
    sprite->setAnchorPoint(anchor);
    target->addChild(sprite);
    return sprite;
}

HSV CCControlUtils::HSVfromRGB(RGBA value) {
    HSV out;
    double min = std::min(value.r, std::min(value.g, value.b));
    double max = std::max(value.r, std::max(value.g, value.b));
    out.v = max;
    if (!(max > 0.0)) {
        // black: the hue is undefined
        out.s = 0.0;
        out.h = -1;
        return out;
    }
    // For a grey, delta is 0 and the hue becomes 0/0, which is NaN, with a saturation of 0;
    // RGBfromHSV tests the saturation first and never reads that hue.
    double delta = max - min;
    out.s = delta / max;
    // The largest channel picks the sector. For (0.2, 0.4, 0.6) blue leads: 4 + (0.2 - 0.4) / 0.4
    // = 3.5, times 60 gives 210 degrees.
    if (value.r >= max) {
        out.h = (value.g - value.b) / delta;
    } else if (value.g >= max) {
        out.h = 2.0 + (value.b - value.r) / delta;
    } else {
        out.h = 4.0 + (value.r - value.g) / delta;
    }
    out.h *= 60.0;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -30, stored as 330.
    if (out.h < 0.0) {
        out.h += 360.0;
    }
    return out;
}

RGBA CCControlUtils::RGBfromHSV(HSV value) {
    RGBA out;
    out.a = 1;
    if (!(value.s > 0.0)) {
        // without saturation the hue plays no part (it is undefined for a grey or for black):
        // the colour is the grey of its value
        out.r = value.v;
        out.g = value.v;
        out.b = value.v;
        return out;
    }
    double hh = value.h;
    if (!(hh < 360.0))  // 360 and more count as 0; so does an undefined hue here
    {
        hh = 0.0;
    }
    hh /= 60.0;
    // Splits the hue into a sector and the fraction within it. Hue 210 gives sector 3 and 0.5;
    // with saturation 2/3 and value 0.6, p is 0.2 and q is 0.4, so the result is (0.2, 0.4, 0.6).
    long i = static_cast<long>(hh);
    double ff = hh - static_cast<double>(i);
    double p = value.v * (1.0 - value.s);
    double q = value.v * (1.0 - (value.s * ff));
    double t = value.v * (1.0 - (value.s * (1.0 - ff)));
    switch (i) {
    case 0:
        out.r = value.v;
        out.g = t;
        out.b = p;
        break;
    case 1:
        out.r = q;
        out.g = value.v;
        out.b = p;
        break;
    case 2:
        out.r = p;
        out.g = value.v;
        out.b = t;
        break;
    case 3:
        out.r = p;
        out.g = q;
        out.b = value.v;
        break;
    case 4:
        out.r = t;
        out.g = p;
        out.b = value.v;
        break;
    default:
        out.r = value.v;
        out.g = p;
        out.b = q;
        break;
    }
    return out;
}

CCRect CCControlUtils::CCRectUnion(const CCRect& src1, const CCRect& src2) {
    float x1 = std::min(src1.getMinX(), src2.getMinX());
    float y1 = std::min(src1.getMinY(), src2.getMinY());
    float x2 = std::max(src1.getMaxX(), src2.getMaxX());
    float y2 = std::max(src1.getMaxY(), src2.getMaxY());
    // Edges are turned back into a size: x from 0 to 10 joined with 20 to 30 gives a width of 30,
    // gap included.
    return CCRect(x1, y1, x2 - x1, y2 - y1);
}

NS_CC_EXT_END
