// Control-point arrays, the cardinal spline and the spline actions.
#include "CCActionCatmullRom.h"

#include <algorithm>

#include "CCActionFactory.h"
#include "base_nodes/CCNode.h"
#include "support/CCPointExtension.h"

// Moves a node along a smooth curve through a list of control points. An action retains a point
// array; start derives the time share of one segment, and update picks the segment for the current
// time, evaluates the spline from four neighbouring points and hands the result to the virtual
// updatePosition. The relative variants override that last step to add the node's start position.
// The position last written is kept so that movement from elsewhere can be told apart and added to
// the path, which makes startWithTarget a precondition of update.
NS_CC_BEGIN

// CCPointArray ------------------------------------------------------------------------------------

CCPointArray* CCPointArray::create(unsigned int capacity) {
    return action_factory::createIf<CCPointArray>([&](CCPointArray* p) { return p->initWithCapacity(capacity); });
}

bool CCPointArray::initWithCapacity(unsigned int capacity) {
    // Points held from earlier use are freed here, so a second init starts with an empty list.
    m_controlPoints.clear();
    m_controlPoints.reserve(capacity);
    return true;
}

CCObject* CCPointArray::copyWithZone(CCZone* zone) {
    CC_UNUSED_PARAM(zone);
    PointList newArray;
    newArray.reserve(m_controlPoints.size());
    for (const std::unique_ptr<CCPoint>& point : m_controlPoints) {
        newArray.emplace_back(new CCPoint(point->x, point->y));
    }
    CCPointArray* points = new CCPointArray();
    // The capacity reserves memory only and does not limit the count; the list moved in next
    // replaces it.
    points->initWithCapacity(10);
    points->setControlPoints(std::move(newArray));
    return points;
}

void CCPointArray::setControlPoints(PointList controlPoints) { m_controlPoints = std::move(controlPoints); }

void CCPointArray::addControlPoint(CCPoint controlPoint) {
    m_controlPoints.emplace_back(new CCPoint(controlPoint.x, controlPoint.y));
}

void CCPointArray::insertControlPoint(CCPoint& controlPoint, unsigned int index) {
    // An index equal to count appends. Unlike getControlPointAtIndex, nothing is clamped here.
    m_controlPoints.emplace(m_controlPoints.begin() + index, new CCPoint(controlPoint.x, controlPoint.y));
}

CCPoint CCPointArray::getControlPointAtIndex(int index) {
    if (m_controlPoints.empty()) {
        return CCPointZero;
    }
    // The count is made signed so that a negative index clamps properly: with 4 points, -1 gives
    // point 0 and 5 gives point 3. The spline's update relies on this at both ends of the path.
    int last = static_cast<int>(m_controlPoints.size()) - 1;
    index = std::min(last, std::max(index, 0));
    return *m_controlPoints[static_cast<size_t>(index)];
}

void CCPointArray::replaceControlPoint(CCPoint& controlPoint, unsigned int index) {
    // Writes into the existing point object, so pointers obtained through getControlPoints stay
    // valid.
    CCPoint* temp = m_controlPoints[index].get();
    temp->x = controlPoint.x;
    temp->y = controlPoint.y;
}

void CCPointArray::removeControlPointAtIndex(unsigned int index) {
    m_controlPoints.erase(m_controlPoints.begin() + index);
}

unsigned int CCPointArray::count() { return static_cast<unsigned int>(m_controlPoints.size()); }

CCPointArray* CCPointArray::reverse() {
    PointList newArray;
    newArray.reserve(m_controlPoints.size());
    for (auto it = m_controlPoints.rbegin(); it != m_controlPoints.rend(); ++it) {
        newArray.emplace_back(new CCPoint((*it)->x, (*it)->y));
    }
    // The new array gets its own point objects, so changing it leaves this array as it was.
    CCPointArray* config = CCPointArray::create(0);
    config->setControlPoints(std::move(newArray));
    return config;
}

void CCPointArray::reverseInline() {
    size_t l = m_controlPoints.size();
    // Swaps coordinates, not pointers. With 5 points two pairs are swapped and the middle one
    // stays; 0 or 1 points need no step.
    for (size_t i = 0; i < l / 2; ++i) {
        CCPoint* p1 = m_controlPoints[i].get();
        CCPoint* p2 = m_controlPoints[l - i - 1].get();
        float x = p1->x;
        float y = p1->y;
        p1->x = p2->x;
        p1->y = p2->y;
        p2->x = x;
        p2->y = y;
    }
}

// ccCardinalSplineAt ------------------------------------------------------------------------------

