#ifndef PEL2D_CCCAMERA_H
#define PEL2D_CCCAMERA_H

// The per-node look-at camera, applied around the node's anchor point while it is drawn.

#include <string>

#include "cocoa/CCObject.h"
#include "kmath.h"

NS_CC_BEGIN

class CC_DLL CCCamera : public CCObject {
public:
    /// A restored camera: eye (0, 0, FLT_EPSILON), centre (0, 0, 0), up (0, 1, 0).
    CCCamera(void);
    ~CCCamera(void);

    void init(void);
    /// The text "<CCCamera | center = (x,y,z)>" with two decimals.
    const char* description(void);

    void setDirty(bool bValue) { m_bDirty = bValue; }
    bool isDirty(void) { return m_bDirty; }

    /// Back to the initial eye, centre and up, identity matrix, not dirty.
    void restore(void);
    /// Rebuilds the look-at matrix when dirty, then multiplies it onto the current matrix.
    void locate(void);

    void setEyeXYZ(float fEyeX, float fEyeY, float fEyeZ);
    void setCenterXYZ(float fCenterX, float fCenterY, float fCenterZ);
    void setUpXYZ(float fUpX, float fUpY, float fUpZ);

    void getEyeXYZ(float* pEyeX, float* pEyeY, float* pEyeZ);
    void getCenterXYZ(float* pCenterX, float* pCenterY, float* pCenterZ);
    void getUpXYZ(float* pUpX, float* pUpY, float* pUpZ);

    /// The eye's distance on the z axis after restore: FLT_EPSILON.
    static float getZEye();

protected:
    float m_fEyeX;
    float m_fEyeY;
    float m_fEyeZ;

    float m_fCenterX;
    float m_fCenterY;
    float m_fCenterZ;

    float m_fUpX;
    float m_fUpY;
    float m_fUpZ;

    bool m_bDirty;
    kmMat4 m_lookupMatrix;
};

NS_CC_END

#endif  // PEL2D_CCCAMERA_H
