// One pointer contact and its conversions to GL coordinates.
#include "CCTouch.h"

#include "CCDirector.h"
#include "support/CCPointExtension.h"

// Holds the start, previous and current point of a touch, moved along by setTouchInfo, and derives
// GL points and the delta from them on request.
NS_CC_BEGIN

CCTouch::CCTouch() : m_nId(0), m_startPointCaptured(false) {}

CCPoint CCTouch::getLocationInView() const { return m_point; }

CCPoint CCTouch::getPreviousLocationInView() const { return m_prevPoint; }

CCPoint CCTouch::getStartLocationInView() const { return m_startPoint; }

CCPoint CCTouch::getLocation() const { return CCDirector::sharedDirector()->convertToGL(m_point); }

CCPoint CCTouch::getPreviousLocation() const { return CCDirector::sharedDirector()->convertToGL(m_prevPoint); }

CCPoint CCTouch::getStartLocation() const { return CCDirector::sharedDirector()->convertToGL(m_startPoint); }

// Both ends are converted before subtracting, so the delta is in GL terms, with y growing upwards.
CCPoint CCTouch::getDelta() const { return ccpSub(getLocation(), getPreviousLocation()); }

void CCTouch::setTouchInfo(int id, float x, float y) {
    m_nId = id;
    // Must come before m_point is overwritten; otherwise both points would be equal and getDelta
    // would be zero.
    m_prevPoint = m_point;
    m_point.x = x;
    m_point.y = y;
    if (!m_startPointCaptured) {
        m_startPoint = m_point;
        m_startPointCaptured = true;
    }
}

NS_CC_END
