#ifndef PEL2D_CCAFFINETRANSFORM_H
#define PEL2D_CCAFFINETRANSFORM_H

#include "CCGeometry.h"
#include "CCPlatformMacros.h"

NS_CC_BEGIN

/// A 2-D affine transform: (x, y) maps to (a·x + c·y + tx, b·x + d·y + ty).
struct CCAffineTransform {
    float a, b, c, d;
    float tx, ty;
};

CC_DLL CCAffineTransform __CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
#define CCAffineTransformMake __CCAffineTransformMake

CC_DLL CCPoint __CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t);
#define CCPointApplyAffineTransform __CCPointApplyAffineTransform

CC_DLL CCSize __CCSizeApplyAffineTransform(const CCSize& size, const CCAffineTransform& t);
#define CCSizeApplyAffineTransform __CCSizeApplyAffineTransform

CC_DLL CCAffineTransform CCAffineTransformMakeIdentity();
/// The bounding box of the four transformed corners.
CC_DLL CCRect CCRectApplyAffineTransform(const CCRect& rect, const CCAffineTransform& anAffineTransform);

CC_DLL CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, float tx, float ty);
/// Rotation by anAngle radians.
CC_DLL CCAffineTransform CCAffineTransformRotate(const CCAffineTransform& aTransform, float anAngle);
CC_DLL CCAffineTransform CCAffineTransformScale(const CCAffineTransform& t, float sx, float sy);
/// t1 followed by t2.
CC_DLL CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2);
CC_DLL bool CCAffineTransformEqualToTransform(const CCAffineTransform& t1, const CCAffineTransform& t2);
/// The inverse; a singular transform gives non-finite values.
CC_DLL CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t);

/// Fills a column-major 4 x 4 GL matrix (16 floats) from the transform.
CC_DLL void CGAffineToGL(const CCAffineTransform* t, float* m);
/// Reads a transform back from a column-major 4 x 4 GL matrix.
CC_DLL void GLToCGAffine(const float* m, CCAffineTransform* t);

extern CC_DLL const CCAffineTransform CCAffineTransformIdentity;

NS_CC_END

#endif  // PEL2D_CCAFFINETRANSFORM_H