CCPoint ccCardinalSplineAt(CCPoint& p0, CCPoint& p1, CCPoint& p2, CCPoint& p3, float tension, float t) {
    float t2 = t * t;
    float t3 = t2 * t;

    // Tension scales the pull of the outer points. At 1 the factor s is 0, so p0 and p3 drop out
    // and the path runs straight from p1 to p2; at 0.5 it is 0.25.
    float s = (1 - tension) / 2;

    // the weights of the four points; they sum to 1 for every t
    float b1 = s * ((2 * t2 - t3) - t);
    // At t = 0 only this weight is 1 and the result is p1; at t = 1 only b3 is 1 and the result is
    // p2, so neighbouring segments join without a gap. With tension 0 and t = 0.5 the weights are
    // -0.0625, 0.5625, 0.5625 and -0.0625.
    float b2 = s * (t2 - t3) + ((2 * t3 - 3 * t2) + 1);
    float b3 = s * ((t3 - 2 * t2) + t) + (-2 * t3 + 3 * t2);
    float b4 = s * (t3 - t2);

    float x = (p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4);
    float y = (p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4);

    return ccp(x, y);
}

// CCCardinalSplineTo ------------------------------------------------------------------------------

CCCardinalSplineTo* CCCardinalSplineTo::create(float duration, CCPointArray* points, float tension) {
    return action_factory::createIf<CCCardinalSplineTo>(
        [&](CCCardinalSplineTo* p) { return p->initWithDuration(duration, points, tension); });
}

bool CCCardinalSplineTo::initWithDuration(float duration, CCPointArray* points, float tension) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    setPoints(points);
    m_fTension = tension;
    return true;
}

// Gives back the reference taken by setPoints.
CCCardinalSplineTo::~CCCardinalSplineTo() { CC_SAFE_RELEASE(m_pPoints); }

void CCCardinalSplineTo::setPoints(CCPointArray* points) { action_factory::assignRetained(m_pPoints, points); }

// Since both actions hold one array, a point changed through getPoints shows up in the copy as
// well.
CCObject* CCCardinalSplineTo::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCCardinalSplineTo> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    // the points are shared, not copied
    scope.copy->initWithDuration(m_fDuration, m_pPoints, m_fTension);
    return scope.copy;
}

void CCCardinalSplineTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);

    // The segment share is computed once per start, 0.25 for 5 points, so the number of points
    // must not change while the action runs.
    unsigned int n = m_pPoints != NULL ? m_pPoints->count() : 0;
    // fewer than two points have no segment: update holds the one point (or does nothing)
    m_fDeltaT = n >= 2 ? 1.0f / static_cast<float>(n - 1) : 0.0f;

    // Taking the current position as the last one written makes the first difference in update
    // zero.
    m_previousPosition = pTarget->getPosition();
    m_accumulatedDiff = CCPointZero;
}

// Maps the time to a segment p and a local time lt within it. With 5 points, time 0.6 gives p = 2
// and lt = (0.6 - 0.5) / 0.25 = 0.4, so the node is between points 2 and 3, with points 1 and 4
// shaping the curve.
void CCCardinalSplineTo::update(float time) {
    unsigned int n = m_pPoints != NULL ? m_pPoints->count() : 0;
    if (n == 0 || m_pTarget == NULL) {
        return;
    }

    int p;
    float lt;
    // With one point m_fDeltaT is 0, so this case must stay ahead of the divisions below.
    if (n == 1) {
        p = 0;
        lt = 0;
    } else if (time == 1) {
        // Here p + 1 is clamped back to the last point, and local time 1 selects exactly that one,
        // so the path ends on it without rounding error.
        p = static_cast<int>(n) - 1;
        lt = 1;
    } else {
        p = static_cast<int>(time / m_fDeltaT);
        lt = (time - m_fDeltaT * static_cast<float>(p)) / m_fDeltaT;
    }

    // indices outside the array repeat the first or last point
    CCPoint pp0 = m_pPoints->getControlPointAtIndex(p - 1);
    CCPoint pp1 = m_pPoints->getControlPointAtIndex(p + 0);
    CCPoint pp2 = m_pPoints->getControlPointAtIndex(p + 1);
    CCPoint pp3 = m_pPoints->getControlPointAtIndex(p + 2);

    CCPoint newPos = ccCardinalSplineAt(pp0, pp1, pp2, pp3, m_fTension, lt);

    // what others moved the node stays added for the rest of the run
    CCPoint diff = ccpSub(m_pTarget->getPosition(), m_previousPosition);
    m_accumulatedDiff = ccpAdd(m_accumulatedDiff, diff);
    newPos = ccpAdd(newPos, m_accumulatedDiff);

    this->updatePosition(newPos);
}

void CCCardinalSplineTo::updatePosition(CCPoint& newPos) {
    m_pTarget->setPosition(newPos);
    // Must match what was just set; otherwise the next update would take the action's own step for
    // outside movement.
    m_previousPosition = newPos;
}

CCActionInterval* CCCardinalSplineTo::reverse() {
    CCPointArray* pReverse = m_pPoints->reverse();
    return CCCardinalSplineTo::create(m_fDuration, pReverse, m_fTension);
}

