// The transform actions: rotations, moves, skews, jumps, Bezier curves and scales.
#include "CCActionTransform.h"

#include <cmath>

#include "CCActionFactory.h"
#include "base_nodes/CCNode.h"
#include "support/CCPointExtension.h"

// Each action keeps its parameters from initWithDuration, reads the node's current state in
// startWithTarget, and then has update place the node at start plus a share of the total change.
// Since update relies on values worked out at the start, startWithTarget has to run first. The
// "To" actions turn an absolute goal into a difference at that moment, while the "By" actions
// apply a stored amount or factor. Moves, jumps and Bezier curves share followOthers, so several
// of them can add up on one node; rotations, skews and scales overwrite whatever was set in
// between. Copies are given parameters, and reverse builds a fresh action from them.
NS_CC_BEGIN

namespace {

// Wraps an angle difference into -180..180: the short way round.
float shortestTurn(float diff) {
    // One correction of 360 is applied at most, which is enough for differences from -540 to 540.
    // Turning from 350 to 10 gives -340, which becomes 20. Exactly 180 or -180 is left alone, so a
    // half turn keeps the direction of its sign.
    if (diff > 180) {
        diff -= 360;
    }
    if (diff < -180) {
        diff += 360;
    }
    return diff;
}

// One coordinate of a cubic Bezier curve at t.
float bezierat(float a, float b, float c, float d, float t) {
    // The four weights add up to 1, so the result is a at t = 0 and d at t = 1. At t = 0.5 they
    // are 0.125, 0.375, 0.375 and 0.125: the curve is pulled towards b and c without having to
    // pass through them.
    return powf(1 - t, 3) * a + (t * 3) * powf(1 - t, 2) * b + powf(t, 2) * 3 * (1 - t) * c + powf(t, 3) * d;
}

// The stacking rule of the positional actions: what others moved the node since `previous`
// is added to `start`.
void followOthers(CCNode* pTarget, CCPoint& start, const CCPoint& previous) {
    // `start` is a reference to the action's own field, so the shift lasts for all later frames.
    // With previous (10, 0), the node now at (15, 0) and start (0, 0), start becomes (5, 0). The
    // caller must record the position it sets afterwards, or its own step would count as someone
    // else's on the next frame.
    CCPoint diff = ccpSub(pTarget->getPosition(), previous);
    start = ccpAdd(start, diff);
}

}  // namespace

// CCRotateTo --------------------------------------------------------------------------------------

CCRotateTo* CCRotateTo::create(float fDuration, float fDeltaAngle) {
    return action_factory::createInitialised<CCRotateTo>(fDuration, fDeltaAngle);
}

CCRotateTo* CCRotateTo::create(float fDuration, float fDeltaAngleX, float fDeltaAngleY) {
    return action_factory::createInitialised<CCRotateTo>(fDuration, fDeltaAngleX, fDeltaAngleY);
}

bool CCRotateTo::initWithDuration(float fDuration, float fDeltaAngle) {
    // One angle serves both axes; equal X and Y rotations turn the node without distorting it.
    return initWithDuration(fDuration, fDeltaAngle, fDeltaAngle);
}

bool CCRotateTo::initWithDuration(float fDuration, float fDeltaAngleX, float fDeltaAngleY) {
    if (!CCActionInterval::initWithDuration(fDuration)) {
        return false;
    }
    m_fDstAngleX = fDeltaAngleX;
    m_fDstAngleY = fDeltaAngleY;
    return true;
}

CCObject* CCRotateTo::copyWithZone(CCZone* pZone) {
    // The start and difference angles are not handed over here; the copy works them out in its own
    // startWithTarget, from the node it is run on.
    CCCopyScope<CCRotateTo> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    scope.copy->initWithDuration(m_fDuration, m_fDstAngleX, m_fDstAngleY);
    return scope.copy;
}

void CCRotateTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);

    // the remainder keeps the sign of the angle: -360 < start < 360
    m_fStartAngleX = fmodf(pTarget->getRotationX(), 360.0f);
    // With a rotation of 730 the start is 10; for a destination of 350 the difference 340 becomes
    // -20. The node therefore finishes at -10, which looks the same as 350 but is not the same
    // number.
    m_fDiffAngleX = shortestTurn(m_fDstAngleX - m_fStartAngleX);

    m_fStartAngleY = fmodf(pTarget->getRotationY(), 360.0f);
    m_fDiffAngleY = shortestTurn(m_fDstAngleY - m_fStartAngleY);
}

void CCRotateTo::update(float time) {
    if (m_pTarget != NULL) {
        // Because the start was reduced, an update at time 0 may change the stored rotation, from
        // 730 to 10 for instance, without changing how the node looks.
        m_pTarget->setRotationX(m_fStartAngleX + m_fDiffAngleX * time);
        m_pTarget->setRotationY(m_fStartAngleY + m_fDiffAngleY * time);
    }
}

// CCRotateBy --------------------------------------------------------------------------------------

CCRotateBy* CCRotateBy::create(float fDuration, float fDeltaAngle) {
    return action_factory::createInitialised<CCRotateBy>(fDuration, fDeltaAngle);
}

CCRotateBy* CCRotateBy::create(float fDuration, float fDeltaAngleX, float fDeltaAngleY) {
    return action_factory::createInitialised<CCRotateBy>(fDuration, fDeltaAngleX, fDeltaAngleY);
}

bool CCRotateBy::initWithDuration(float fDuration, float fDeltaAngle) {
    return initWithDuration(fDuration, fDeltaAngle, fDeltaAngle);
}

bool CCRotateBy::initWithDuration(float fDuration, float fDeltaAngleX, float fDeltaAngleY) {
    if (!CCActionInterval::initWithDuration(fDuration)) {
        return false;
    }
    m_fAngleX = fDeltaAngleX;
    m_fAngleY = fDeltaAngleY;
    return true;
}

CCObject* CCRotateBy::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCRotateBy> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    scope.copy->initWithDuration(m_fDuration, m_fAngleX, m_fAngleY);
    return scope.copy;
}

void CCRotateBy::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // No remainder and no short way round here: an amount of 720 has to make two full turns, and a
    // negative one has to turn backwards.
    m_fStartAngleX = pTarget->getRotationX();
    m_fStartAngleY = pTarget->getRotationY();
}

void CCRotateBy::update(float time) {
    if (m_pTarget != NULL) {
        // The angle is computed from the start rather than added to the current one, so rounding
        // does not build up over the frames, and a rotation set elsewhere during the action is
        // overwritten.
        m_pTarget->setRotationX(m_fStartAngleX + m_fAngleX * time);
        m_pTarget->setRotationY(m_fStartAngleY + m_fAngleY * time);
    }
}

// The opposite turn starts from whatever rotation the node has when the new action starts, so it
// leads back to the old angle only if run right after this one.
CCActionInterval* CCRotateBy::reverse(void) { return CCRotateBy::create(m_fDuration, -m_fAngleX, -m_fAngleY); }

// CCMoveBy, CCMoveTo ------------------------------------------------------------------------------

CCMoveBy* CCMoveBy::create(float duration, const CCPoint& deltaPosition) {
    return action_factory::createInitialised<CCMoveBy>(duration, deltaPosition);
}

bool CCMoveBy::initWithDuration(float duration, const CCPoint& deltaPosition) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_positionDelta = deltaPosition;
    return true;
}

CCObject* CCMoveBy::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCMoveBy> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    scope.copy->initWithDuration(m_fDuration, m_positionDelta);
    return scope.copy;
}

void CCMoveBy::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // Both fields begin equal to the node's position so that the first update finds no outside
    // movement.
    m_previousPosition = m_startPosition = pTarget->getPosition();
}

CCActionInterval* CCMoveBy::reverse(void) {
    return CCMoveBy::create(m_fDuration, ccp(-m_positionDelta.x, -m_positionDelta.y));
}

