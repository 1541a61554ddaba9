#ifndef PEL2D_EXTENSIONS_CCCONTROLUTILS_H
#define PEL2D_EXTENSIONS_CCCONTROLUTILS_H

// Helpers of the controls and the colour picker: a sprite from a sprite frame placed on a node,
// RGB <-> HSV conversions, the union of two rectangles, and a colour boxed as an object.

#include <string>

#include "ExtensionMacros.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

NS_CC_BEGIN
class CCNode;
class CCSprite;
NS_CC_END

NS_CC_EXT_BEGIN

/// Channels 0..1.
struct RGBA {
    double r;
    double g;
    double b;
    double a;
};

/// Hue in degrees 0..360 (-1 or NaN when undefined), saturation and value 0..1.
struct HSV {
    double h;
    double s;
    double v;
};

/// A colour kept in an engine container.
class CC_DLL CCColor3bObject : public CCObject {
public:
    explicit CCColor3bObject(ccColor3B s_value) : value(s_value) {}
    static CCColor3bObject* create(ccColor3B s_value);

    ccColor3B value;
};

class CC_DLL CCControlUtils {
public:
    /// A sprite of the named frame at the position with the anchor point, added to the target;
    /// null (nothing added) when the frame cache has no such frame.
    static CCSprite* addSpriteToTargetWithPosAndAnchor(const char* spriteName, CCNode* target, CCPoint pos,
                                                       CCPoint anchor);
    static HSV HSVfromRGB(RGBA value);
    static RGBA RGBfromHSV(HSV value);
    /// The smallest rectangle holding both (empty ones take part like any other).
    static CCRect CCRectUnion(const CCRect& src1, const CCRect& src2);

private:
    CCControlUtils() = delete;
};

NS_CC_EXT_END

#endif  // PEL2D_EXTENSIONS_CCCONTROLUTILS_H
