#ifndef PEL2D_CCACTIONTRANSFORM_H
#define PEL2D_CCACTIONTRANSFORM_H

// Actions that change a node's rotation, position, skew or scale over time, in to/by pairs. Each
// reads what it needs from the node at start and writes the interpolated value through the
// node's virtual setters on every update. The positional actions (moves, jumps, Bezier curves)
// are stackable: whatever else moved the node since an action last set its position is added to
// the action's own path, so two of them on one node add up.

#include "CCActionInterval.h"
#include "cocoa/CCGeometry.h"

NS_CC_BEGIN

/// A cubic Bezier curve: its end point and two control points.
typedef struct _ccBezierConfig {
    CCPoint endPosition;
    CCPoint controlPoint_1;
    CCPoint controlPoint_2;
} ccBezierConfig;

/// Turns to an angle the short way round (never more than 180 degrees).
class CC_DLL CCRotateTo : public CCActionInterval {
public:
    CCRotateTo()
        : m_fDstAngleX(0), m_fStartAngleX(0), m_fDiffAngleX(0), m_fDstAngleY(0), m_fStartAngleY(0), m_fDiffAngleY(0) {}

    static CCRotateTo* create(float fDuration, float fDeltaAngle);
    static CCRotateTo* create(float fDuration, float fDeltaAngleX, float fDeltaAngleY);
    bool initWithDuration(float fDuration, float fDeltaAngle);
    virtual bool initWithDuration(float fDuration, float fDeltaAngleX, float fDeltaAngleY);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);

protected:
    float m_fDstAngleX;
    float m_fStartAngleX;
    float m_fDiffAngleX;
    float m_fDstAngleY;
    float m_fStartAngleY;
    float m_fDiffAngleY;
};

/// Turns by an angle from wherever the node stands (no reduction by whole turns).
class CC_DLL CCRotateBy : public CCActionInterval {
public:
    CCRotateBy() : m_fAngleX(0), m_fStartAngleX(0), m_fAngleY(0), m_fStartAngleY(0) {}

    static CCRotateBy* create(float fDuration, float fDeltaAngle);
    static CCRotateBy* create(float fDuration, float fDeltaAngleX, float fDeltaAngleY);
    bool initWithDuration(float fDuration, float fDeltaAngle);
    bool initWithDuration(float fDuration, float fDeltaAngleX, float fDeltaAngleY);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);

protected:
    float m_fAngleX;
    float m_fStartAngleX;
    float m_fAngleY;
    float m_fStartAngleY;
};

/// Moves by a delta (stackable).
class CC_DLL CCMoveBy : public CCActionInterval {
public:
    static CCMoveBy* create(float duration, const CCPoint& deltaPosition);
    bool initWithDuration(float duration, const CCPoint& deltaPosition);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);

protected:
    CCPoint m_positionDelta;
    CCPoint m_startPosition;
    CCPoint m_previousPosition;  // the position this action set last
};

/// Moves to a position (stackable); the delta is taken at start.
class CC_DLL CCMoveTo : public CCMoveBy {
public:
    static CCMoveTo* create(float duration, const CCPoint& position);
    bool initWithDuration(float duration, const CCPoint& position);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);

protected:
    CCPoint m_endPosition;
};

/// Skews to angles the short way round. The start skew X is reduced by 180, Y by 360.
class CC_DLL CCSkewTo : public CCActionInterval {
public:
    CCSkewTo()
        : m_fSkewX(0),
          m_fSkewY(0),
          m_fStartSkewX(0),
          m_fStartSkewY(0),
          m_fEndSkewX(0),
          m_fEndSkewY(0),
          m_fDeltaX(0),
          m_fDeltaY(0) {}

    static CCSkewTo* create(float t, float sx, float sy);
    virtual bool initWithDuration(float t, float sx, float sy);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);

protected:
    float m_fSkewX;  // the amounts of a CCSkewBy
    float m_fSkewY;
    float m_fStartSkewX;
    float m_fStartSkewY;
    float m_fEndSkewX;
    float m_fEndSkewY;
    float m_fDeltaX;
    float m_fDeltaY;
};

/// Skews by amounts from the node's reduced start skew.
class CC_DLL CCSkewBy : public CCSkewTo {
public:
    static CCSkewBy* create(float t, float deltaSkewX, float deltaSkewY);
    virtual bool initWithDuration(float t, float sx, float sy);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual CCActionInterval* reverse(void);
};

/// Jumps by a delta along parabolas of a height (stackable); lands on the straight line at
/// every whole jump.
class CC_DLL CCJumpBy : public CCActionInterval {
public:
    CCJumpBy() : m_height(0), m_nJumps(0) {}

    static CCJumpBy* create(float duration, const CCPoint& position, float height, unsigned int jumps);
    bool initWithDuration(float duration, const CCPoint& position, float height, unsigned int jumps);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);

protected:
    CCPoint m_startPosition;
    CCPoint m_delta;
    float m_height;
    unsigned int m_nJumps;
    CCPoint m_previousPos;  // the position this action set last
};

/// Jumps to a position; the delta is taken at start.
class CC_DLL CCJumpTo : public CCJumpBy {
public:
    static CCJumpTo* create(float duration, const CCPoint& position, float height, int jumps);
    bool initWithDuration(float duration, const CCPoint& position, float height, int jumps);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);

protected:
    CCPoint m_endPosition;
};

/// Moves along a Bezier curve relative to the start (stackable).
class CC_DLL CCBezierBy : public CCActionInterval {
public:
    static CCBezierBy* create(float t, const ccBezierConfig& c);
    bool initWithDuration(float t, const ccBezierConfig& c);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);
    /// The same curve backwards from its end.
    virtual CCActionInterval* reverse(void);

protected:
    ccBezierConfig m_sConfig;  // relative to the start
    CCPoint m_startPosition;
    CCPoint m_previousPosition;  // the position this action set last
};

/// Moves along a Bezier curve given in absolute points.
class CC_DLL CCBezierTo : public CCBezierBy {
public:
    static CCBezierTo* create(float t, const ccBezierConfig& c);
    bool initWithDuration(float t, const ccBezierConfig& c);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);

protected:
    ccBezierConfig m_sToConfig;  // absolute
};

/// Scales to factors.
class CC_DLL CCScaleTo : public CCActionInterval {
public:
    CCScaleTo() : m_fStartScaleX(0), m_fStartScaleY(0), m_fEndScaleX(0), m_fEndScaleY(0), m_fDeltaX(0), m_fDeltaY(0) {}

    static CCScaleTo* create(float duration, float s);
    static CCScaleTo* create(float duration, float sx, float sy);
    bool initWithDuration(float duration, float s);
    bool initWithDuration(float duration, float sx, float sy);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);

protected:
    float m_fStartScaleX;
    float m_fStartScaleY;
    float m_fEndScaleX;
    float m_fEndScaleY;
    float m_fDeltaX;
    float m_fDeltaY;
};

/// Scales by factors of the start scale.
class CC_DLL CCScaleBy : public CCScaleTo {
public:
    static CCScaleBy* create(float duration, float s);
    static CCScaleBy* create(float duration, float sx, float sy);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    /// Factors 1/sx and 1/sy.
    virtual CCActionInterval* reverse(void);
};

NS_CC_END

#endif  // PEL2D_CCACTIONTRANSFORM_H