// CCCardinalSplineBy ------------------------------------------------------------------------------

CCCardinalSplineBy* CCCardinalSplineBy::create(float duration, CCPointArray* points, float tension) {
    return action_factory::createIf<CCCardinalSplineBy>(
        [&](CCCardinalSplineBy* p) { return p->initWithDuration(duration, points, tension); });
}

// The start position is not carried over, as startWithTarget sets it for the copy.
CCObject* CCCardinalSplineBy::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCCardinalSplineBy> scope(pZone);
    CCCardinalSplineTo::copyWithZone(pZone);
    return scope.copy;
}

void CCCardinalSplineBy::updatePosition(CCPoint& newPos) {
    CCPoint p = ccpAdd(newPos, m_startPosition);
    m_pTarget->setPosition(p);
    // Remembers the absolute position, start included, because update compares it with the node's
    // own position.
    m_previousPosition = p;
}

// Builds the backward path in relative form: differences, reversed order, then a running sum of
// the negated differences. For x values 0, 10, 30 the differences are 0, 10, 20; reversed with the
// first in front they are 0, 20, 10, and the result is 0, -20, -30. Started at 30, that visits 30,
// 10 and 0.
CCActionInterval* CCCardinalSplineBy::reverse() {
    CCPointArray* copyConfig = static_cast<CCPointArray*>(m_pPoints->copy());
    unsigned int n = copyConfig->count();
    // An empty array must leave here, as n - 1 below would wrap around in unsigned arithmetic.
    if (n == 0) {
        CCCardinalSplineBy* pEmpty = CCCardinalSplineBy::create(m_fDuration, copyConfig, m_fTension);
        // copy handed over a reference; the new action holds its own.
        copyConfig->release();
        return pEmpty;
    }

    // the points as differences from their predecessors; the first stays
    CCPoint p = copyConfig->getControlPointAtIndex(0);
    for (unsigned int i = 1; i < n; ++i) {
        CCPoint current = copyConfig->getControlPointAtIndex(static_cast<int>(i));
        CCPoint diff = ccpSub(current, p);
        copyConfig->replaceControlPoint(diff, i);
        // p keeps the original value, because the array entry has already been overwritten with a
        // difference.
        p = current;
    }

    CCPointArray* pReverse = copyConfig->reverse();
    copyConfig->release();

    // the first point (last after reversing) goes to the front, negated
    p = pReverse->getControlPointAtIndex(static_cast<int>(n) - 1);
    pReverse->removeControlPointAtIndex(n - 1);
    p = ccpNeg(p);
    pReverse->insertControlPoint(p, 0);

    for (unsigned int i = 1; i < n; ++i) {
        CCPoint current = pReverse->getControlPointAtIndex(static_cast<int>(i));
        current = ccpNeg(current);
        CCPoint abs = ccpAdd(current, p);
        pReverse->replaceControlPoint(abs, i);
        // Carries the running sum, which turns the differences back into offsets from the start.
        p = abs;
    }

    return CCCardinalSplineBy::create(m_fDuration, pReverse, m_fTension);
}

void CCCardinalSplineBy::startWithTarget(CCNode* pTarget) {
    CCCardinalSplineTo::startWithTarget(pTarget);
    m_startPosition = pTarget->getPosition();
}

// CCCatmullRomTo, CCCatmullRomBy -------------------------------------------------------------------

CCCatmullRomTo* CCCatmullRomTo::create(float dt, CCPointArray* points) {
    return action_factory::createIf<CCCatmullRomTo>([&](CCCatmullRomTo* p) { return p->initWithDuration(dt, points); });
}

bool CCCatmullRomTo::initWithDuration(float dt, CCPointArray* points) {
    // Only the tension is fixed here. reverse is inherited, so it returns a plain
    // CCCardinalSplineTo with the same 0.5.
    return CCCardinalSplineTo::initWithDuration(dt, points, 0.5f);
}

CCObject* CCCatmullRomTo::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCCatmullRomTo> scope(pZone);
    CCCardinalSplineTo::copyWithZone(pZone);
    return scope.copy;
}

CCCatmullRomBy* CCCatmullRomBy::create(float dt, CCPointArray* points) {
    return action_factory::createIf<CCCatmullRomBy>([&](CCCatmullRomBy* p) { return p->initWithDuration(dt, points); });
}

bool CCCatmullRomBy::initWithDuration(float dt, CCPointArray* points) {
    return CCCardinalSplineTo::initWithDuration(dt, points, 0.5f);
}

CCObject* CCCatmullRomBy::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCCatmullRomBy> scope(pZone);
    // Goes straight to the base that copies duration, points and tension; CCCardinalSplineBy adds
    // no further state to copy.
    CCCardinalSplineTo::copyWithZone(pZone);
    return scope.copy;
}

NS_CC_END
