#ifndef PEL2D_CCACTIONEASE_H
#define PEL2D_CCACTIONEASE_H

// Ease actions: an ease wraps one interval action (the inner action) and plays it over the inner
// action's own duration, handing it f(t) instead of t. The inner action is started, updated and
// stopped by the ease alone; it is never registered with the action manager. Every reverse is
// an ease of the curve's mirror around the inner action's reverse (null when the inner action
// has none).

#include "CCActionInterval.h"

NS_CC_BEGIN

/// The base: hands t through unchanged.
class CC_DLL CCActionEase : public CCActionInterval {
public:
    CCActionEase() : m_pInner(NULL) {}
    virtual ~CCActionEase(void);

    /// Null when the action is null.
    static CCActionEase* create(CCActionInterval* pAction);
    /// The duration is the action's at this moment; the action is retained. False for null.
    bool initWithAction(CCActionInterval* pAction);

    virtual CCObject* copyWithZone(CCZone* pZone);
    /// Starts the inner action on the same target.
    virtual void startWithTarget(CCNode* pTarget);
    /// Stops the inner action first.
    virtual void stop(void);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
    virtual CCActionInterval* getInnerAction(void);

protected:
    CCActionInterval* m_pInner;  // retained
};

/// An ease with a rate; as a curve it hands t through.
class CC_DLL CCEaseRateAction : public CCActionEase {
public:
    CCEaseRateAction() : m_fRate(0) {}

    static CCEaseRateAction* create(CCActionInterval* pAction, float fRate);
    bool initWithAction(CCActionInterval* pAction, float fRate);

    float getRate(void) { return m_fRate; }
    void setRate(float rate) { m_fRate = rate; }

    virtual CCObject* copyWithZone(CCZone* pZone);
    /// Rate 1/rate around the reversed inner action.
    virtual CCActionInterval* reverse(void);

protected:
    float m_fRate;
};

/// t^rate.
class CC_DLL CCEaseIn : public CCEaseRateAction {
public:
    static CCEaseIn* create(CCActionInterval* pAction, float fRate);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    /// A CCEaseIn of rate 1/rate.
    virtual CCActionInterval* reverse(void);
};

/// t^(1/rate).
class CC_DLL CCEaseOut : public CCEaseRateAction {
public:
    static CCEaseOut* create(CCActionInterval* pAction, float fRate);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    /// A CCEaseOut of rate 1/rate.
    virtual CCActionInterval* reverse(void);
};

/// Rate-power ease in over the first half, out over the second.
class CC_DLL CCEaseInOut : public CCEaseRateAction {
public:
    static CCEaseInOut* create(CCActionInterval* pAction, float fRate);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    /// The same rate.
    virtual CCActionInterval* reverse(void);
};

/// 2^(10(t - 1)) - 0.001, and exactly 0 at t = 0: it ends 0.1 % short of 1.
class CC_DLL CCEaseExponentialIn : public CCActionEase {
public:
    static CCEaseExponentialIn* create(CCActionInterval* pAction);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
};

/// 1 - 2^(-10t), and exactly 1 at t = 1.
class CC_DLL CCEaseExponentialOut : public CCActionEase {
public:
    static CCEaseExponentialOut* create(CCActionInterval* pAction);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
};

/// The exponential in and out halves; its ends are 2^-11 inside 0 and 1.
class CC_DLL CCEaseExponentialInOut : public CCActionEase {
public:
    static CCEaseExponentialInOut* create(CCActionInterval* pAction);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
};

class CC_DLL CCEaseSineIn : public CCActionEase {
public:
    static CCEaseSineIn* create(CCActionInterval* pAction);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
};

class CC_DLL CCEaseSineOut : public CCActionEase {
public:
    static CCEaseSineOut* create(CCActionInterval* pAction);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
};

class CC_DLL CCEaseSineInOut : public CCActionEase {
public:
    static CCEaseSineInOut* create(CCActionInterval* pAction);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
};

/// An ease with a period (seconds of one swing as a share of the duration); as a curve it
/// hands t through.
class CC_DLL CCEaseElastic : public CCActionEase {
public:
    CCEaseElastic() : m_fPeriod(0) {}

    /// The default period.
    static const float kDefaultPeriod;

    static CCEaseElastic* create(CCActionInterval* pAction);
    static CCEaseElastic* create(CCActionInterval* pAction, float fPeriod);
    bool initWithAction(CCActionInterval* pAction, float fPeriod = kDefaultPeriod);

    float getPeriod(void) { return m_fPeriod; }
    void setPeriod(float fPeriod) { m_fPeriod = fPeriod; }

    virtual CCObject* copyWithZone(CCZone* pZone);
    /// An elastic ease of the same period around the reversed inner action.
    virtual CCActionInterval* reverse(void);

protected:
    /// The period the curves swing with: a period of 0 swings with the default one.
    float swingPeriod(void) const { return m_fPeriod == 0 ? kDefaultPeriod : m_fPeriod; }

    float m_fPeriod;
};

/// Swings with growing amplitude, then lands at 1.
class CC_DLL CCEaseElasticIn : public CCEaseElastic {
public:
    static CCEaseElasticIn* create(CCActionInterval* pAction);
    static CCEaseElasticIn* create(CCActionInterval* pAction, float fPeriod);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
};

/// Overshoots and settles on 1 with shrinking swings.
class CC_DLL CCEaseElasticOut : public CCEaseElastic {
public:
    static CCEaseElasticOut* create(CCActionInterval* pAction);
    static CCEaseElasticOut* create(CCActionInterval* pAction, float fPeriod);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
};

/// Elastic in over the first half and out over the second. A period of 0 is replaced, for
/// good, by 0.45 at the first update between the ends.
class CC_DLL CCEaseElasticInOut : public CCEaseElastic {
public:
    static CCEaseElasticInOut* create(CCActionInterval* pAction);
    static CCEaseElasticInOut* create(CCActionInterval* pAction, float fPeriod);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
};

/// The bounce family's base; as a curve it hands t through.
class CC_DLL CCEaseBounce : public CCActionEase {
public:
    static CCEaseBounce* create(CCActionInterval* pAction);
    /// Four parabolic hops ending at 1: 0.765625 at 0.5, 1 at 1.
    float bounceTime(float time);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual CCActionInterval* reverse(void);
};

class CC_DLL CCEaseBounceIn : public CCEaseBounce {
public:
    static CCEaseBounceIn* create(CCActionInterval* pAction);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
};

class CC_DLL CCEaseBounceOut : public CCEaseBounce {
public:
    static CCEaseBounceOut* create(CCActionInterval* pAction);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
};

class CC_DLL CCEaseBounceInOut : public CCEaseBounce {
public:
    static CCEaseBounceInOut* create(CCActionInterval* pAction);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
};

/// Backs up below 0 first, then runs to 1.
class CC_DLL CCEaseBackIn : public CCActionEase {
public:
    static CCEaseBackIn* create(CCActionInterval* pAction);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
};

/// Overshoots 1, then comes back to it.
class CC_DLL CCEaseBackOut : public CCActionEase {
public:
    static CCEaseBackOut* create(CCActionInterval* pAction);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
};

class CC_DLL CCEaseBackInOut : public CCActionEase {
public:
    static CCEaseBackInOut* create(CCActionInterval* pAction);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
};

NS_CC_END

#endif  // PEL2D_CCACTIONEASE_H