void CCMoveBy::update(float t) {
    if (m_pTarget != NULL) {
        // This must come before newPos is computed. Take a start of (0, 0), a delta of (100, 0)
        // and a node left at (25, 0) by the update at 0.25. If another action moves it to (35, 0),
        // the start becomes (10, 0) here and the update at 0.5 gives (60, 0).
        followOthers(m_pTarget, m_startPosition, m_previousPosition);
        CCPoint newPos = ccpAdd(m_startPosition, ccpMult(m_positionDelta, t));
        m_pTarget->setPosition(newPos);
        // Recorded after the move, as the reference point from which the next update measures what
        // others did.
        m_previousPosition = newPos;
    }
}

CCMoveTo* CCMoveTo::create(float duration, const CCPoint& position) {
    return action_factory::createInitialised<CCMoveTo>(duration, position);
}

bool CCMoveTo::initWithDuration(float duration, const CCPoint& position) {
    // Goes straight to the interval's init and leaves m_positionDelta alone, since the distance is
    // unknown until there is a node to measure from.
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_endPosition = position;
    return true;
}

CCObject* CCMoveTo::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCMoveTo> scope(pZone);
    // The CCMoveBy step passes on m_positionDelta, which may stem from an earlier start; the init
    // below supplies the absolute end, and the copy's own start derives the delta again.
    CCMoveBy::copyWithZone(pZone);
    scope.copy->initWithDuration(m_fDuration, m_endPosition);
    return scope.copy;
}

void CCMoveTo::startWithTarget(CCNode* pTarget) {
    CCMoveBy::startWithTarget(pTarget);
    // From (20, 0) to (100, 0) the delta is (80, 0). The inherited update adds outside movement to
    // the start, so if something else shifts the node by (10, 0) meanwhile, it ends at (110, 0)
    // rather than at m_endPosition.
    m_positionDelta = ccpSub(m_endPosition, pTarget->getPosition());
}

// CCSkewTo, CCSkewBy ------------------------------------------------------------------------------

CCSkewTo* CCSkewTo::create(float t, float sx, float sy) {
    // The lambda captures the parameters by reference, so it is valid only while this call is
    // running.
    return action_factory::createIf<CCSkewTo>([&](CCSkewTo* p) { return p->initWithDuration(t, sx, sy); });
}

bool CCSkewTo::initWithDuration(float t, float sx, float sy) {
    if (!CCActionInterval::initWithDuration(t)) {
        return false;
    }
    m_fEndSkewX = sx;
    m_fEndSkewY = sy;
    return true;
}

CCObject* CCSkewTo::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCSkewTo> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    // The qualified call is not dispatched virtually. When the object being copied is a CCSkewBy,
    // this sets just the end skews, and CCSkewBy::copyWithZone then supplies the amounts itself.
    scope.copy->CCSkewTo::initWithDuration(m_fDuration, m_fEndSkewX, m_fEndSkewY);
    return scope.copy;
}

void CCSkewTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);

    // X is reduced by half a turn, Y by a whole one
    m_fStartSkewX = fmodf(pTarget->getSkewX(), 180.0f);
    // A skew of 190 starts as 10; with an end of -175 the difference -185 becomes 175, so the node
    // finishes at 185, one full turn away from -175.
    m_fDeltaX = shortestTurn(m_fEndSkewX - m_fStartSkewX);

    m_fStartSkewY = fmodf(pTarget->getSkewY(), 360.0f);
    m_fDeltaY = shortestTurn(m_fEndSkewY - m_fStartSkewY);
}

void CCSkewTo::update(float t) {
    if (m_pTarget != NULL) {
        m_pTarget->setSkewX(m_fStartSkewX + m_fDeltaX * t);
        m_pTarget->setSkewY(m_fStartSkewY + m_fDeltaY * t);
    }
}

CCSkewBy* CCSkewBy::create(float t, float sx, float sy) {
    return action_factory::createIf<CCSkewBy>([&](CCSkewBy* p) { return p->initWithDuration(t, sx, sy); });
}

