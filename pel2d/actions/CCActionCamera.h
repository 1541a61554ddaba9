#ifndef PEL2D_CCACTIONCAMERA_H
#define PEL2D_CCACTIONCAMERA_H

// Actions that move the eye of a node's camera. CCActionCamera records the camera's vectors at
// start; CCOrbitCamera swings the eye around the camera's centre on a sphere, interpolating the
// radius (in units of CCCamera::getZEye()), the zenith angle (from the z axis) and the azimuth
// (in the x-y plane).

#include "CCActionInterval.h"

NS_CC_BEGIN

class CC_DLL CCActionCamera : public CCActionInterval {
public:
    CCActionCamera()
        : m_fCenterXOrig(0),
          m_fCenterYOrig(0),
          m_fCenterZOrig(0),
          m_fEyeXOrig(0),
          m_fEyeYOrig(0),
          m_fEyeZOrig(0),
          m_fUpXOrig(0),
          m_fUpYOrig(0),
          m_fUpZOrig(0) {}
    virtual ~CCActionCamera() {}

    /// Records the centre, eye and up vector of the node's camera.
    virtual void startWithTarget(CCNode* pTarget);
    /// A reverse-time action around this very action (not a copy).
    virtual CCActionInterval* reverse();

protected:
    float m_fCenterXOrig;
    float m_fCenterYOrig;
    float m_fCenterZOrig;

    float m_fEyeXOrig;
    float m_fEyeYOrig;
    float m_fEyeZOrig;

    float m_fUpXOrig;
    float m_fUpYOrig;
    float m_fUpZOrig;
};

/// Orbits the eye: radius, zenith and azimuth from their start values by their deltas. A start
/// value given as not-a-number is taken from the camera when the action starts (and kept).
class CC_DLL CCOrbitCamera : public CCActionCamera {
public:
    CCOrbitCamera()
        : m_fRadius(0.0),
          m_fDeltaRadius(0.0),
          m_fAngleZ(0.0),
          m_fDeltaAngleZ(0.0),
          m_fAngleX(0.0),
          m_fDeltaAngleX(0.0),
          m_fRadZ(0.0),
          m_fRadDeltaZ(0.0),
          m_fRadX(0.0),
          m_fRadDeltaX(0.0) {}
    ~CCOrbitCamera() {}

    static CCOrbitCamera* create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX);
    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX,
                          float deltaAngleX);

    /// The target camera's eye relative to its centre: radius in zEye units, zenith and azimuth
    /// in radians.
    void sphericalRadius(float* r, float* zenith, float* azimuth);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);

protected:
    float m_fRadius;
    float m_fDeltaRadius;
    float m_fAngleZ;  // degrees
    float m_fDeltaAngleZ;
    float m_fAngleX;
    float m_fDeltaAngleX;

    float m_fRadZ;  // the same in radians
    float m_fRadDeltaZ;
    float m_fRadX;
    float m_fRadDeltaX;
};

NS_CC_END

#endif  // PEL2D_CCACTIONCAMERA_H
