#ifndef PEL2D_CCTOUCH_H
#define PEL2D_CCTOUCH_H

// One pointer contact. Its points are kept in view coordinates (design units, origin at the top
// left, y down); the GL accessors convert them through the director on every call.

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CC_DLL CCTouch : public CCObject {
public:
    CCTouch();

    /// The current point in GL coordinates (origin bottom left).
    CCPoint getLocation() const;
    CCPoint getPreviousLocation() const;
    CCPoint getStartLocation() const;
    /// getLocation() minus getPreviousLocation().
    CCPoint getDelta() const;

    /// The points in view coordinates.
    CCPoint getLocationInView() const;
    CCPoint getPreviousLocationInView() const;
    CCPoint getStartLocationInView() const;

    /// New current point; the old one becomes the previous point, and the first point given is
    /// kept as the start point.
    void setTouchInfo(int id, float x, float y);

    /// The touch's slot, 0-4.
    int getID() const { return m_nId; }

private:
    int m_nId;
    bool m_startPointCaptured;
    CCPoint m_startPoint;
    CCPoint m_point;
    CCPoint m_prevPoint;
};

/// Placeholder of the event argument of the touch callbacks; always passed as null.
class CC_DLL CCEvent : public CCObject {};

NS_CC_END

#endif  // PEL2D_CCTOUCH_H