bool CCSkewBy::initWithDuration(float t, float deltaSkewX, float deltaSkewY) {
    // The amounts also land in the end skews for now. They are kept separately below because
    // startWithTarget replaces the end skews with real end values, and copying and reversing still
    // need the amounts.
    if (!CCSkewTo::initWithDuration(t, deltaSkewX, deltaSkewY)) {
        return false;
    }
    m_fSkewX = deltaSkewX;
    m_fSkewY = deltaSkewY;
    return true;
}

CCObject* CCSkewBy::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCSkewBy> scope(pZone);
    CCSkewTo::copyWithZone(pZone);
    // the amounts, not the end skews of the last start
    scope.copy->initWithDuration(m_fDuration, m_fSkewX, m_fSkewY);
    return scope.copy;
}

void CCSkewBy::startWithTarget(CCNode* pTarget) {
    // The base start is needed for the reduced start skews. Its differences, which treat the
    // amounts as end values and take the short way round, are replaced next, so an amount of 270
    // stays 270 instead of becoming -90.
    CCSkewTo::startWithTarget(pTarget);
    m_fDeltaX = m_fSkewX;
    m_fDeltaY = m_fSkewY;
    m_fEndSkewX = m_fStartSkewX + m_fDeltaX;
    m_fEndSkewY = m_fStartSkewY + m_fDeltaY;
}

// Uses the stored amounts, which do not change when the action runs, so the result is the same
// before and after a start.
CCActionInterval* CCSkewBy::reverse() { return CCSkewBy::create(m_fDuration, -m_fSkewX, -m_fSkewY); }

// CCJumpBy, CCJumpTo ------------------------------------------------------------------------------

CCJumpBy* CCJumpBy::create(float duration, const CCPoint& position, float height, unsigned int jumps) {
    return action_factory::createInitialised<CCJumpBy>(duration, position, height, jumps);
}

bool CCJumpBy::initWithDuration(float duration, const CCPoint& position, float height, unsigned int jumps) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_delta = position;
    m_height = height;
    m_nJumps = jumps;
    return true;
}

CCObject* CCJumpBy::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCJumpBy> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    scope.copy->initWithDuration(m_fDuration, m_delta, m_height, m_nJumps);
    return scope.copy;
}

void CCJumpBy::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // The two positions must agree at the start, or the first update would take the gap for
    // movement by others.
    m_previousPos = m_startPosition = pTarget->getPosition();
}

void CCJumpBy::update(float t) {
    if (m_pTarget != NULL) {
        // a parabola of the given height above the straight line, once per jump
        float frac = fmodf(t * static_cast<float>(m_nJumps), 1.0f);
        // The factor 4 makes the peak equal m_height, since frac * (1 - frac) is at most 0.25.
        // With 2 jumps and a height of 50, t = 0.25 gives frac 0.5 and a lift of 50. At t = 1 frac
        // is 0, so the node lands exactly at the end of the line; with 0 jumps it simply follows
        // the line.
        float y = m_height * 4 * frac * (1 - frac);
        y += m_delta.y * t;
        float x = m_delta.x * t;

        // Only the start is shifted; the offset x, y depends on t alone, so the arc keeps its
        // shape when another action moves the node too.
        followOthers(m_pTarget, m_startPosition, m_previousPos);
        CCPoint newPos = ccpAdd(m_startPosition, ccp(x, y));
        m_pTarget->setPosition(newPos);
        m_previousPos = newPos;
    }
}

CCActionInterval* CCJumpBy::reverse(void) {
    // The height keeps its sign: the way back is mirrored, but the node still jumps to the same
    // side of the line.
    return CCJumpBy::create(m_fDuration, ccp(-m_delta.x, -m_delta.y), m_height, m_nJumps);
}

CCJumpTo* CCJumpTo::create(float duration, const CCPoint& position, float height, int jumps) {
    return action_factory::createInitialised<CCJumpTo>(duration, position, height, jumps);
}

