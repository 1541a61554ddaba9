#ifndef PEL2D_CCACTIONCATMULLROM_H
#define PEL2D_CCACTIONCATMULLROM_H

// Moving a node along a cardinal spline through a list of control points: the point array, the
// spline evaluation and the to/by actions (Catmull-Rom: tension 0.5). The actions are stackable
// like the positional transform actions: movement others give the node is added to the path.

#include <memory>
#include <vector>

#include "CCActionInterval.h"
#include "cocoa/CCGeometry.h"

NS_CC_BEGIN

/// An owned list of control points, each allocated on its own (inserting and removing move
/// pointers only).
class CC_DLL CCPointArray : public CCObject {
public:
    typedef std::vector<std::unique_ptr<CCPoint>> PointList;

    CCPointArray() {}
    virtual ~CCPointArray() {}

    static CCPointArray* create(unsigned int capacity);
    bool initWithCapacity(unsigned int capacity);

    unsigned int count();
    void addControlPoint(CCPoint controlPoint);
    /// index at most count.
    void insertControlPoint(CCPoint& controlPoint, unsigned int index);
    /// The point at index clamped into 0 .. count - 1; (0, 0) for an empty array.
    CCPoint getControlPointAtIndex(int index);
    /// index below count.
    void replaceControlPoint(CCPoint& controlPoint, unsigned int index);
    /// index below count.
    void removeControlPointAtIndex(unsigned int index);

    const PointList& getControlPoints() { return m_controlPoints; }
    /// Frees the current points and takes the list (and its points) over.
    void setControlPoints(PointList controlPoints);

    /// A new autoreleased array of the points in reverse order.
    CCPointArray* reverse();
    void reverseInline();

    /// An independent copy of every point, owned by the caller.
    virtual CCObject* copyWithZone(CCZone* zone);

protected:
    PointList m_controlPoints;
};

/// The point at local time t (0 to 1) of the segment from p1 to p2, shaped by p0 and p3.
extern CC_DLL CCPoint ccCardinalSplineAt(CCPoint& p0, CCPoint& p1, CCPoint& p2, CCPoint& p3, float tension, float t);

/// Moves through absolute control points. An array of one point holds the node at that point;
/// an empty one leaves the node where it is.
class CC_DLL CCCardinalSplineTo : public CCActionInterval {
public:
    CCCardinalSplineTo() : m_pPoints(NULL), m_fDeltaT(0.f), m_fTension(0.f) {}
    virtual ~CCCardinalSplineTo();

    static CCCardinalSplineTo* create(float duration, CCPointArray* points, float tension);
    bool initWithDuration(float duration, CCPointArray* points, float tension);

    CCPointArray* getPoints() { return m_pPoints; }
    void setPoints(CCPointArray* points);

    /// Same class, same duration, the same (shared) points and tension.
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual void startWithTarget(CCNode* pTarget);
    virtual CCActionInterval* reverse();
    /// Sets the node's position and remembers it.
    virtual void updatePosition(CCPoint& newPos);

protected:
    CCPointArray* m_pPoints;  // retained
    float m_fDeltaT;          // share of the time one segment takes
    float m_fTension;
    CCPoint m_previousPosition;
    CCPoint m_accumulatedDiff;  // what others moved the node during this run
};

/// Moves through control points relative to the node's position at start.
class CC_DLL CCCardinalSplineBy : public CCCardinalSplineTo {
public:
    static CCCardinalSplineBy* create(float duration, CCPointArray* points, float tension);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    /// The same path backwards, started where this one ends.
    virtual CCActionInterval* reverse();
    virtual void updatePosition(CCPoint& newPos);

protected:
    CCPoint m_startPosition;
};

class CC_DLL CCCatmullRomTo : public CCCardinalSplineTo {
public:
    static CCCatmullRomTo* create(float dt, CCPointArray* points);
    bool initWithDuration(float dt, CCPointArray* points);

    virtual CCObject* copyWithZone(CCZone* pZone);
};

class CC_DLL CCCatmullRomBy : public CCCardinalSplineBy {
public:
    static CCCatmullRomBy* create(float dt, CCPointArray* points);
    bool initWithDuration(float dt, CCPointArray* points);

    virtual CCObject* copyWithZone(CCZone* pZone);
};

NS_CC_END

#endif  // PEL2D_CCACTIONCATMULLROM_H
