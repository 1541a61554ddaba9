#ifndef PEL2D_CCGEOMETRY_H
#define PEL2D_CCGEOMETRY_H

#include "CCPlatformMacros.h"

NS_CC_BEGIN

/// A position or vector in points (single precision).
class CC_DLL CCPoint {
public:
    float x;
    float y;

    constexpr CCPoint() : x(0.0f), y(0.0f) {}
    constexpr CCPoint(float x_, float y_) : x(x_), y(y_) {}
    constexpr CCPoint(const CCPoint& other) = default;
    CCPoint& operator=(const CCPoint& other) = default;

    void setPoint(float x_, float y_) {
        x = x_;
        y = y_;
    }
    /// Each coordinate differs by less than FLT_EPSILON.
    bool equals(const CCPoint& target) const;
};

/// An extent in points.
class CC_DLL CCSize {
public:
    float width;
    float height;

    constexpr CCSize() : width(0.0f), height(0.0f) {}
    constexpr CCSize(float width_, float height_) : width(width_), height(height_) {}
    constexpr CCSize(const CCSize& other) = default;
    CCSize& operator=(const CCSize& other) = default;

    void setSize(float width_, float height_) {
        width = width_;
        height = height_;
    }
    bool equals(const CCSize& target) const;
};

/// An axis-aligned rectangle; a negative width or height is kept as given.
class CC_DLL CCRect {
public:
    CCPoint origin;
    CCSize size;

    constexpr CCRect() {}
    constexpr CCRect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr CCRect(const CCRect& other) = default;
    CCRect& operator=(const CCRect& other) = default;

    void setRect(float x, float y, float width, float height) {
        origin.x = x;
        origin.y = y;
        size.width = width;
        size.height = height;
    }

    float getMinX() const { return origin.x; }
    float getMidX() const;
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const;
    float getMaxY() const { return origin.y + size.height; }

    bool equals(const CCRect& rect) const;
    /// All four bounds inclusive.
    bool containsPoint(const CCPoint& point) const;
    /// Rectangles that share only an edge intersect.
    bool intersectsRect(const CCRect& rect) const;
};

#define CCPointMake(x, y) ::pel2d::CCPoint((float)(x), (float)(y))
#define CCSizeMake(width, height) ::pel2d::CCSize((float)(width), (float)(height))
#define CCRectMake(x, y, width, height) ::pel2d::CCRect((float)(x), (float)(y), (float)(width), (float)(height))

extern const CCPoint CCPointZero;
extern const CCSize CCSizeZero;
extern const CCRect CCRectZero;

/// Parsers of the geometry texts {x,y}, {w,h} and {{x,y},{w,h}}. Text outside the
/// grammar gives the zero value.
CCPoint CCPointFromString(const char* pszContent);
CCSize CCSizeFromString(const char* pszContent);
CCRect CCRectFromString(const char* pszContent);

NS_CC_END

#endif  // PEL2D_CCGEOMETRY_H