bool CCJumpTo::initWithDuration(float duration, const CCPoint& position, float height, int jumps) {
    // The absolute position is stored as m_delta here just until startWithTarget replaces it with
    // the real distance; m_endPosition keeps the goal, so the action can be started again from
    // elsewhere.
    if (!CCJumpBy::initWithDuration(duration, position, height, static_cast<unsigned int>(jumps))) {
        return false;
    }
    m_endPosition = position;
    return true;
}

CCObject* CCJumpTo::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCJumpTo> scope(pZone);
    CCJumpBy::copyWithZone(pZone);
    // m_endPosition is passed rather than m_delta, which after a start holds a distance and not a
    // goal.
    scope.copy->initWithDuration(m_fDuration, m_endPosition, m_height, static_cast<int>(m_nJumps));
    return scope.copy;
}

void CCJumpTo::startWithTarget(CCNode* pTarget) {
    CCJumpBy::startWithTarget(pTarget);
    // Relies on the base start having just set m_startPosition. From (30, 10) to (100, 10) the
    // delta is (70, 0).
    m_delta = ccpSub(m_endPosition, m_startPosition);
}

// CCBezierBy, CCBezierTo --------------------------------------------------------------------------

CCBezierBy* CCBezierBy::create(float t, const ccBezierConfig& c) {
    return action_factory::createInitialised<CCBezierBy>(t, c);
}

bool CCBezierBy::initWithDuration(float t, const ccBezierConfig& c) {
    if (!CCActionInterval::initWithDuration(t)) {
        return false;
    }
    m_sConfig = c;
    return true;
}

CCObject* CCBezierBy::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCBezierBy> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    scope.copy->initWithDuration(m_fDuration, m_sConfig);
    return scope.copy;
}

void CCBezierBy::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_previousPosition = m_startPosition = pTarget->getPosition();
}

void CCBezierBy::update(float time) {
    if (m_pTarget != NULL) {
        // The curve's first point is 0 because the configuration is relative to the start: at time
        // 0 the offset is (0, 0), at time 1 it is endPosition.
        float x = bezierat(0, m_sConfig.controlPoint_1.x, m_sConfig.controlPoint_2.x, m_sConfig.endPosition.x, time);
        float y = bezierat(0, m_sConfig.controlPoint_1.y, m_sConfig.controlPoint_2.y, m_sConfig.endPosition.y, time);

        followOthers(m_pTarget, m_startPosition, m_previousPosition);
        CCPoint newPos = ccpAdd(m_startPosition, ccp(x, y));
        m_pTarget->setPosition(newPos);
        m_previousPosition = newPos;
    }
}

CCActionInterval* CCBezierBy::reverse(void) {
    ccBezierConfig r;
    r.endPosition = ccpNeg(m_sConfig.endPosition);
    // Walking the curve backwards swaps the control points and measures them from the old end.
    // With points (10, 20) and (30, 20) and end (40, 0), the reverse has points (-10, 20) and
    // (-30, 20) and end (-40, 0), which traces the same path.
    r.controlPoint_1 = ccpAdd(m_sConfig.controlPoint_2, ccpNeg(m_sConfig.endPosition));
    r.controlPoint_2 = ccpAdd(m_sConfig.controlPoint_1, ccpNeg(m_sConfig.endPosition));
    return CCBezierBy::create(m_fDuration, r);
}

CCBezierTo* CCBezierTo::create(float t, const ccBezierConfig& c) {
    return action_factory::createInitialised<CCBezierTo>(t, c);
}

bool CCBezierTo::initWithDuration(float t, const ccBezierConfig& c) {
    if (!CCActionInterval::initWithDuration(t)) {
        return false;
    }
    // The absolute points get their own field because startWithTarget writes the relative ones
    // into m_sConfig; without it a second start would subtract a position twice.
    m_sToConfig = c;
    return true;
}

CCObject* CCBezierTo::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCBezierTo> scope(pZone);
    CCBezierBy::copyWithZone(pZone);
    // Hands over the absolute points; the relative ones are worked out again when the copy starts.
    scope.copy->initWithDuration(m_fDuration, m_sToConfig);
    return scope.copy;
}

