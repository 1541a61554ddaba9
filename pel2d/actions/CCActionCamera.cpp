// The camera actions.
#include "CCActionCamera.h"

#include <cfloat>
#include <cmath>

#include "CCActionFactory.h"
#include "CCCamera.h"
#include "base_nodes/CCNode.h"

// Moves the eye of a node's camera over a sphere around the origin of the camera's space. An orbit
// is given in degrees and in multiples of CCCamera::getZEye(); init converts the deltas to
// radians, and start fills in missing start values from the camera and converts the start angles.
// From then on update works from the stored fields alone and writes only the eye, so start must
// run before the first update.
NS_CC_BEGIN

namespace {

const float kDegreesToRadians = 0.017453292f;  // pi / 180
const float kRadiansToDegrees = 57.29578f;     // 180 / pi
const float kPi = 3.1415927f;

}  // namespace

// CCActionCamera ----------------------------------------------------------------------------------

void CCActionCamera::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);

    CCCamera* camera = pTarget->getCamera();
    camera->getCenterXYZ(&m_fCenterXOrig, &m_fCenterYOrig, &m_fCenterZOrig);
    camera->getEyeXYZ(&m_fEyeXOrig, &m_fEyeYOrig, &m_fEyeZOrig);
    camera->getUpXYZ(&m_fUpXOrig, &m_fUpYOrig, &m_fUpZOrig);
}

// CCOrbitCamera does not override this, so a reversed orbit is also this object played through
// CCReverseTime.
CCActionInterval* CCActionCamera::reverse() { return CCReverseTime::create(this); }

// CCOrbitCamera -----------------------------------------------------------------------------------

CCOrbitCamera* CCOrbitCamera::create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                     float angleX, float deltaAngleX) {
    return action_factory::createIf<CCOrbitCamera>([&](CCOrbitCamera* p) {
        return p->initWithDuration(t, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
    });
}

CCObject* CCOrbitCamera::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCOrbitCamera> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    // Start values already read from the camera are copied as fixed numbers; a copy made before
    // the first start still carries the not-a-number marks and reads the camera itself.
    scope.copy->initWithDuration(m_fDuration, m_fRadius, m_fDeltaRadius, m_fAngleZ, m_fDeltaAngleZ, m_fAngleX,
                                 m_fDeltaAngleX);
    return scope.copy;
}

bool CCOrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                     float angleX, float deltaAngleX) {
    if (!CCActionInterval::initWithDuration(t)) {
        return false;
    }
    m_fRadius = radius;
    m_fDeltaRadius = deltaRadius;
    m_fAngleZ = angleZ;
    m_fDeltaAngleZ = deltaAngleZ;
    m_fAngleX = angleX;
    m_fDeltaAngleX = deltaAngleX;

    // the start angles may still come from the camera: they are converted at start
    m_fRadDeltaZ = m_fDeltaAngleZ * kDegreesToRadians;
    m_fRadDeltaX = m_fDeltaAngleX * kDegreesToRadians;
    return true;
}

void CCOrbitCamera::startWithTarget(CCNode* pTarget) {
    // only the interval start: the centre offset stays at the origin of the camera's space
    CCActionInterval::startWithTarget(pTarget);

    float r, zenith, azimuth;
    sphericalRadius(&r, &zenith, &azimuth);
    // Not-a-number never compares equal, even to itself, so isnan is the only usable test here.
    if (std::isnan(m_fRadius)) {
        m_fRadius = r;
    }
    if (std::isnan(m_fAngleZ)) {
        m_fAngleZ = zenith * kRadiansToDegrees;
    }
    if (std::isnan(m_fAngleX)) {
        m_fAngleX = azimuth * kRadiansToDegrees;
    }

    m_fRadZ = m_fAngleZ * kDegreesToRadians;
    m_fRadX = m_fAngleX * kDegreesToRadians;
}

void CCOrbitCamera::update(float dt) {
    // dt is the fraction of the run: radius 1 with delta 1 gives 1.5 zEye units at dt 0.5.
    float r = (m_fRadius + m_fDeltaRadius * dt) * CCCamera::getZEye();
    float za = m_fRadZ + m_fRadDeltaZ * dt;
    float xa = m_fRadX + m_fRadDeltaX * dt;

    // Zenith 0 puts the eye on the z axis; zenith 90 degrees with azimuth 0 puts it on the x axis.
    float i = sinf(za) * cosf(xa) * r + m_fCenterXOrig;
    float j = sinf(za) * sinf(xa) * r + m_fCenterYOrig;
    float k = cosf(za) * r + m_fCenterZOrig;

    m_pTarget->getCamera()->setEyeXYZ(i, j, k);
}

void CCOrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth) {
    float ex, ey, ez, cx, cy, cz, x, y, z;
    float r;  // radius
    float s;

    CCCamera* pCamera = m_pTarget->getCamera();
    pCamera->getEyeXYZ(&ex, &ey, &ez);
    pCamera->getCenterXYZ(&cx, &cy, &cz);

    x = ex - cx;
    y = ey - cy;
    z = ez - cz;

    r = sqrtf(powf(x, 2) + powf(y, 2) + powf(z, 2));
    s = sqrtf(powf(x, 2) + powf(y, 2));
    // An eye straight above the centre has no azimuth; the tiny divisor turns 0 / 0 into 0.
    if (s == 0.0f) {
        s = FLT_EPSILON;
    }
    if (r == 0.0f) {
        r = FLT_EPSILON;
    }

    *zenith = acosf(z / r);
    // asinf covers only the half with x >= 0, so the other half is mirrored: x = -1, y = 0 gives
    // pi.
    if (x < 0) {
        *azimuth = kPi - asinf(y / s);
    } else {
        *azimuth = asinf(y / s);
    }

    *newRadius = r / CCCamera::getZEye();
}

NS_CC_END