void CCBezierTo::startWithTarget(CCNode* pTarget) {
    CCBezierBy::startWithTarget(pTarget);
    // The inherited update expects offsets from the start, so the start position, set by the base
    // call above, is taken off all three points. Starting at (50, 50), an end of (90, 50) becomes
    // (40, 0).
    m_sConfig.controlPoint_1 = ccpSub(m_sToConfig.controlPoint_1, m_startPosition);
    m_sConfig.controlPoint_2 = ccpSub(m_sToConfig.controlPoint_2, m_startPosition);
    m_sConfig.endPosition = ccpSub(m_sToConfig.endPosition, m_startPosition);
}

// CCScaleTo, CCScaleBy ----------------------------------------------------------------------------

CCScaleTo* CCScaleTo::create(float duration, float s) {
    return action_factory::createInitialised<CCScaleTo>(duration, s);
}

CCScaleTo* CCScaleTo::create(float duration, float sx, float sy) {
    return action_factory::createInitialised<CCScaleTo>(duration, sx, sy);
}

bool CCScaleTo::initWithDuration(float duration, float s) { return initWithDuration(duration, s, s); }

bool CCScaleTo::initWithDuration(float duration, float sx, float sy) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_fEndScaleX = sx;
    m_fEndScaleY = sy;
    return true;
}

CCObject* CCScaleTo::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCScaleTo> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    scope.copy->initWithDuration(m_fDuration, m_fEndScaleX, m_fEndScaleY);
    return scope.copy;
}

void CCScaleTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_fStartScaleX = pTarget->getScaleX();
    m_fStartScaleY = pTarget->getScaleY();
    // The difference is taken at the start, so the same action can bring nodes of different sizes
    // to one scale: from 0.5 to 2 it is 1.5, from 3 to 2 it is -1.
    m_fDeltaX = m_fEndScaleX - m_fStartScaleX;
    m_fDeltaY = m_fEndScaleY - m_fStartScaleY;
}

void CCScaleTo::update(float time) {
    if (m_pTarget != NULL) {
        // Set from the start scale, so a scale change made elsewhere during the action is lost at
        // the next update.
        m_pTarget->setScaleX(m_fStartScaleX + m_fDeltaX * time);
        m_pTarget->setScaleY(m_fStartScaleY + m_fDeltaY * time);
    }
}

CCScaleBy* CCScaleBy::create(float duration, float s) {
    return action_factory::createInitialised<CCScaleBy>(duration, s);
}

CCScaleBy* CCScaleBy::create(float duration, float sx, float sy) {
    return action_factory::createInitialised<CCScaleBy>(duration, sx, sy);
}

CCObject* CCScaleBy::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCScaleBy> scope(pZone);
    CCScaleTo::copyWithZone(pZone);
    // The end scales still hold the factors here, even after a run, because startWithTarget
    // changes only the start scales and the differences.
    scope.copy->initWithDuration(m_fDuration, m_fEndScaleX, m_fEndScaleY);
    return scope.copy;
}

void CCScaleBy::startWithTarget(CCNode* pTarget) {
    // Needed for the start scales; the differences it computes treat the factors as absolute
    // scales and are replaced below.
    CCScaleTo::startWithTarget(pTarget);
    // the end scales are factors of the start
    m_fDeltaX = m_fStartScaleX * m_fEndScaleX - m_fStartScaleX;
    // With a start of 2 and a factor of 1.5 the difference is 1, so the inherited update ends at a
    // scale of 3.
    m_fDeltaY = m_fStartScaleY * m_fEndScaleY - m_fStartScaleY;
}

CCActionInterval* CCScaleBy::reverse(void) {
    // The opposite of scaling by a factor is scaling by its reciprocal: 4 is undone by 0.25. Both
    // factors have to be non-zero for this to have a meaning.
    return CCScaleBy::create(m_fDuration, 1 / m_fEndScaleX, 1 / m_fEndScaleY);
}

NS_CC_END
