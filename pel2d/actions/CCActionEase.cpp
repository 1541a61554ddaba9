// The ease actions: the wrapper base, the rate, exponential, sine, elastic, bounce and back
// curves. All arithmetic is single precision.
#include "CCActionEase.h"

#include <cmath>

#include "CCActionFactory.h"

// Changes the pace of an action by bending the time it receives. A wrapper takes over the duration
// of its inner action, passes start and stop on, and in update sends the inner action a curved
// value in place of the plain time. Subclasses mostly differ in that curve, in the rate or period
// they store, and in which ease their reverse builds around the reversed inner action. Elastic and
// back curves leave the range 0 to 1 on purpose, so inner actions receive values below 0 and above
// 1.
NS_CC_BEGIN

namespace {

const float kPi = 3.1415927f;
const float kHalfPi = 1.5707964f;

// An ease of class T around the action, initialised with the extra arguments (rate or period);
// null when the action is null.
template <typename T, typename... Args>
T* createEase(CCActionInterval* pAction, Args... args) {
    return action_factory::createIf<T>([&](T* p) { return p->initWithAction(pAction, args...); });
}

}  // namespace

// CCActionEase ------------------------------------------------------------------------------------

CCActionEase::~CCActionEase(void) { CC_SAFE_RELEASE(m_pInner); }

CCActionEase* CCActionEase::create(CCActionInterval* pAction) { return createEase<CCActionEase>(pAction); }

// The duration is read once here; changing the inner action's duration later does not alter the
// ease.
bool CCActionEase::initWithAction(CCActionInterval* pAction) {
    // without an inner action there is no duration and nothing to ease
    if (pAction == NULL || !CCActionInterval::initWithDuration(pAction->getDuration())) {
        return false;
    }
    // Assigned only after the checks, so a failed init leaves the former inner action in place.
    action_factory::assignRetained(m_pInner, pAction);
    return true;
}

CCObject* CCActionEase::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCActionEase> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    // The inner action is copied too, so original and copy can run on different targets. The
    // autorelease gives up the reference from copy, since initWithAction takes its own.
    scope.copy->initWithAction(static_cast<CCActionInterval*>(m_pInner->copy()->autorelease()));
    return scope.copy;
}

void CCActionEase::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // The base call has to come first, because it sets the m_pTarget passed on here.
    m_pInner->startWithTarget(m_pTarget);
}

void CCActionEase::stop(void) {
    // The inner action is stopped first, the opposite order to startWithTarget.
    m_pInner->stop();
    CCActionInterval::stop();
}

// Calls the inner action's update directly, so the inner action keeps no time of its own; the
// wrapper's time drives it.
void CCActionEase::update(float time) { m_pInner->update(time); }

CCActionInterval* CCActionEase::reverse(void) { return CCActionEase::create(m_pInner->reverse()); }

CCActionInterval* CCActionEase::getInnerAction(void) { return m_pInner; }

// CCEaseRateAction and the rate curves ------------------------------------------------------------

CCEaseRateAction* CCEaseRateAction::create(CCActionInterval* pAction, float fRate) {
    return createEase<CCEaseRateAction>(pAction, fRate);
}

// Subclasses add no init of their own; the rate is a plain exponent and is not checked here.
bool CCEaseRateAction::initWithAction(CCActionInterval* pAction, float fRate) {
    if (!CCActionEase::initWithAction(pAction)) {
        return false;
    }
    m_fRate = fRate;
    return true;
}

CCObject* CCEaseRateAction::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCEaseRateAction> scope(pZone);
    CCActionEase::copyWithZone(pZone);
    // The base copy uses the init without a rate, so the rate has to be set separately.
    scope.copy->m_fRate = m_fRate;
    return scope.copy;
}

CCActionInterval* CCEaseRateAction::reverse(void) { return CCEaseRateAction::create(m_pInner->reverse(), 1 / m_fRate); }

CCEaseIn* CCEaseIn::create(CCActionInterval* pAction, float fRate) { return createEase<CCEaseIn>(pAction, fRate); }

CCObject* CCEaseIn::copyWithZone(CCZone* pZone) {
    // Names CCEaseRateAction as the base, since the rate is copied at that level.
    return action_factory::copyAs<CCEaseIn, CCEaseRateAction>(this, pZone);
}

// With rate 2, time 0.5 becomes 0.25: a slow start that speeds up. Rates below 1 turn this around.
void CCEaseIn::update(float time) { m_pInner->update(powf(time, m_fRate)); }

// The inverse exponent gives the inverse curve: rate 2 becomes 0.5, a square root that starts
// fast.
CCActionInterval* CCEaseIn::reverse(void) { return CCEaseIn::create(m_pInner->reverse(), 1 / m_fRate); }

CCEaseOut* CCEaseOut::create(CCActionInterval* pAction, float fRate) { return createEase<CCEaseOut>(pAction, fRate); }

CCObject* CCEaseOut::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCEaseOut, CCEaseRateAction>(this, pZone);
}

// The root instead of the power: with rate 2, time 0.25 already becomes 0.5.
void CCEaseOut::update(float time) { m_pInner->update(powf(time, 1 / m_fRate)); }

CCActionInterval* CCEaseOut::reverse(void) { return CCEaseOut::create(m_pInner->reverse(), 1 / m_fRate); }

CCEaseInOut* CCEaseInOut::create(CCActionInterval* pAction, float fRate) {
    return createEase<CCEaseInOut>(pAction, fRate);
}

CCObject* CCEaseInOut::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCEaseInOut, CCEaseRateAction>(this, pZone);
}

// Two mirrored power curves, each squeezed into half the time and half the range. With rate 2,
// time 0.25 gives 0.125 and time 0.75 gives 0.875; both halves meet at 0.5.
void CCEaseInOut::update(float time) {
    float u = time * 2;
    if (u < 1) {
        m_pInner->update(0.5f * powf(u, m_fRate));
    } else {
        m_pInner->update(1.0f - 0.5f * powf(2 - u, m_fRate));
    }
}

// The curve is symmetric about its middle, so the rate stays as it is instead of being inverted.
CCActionInterval* CCEaseInOut::reverse(void) { return CCEaseInOut::create(m_pInner->reverse(), m_fRate); }

// Exponential curves ------------------------------------------------------------------------------

CCEaseExponentialIn* CCEaseExponentialIn::create(CCActionInterval* pAction) {
    return createEase<CCEaseExponentialIn>(pAction);
}

CCObject* CCEaseExponentialIn::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCEaseExponentialIn, CCActionEase>(this, pZone);
}

// The power never reaches 0: at time 0 it would be 2^-10, about 0.00098. The start is therefore
// handled apart and gives exactly 0. At time 0.5 the result is about 0.030.
void CCEaseExponentialIn::update(float time) { m_pInner->update(time == 0 ? 0 : powf(2, 10 * (time - 1)) - 0.001f); }

// Played backwards a slow start becomes a slow end, hence the out curve; the out curve's reverse
// returns the in curve.
CCActionInterval* CCEaseExponentialIn::reverse(void) { return CCEaseExponentialOut::create(m_pInner->reverse()); }

CCEaseExponentialOut* CCEaseExponentialOut::create(CCActionInterval* pAction) {
    return createEase<CCEaseExponentialOut>(pAction);
}

CCObject* CCEaseExponentialOut::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCEaseExponentialOut, CCActionEase>(this, pZone);
}

// At time 1 the formula stops at about 0.99902, so the end is set to exactly 1. Time 0 needs no
// such case, as 1 - 2^0 is 0. At time 0.5 the result is 0.96875.
void CCEaseExponentialOut::update(float time) { m_pInner->update(time == 1 ? 1 : 1 - powf(2, -10 * time)); }

CCActionInterval* CCEaseExponentialOut::reverse(void) { return CCEaseExponentialIn::create(m_pInner->reverse()); }

CCEaseExponentialInOut* CCEaseExponentialInOut::create(CCActionInterval* pAction) {
    return createEase<CCEaseExponentialInOut>(pAction);
}

CCObject* CCEaseExponentialInOut::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCEaseExponentialInOut, CCActionEase>(this, pZone);
}

// u runs from 0 to 2, one unit per half. Time 0.25 gives 0.015625 and time 0.75 gives 0.984375; at
// u = 1 the second branch yields 0.5, where the first one ends.
void CCEaseExponentialInOut::update(float time) {
    float u = time / 0.5f;
    if (u < 1) {
        m_pInner->update(0.5f * powf(2, 10 * (u - 1)));
    } else {
        m_pInner->update(0.5f * (-powf(2, -10 * (u - 1)) + 2));
    }
}

CCActionInterval* CCEaseExponentialInOut::reverse(void) { return CCEaseExponentialInOut::create(m_pInner->reverse()); }

// Sine curves -------------------------------------------------------------------------------------

CCEaseSineIn* CCEaseSineIn::create(CCActionInterval* pAction) { return createEase<CCEaseSineIn>(pAction); }

CCObject* CCEaseSineIn::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCEaseSineIn, CCActionEase>(this, pZone);
}

// A quarter of a cosine wave turned upside down: time 0.5 gives 1 - cos(45 degrees), about 0.293.
void CCEaseSineIn::update(float time) { m_pInner->update(-1 * cosf(time * kHalfPi) + 1); }

CCActionInterval* CCEaseSineIn::reverse(void) { return CCEaseSineOut::create(m_pInner->reverse()); }

CCEaseSineOut* CCEaseSineOut::create(CCActionInterval* pAction) { return createEase<CCEaseSineOut>(pAction); }

CCObject* CCEaseSineOut::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCEaseSineOut, CCActionEase>(this, pZone);
}

// The matching quarter of a sine wave: time 0.5 gives about 0.707.
void CCEaseSineOut::update(float time) { m_pInner->update(sinf(time * kHalfPi)); }

CCActionInterval* CCEaseSineOut::reverse(void) { return CCEaseSineIn::create(m_pInner->reverse()); }

CCEaseSineInOut* CCEaseSineInOut::create(CCActionInterval* pAction) { return createEase<CCEaseSineInOut>(pAction); }

CCObject* CCEaseSineInOut::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCEaseSineInOut, CCActionEase>(this, pZone);
}

// Half a cosine wave, flat at both ends: time 0.25 gives about 0.146 and time 0.5 gives 0.5.
void CCEaseSineInOut::update(float time) { m_pInner->update(-0.5f * (cosf(kPi * time) - 1)); }

CCActionInterval* CCEaseSineInOut::reverse(void) { return CCEaseSineInOut::create(m_pInner->reverse()); }

// Elastic curves ----------------------------------------------------------------------------------

const float CCEaseElastic::kDefaultPeriod = 0.3f;

CCEaseElastic* CCEaseElastic::create(CCActionInterval* pAction) {
    return createEase<CCEaseElastic>(pAction, kDefaultPeriod);
}

CCEaseElastic* CCEaseElastic::create(CCActionInterval* pAction, float fPeriod) {
    return createEase<CCEaseElastic>(pAction, fPeriod);
}

// The period is the length of one swing as a share of the run. It is stored unchecked, so 0 can
// reach the curves.
bool CCEaseElastic::initWithAction(CCActionInterval* pAction, float fPeriod) {
    if (!CCActionEase::initWithAction(pAction)) {
        return false;
    }
    m_fPeriod = fPeriod;
    return true;
}

CCObject* CCEaseElastic::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCEaseElastic> scope(pZone);
    CCActionEase::copyWithZone(pZone);
    // Needed because the base copy knows nothing of the period.
    scope.copy->m_fPeriod = m_fPeriod;
    return scope.copy;
}

CCActionInterval* CCEaseElastic::reverse(void) { return CCEaseElastic::create(m_pInner->reverse(), m_fPeriod); }

CCEaseElasticIn* CCEaseElasticIn::create(CCActionInterval* pAction) {
    return createEase<CCEaseElasticIn>(pAction, kDefaultPeriod);
}

CCEaseElasticIn* CCEaseElasticIn::create(CCActionInterval* pAction, float fPeriod) {
    return createEase<CCEaseElasticIn>(pAction, fPeriod);
}

CCObject* CCEaseElasticIn::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCEaseElasticIn, CCEaseElastic>(this, pZone);
}

void CCEaseElasticIn::update(float time) {
    float newT = time;
    // The ends bypass the formula so that the inner action gets exactly 0 and 1; at time 0 a small
    // remainder of the swing would be left.
    if (time != 0 && time != 1) {
        float period = swingPeriod();
        // A quarter period of shift puts the sine at -1 when u is 0, so the swing arrives at 1.
        float s = period / 4;
        float u = time - 1;
        // The power makes the swings grow towards the end. With a period of 0.3, time 0.9 gives
        // -0.5 * sin(-210 degrees) = -0.25, so the inner action is driven backwards for a moment.
        newT = -powf(2, 10 * u) * sinf((u - s) * kPi * 2 / period);
    }
    m_pInner->update(newT);
}

CCActionInterval* CCEaseElasticIn::reverse(void) { return CCEaseElasticOut::create(m_pInner->reverse(), m_fPeriod); }

CCEaseElasticOut* CCEaseElasticOut::create(CCActionInterval* pAction) {
    return createEase<CCEaseElasticOut>(pAction, kDefaultPeriod);
}

CCEaseElasticOut* CCEaseElasticOut::create(CCActionInterval* pAction, float fPeriod) {
    return createEase<CCEaseElasticOut>(pAction, fPeriod);
}

CCObject* CCEaseElasticOut::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCEaseElasticOut, CCEaseElastic>(this, pZone);
}

void CCEaseElasticOut::update(float time) {
    float newT = time;
    if (time != 0 && time != 1) {
        float period = swingPeriod();
        float s = period / 4;
        // The in curve mirrored, with swings that die out around 1: with a period of 0.3, time 0.1
        // gives 0.5 * sin(30 degrees) + 1 = 1.25.
        newT = powf(2, -10 * time) * sinf((time - s) * kPi * 2 / period) + 1;
    }
    m_pInner->update(newT);
}

CCActionInterval* CCEaseElasticOut::reverse(void) { return CCEaseElasticIn::create(m_pInner->reverse(), m_fPeriod); }

CCEaseElasticInOut* CCEaseElasticInOut::create(CCActionInterval* pAction) {
    return createEase<CCEaseElasticInOut>(pAction, kDefaultPeriod);
}

CCEaseElasticInOut* CCEaseElasticInOut::create(CCActionInterval* pAction, float fPeriod) {
    return createEase<CCEaseElasticInOut>(pAction, fPeriod);
}

CCObject* CCEaseElasticInOut::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCEaseElasticInOut, CCEaseElastic>(this, pZone);
}

void CCEaseElasticInOut::update(float time) {
    float newT = time;
    if (time != 0 && time != 1) {
        // a period of 0 becomes the in-out curve's own default, kept from now on
        if (m_fPeriod == 0) {
            // 0.3 * 1.5 = 0.45. As the field itself changes, later copies and reversed actions
            // take over the 0.45.
            m_fPeriod = kDefaultPeriod * 1.5f;
        }
        float s = m_fPeriod / 4;
        // u runs from -1 to 1, and its sign selects the half. At u = 0 the second branch gives
        // -0.5 + 1 = 0.5, the middle of the range.
        float u = time * 2 - 1;
        if (u < 0) {
            newT = -0.5f * powf(2, 10 * u) * sinf((u - s) * kPi * 2 / m_fPeriod);
        } else {
            newT = powf(2, -10 * u) * sinf((u - s) * kPi * 2 / m_fPeriod) * 0.5f + 1;
        }
    }
    m_pInner->update(newT);
}

CCActionInterval* CCEaseElasticInOut::reverse(void) {
    return CCEaseElasticInOut::create(m_pInner->reverse(), m_fPeriod);
}

// Bounce curves -----------------------------------------------------------------------------------

CCEaseBounce* CCEaseBounce::create(CCActionInterval* pAction) { return createEase<CCEaseBounce>(pAction); }

// Four parabolas in a row, as of a ball coming to rest at 1. As 7.5625 is 2.75 squared, the first
// reaches 1 at time 1 / 2.75; the others are centred between their bounds, touch 1 there and dip
// to 0.75, 0.9375 and 0.984375. Time 0.5 falls into the second: 7.5625 * (0.5 - 1.5 / 2.75)^2 +
// 0.75 = 0.765625.
float CCEaseBounce::bounceTime(float time) {
    // the bounds are compared in double precision, the hops computed in single
    double t = time;
    if (t < 1 / 2.75) {
        return 7.5625f * time * time;
    } else if (t < 2 / 2.75) {
        // Moves the centre of the hop to 0, so time is negative in its first half; the square
        // removes the sign.
        time -= 1.5f / 2.75f;
        return 7.5625f * time * time + 0.75f;
    } else if (t < 2.5 / 2.75) {
        time -= 2.25f / 2.75f;
        return 7.5625f * time * time + 0.9375f;
    }
    time -= 2.625f / 2.75f;
    return 7.5625f * time * time + 0.984375f;
}

CCObject* CCEaseBounce::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCEaseBounce, CCActionEase>(this, pZone);
}

CCActionInterval* CCEaseBounce::reverse(void) { return CCEaseBounce::create(m_pInner->reverse()); }

CCEaseBounceIn* CCEaseBounceIn::create(CCActionInterval* pAction) { return createEase<CCEaseBounceIn>(pAction); }

CCObject* CCEaseBounceIn::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCEaseBounceIn, CCEaseBounce>(this, pZone);
}

// The bounce turned around in time and value, which puts the small hops first: time 0.5 gives 1 -
// 0.765625 = 0.234375.
void CCEaseBounceIn::update(float time) { m_pInner->update(1 - bounceTime(1 - time)); }

CCActionInterval* CCEaseBounceIn::reverse(void) { return CCEaseBounceOut::create(m_pInner->reverse()); }

CCEaseBounceOut* CCEaseBounceOut::create(CCActionInterval* pAction) { return createEase<CCEaseBounceOut>(pAction); }

CCObject* CCEaseBounceOut::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCEaseBounceOut, CCEaseBounce>(this, pZone);
}

void CCEaseBounceOut::update(float time) { m_pInner->update(bounceTime(time)); }

CCActionInterval* CCEaseBounceOut::reverse(void) { return CCEaseBounceIn::create(m_pInner->reverse()); }

CCEaseBounceInOut* CCEaseBounceInOut::create(CCActionInterval* pAction) {
    return createEase<CCEaseBounceInOut>(pAction);
}

CCObject* CCEaseBounceInOut::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCEaseBounceInOut, CCEaseBounce>(this, pZone);
}

void CCEaseBounceInOut::update(float time) {
    float newT;
    if (time < 0.5f) {
        // The first half is the bounce-in curve at double speed and half height; time 0.25 gives
        // 0.1171875.
        newT = (1 - bounceTime(1 - time * 2)) * 0.5f;
    } else {
        // The second half is the bounce-out curve moved up by 0.5; time 0.75 gives 0.8828125.
        newT = bounceTime(time * 2 - 1) * 0.5f + 0.5f;
    }
    m_pInner->update(newT);
}

CCActionInterval* CCEaseBounceInOut::reverse(void) { return CCEaseBounceInOut::create(m_pInner->reverse()); }

// Back curves -------------------------------------------------------------------------------------

namespace {
// Sets how far the back curves swing past their ends: with this value the in curve dips to about
// -0.1 near time 0.42.
const float kBackOvershoot = 1.70158f;
}

CCEaseBackIn* CCEaseBackIn::create(CCActionInterval* pAction) { return createEase<CCEaseBackIn>(pAction); }

CCObject* CCEaseBackIn::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCEaseBackIn, CCActionEase>(this, pZone);
}

void CCEaseBackIn::update(float time) {
    const float s = kBackOvershoot;
    // Negative while time is below s / (s + 1), about 0.63, so the inner action first moves
    // backwards; time 0.5 gives about -0.088.
    m_pInner->update(time * time * ((s + 1) * time - s));
}

CCActionInterval* CCEaseBackIn::reverse(void) { return CCEaseBackOut::create(m_pInner->reverse()); }

CCEaseBackOut* CCEaseBackOut::create(CCActionInterval* pAction) { return createEase<CCEaseBackOut>(pAction); }

CCObject* CCEaseBackOut::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCEaseBackOut, CCActionEase>(this, pZone);
}

void CCEaseBackOut::update(float time) {
    const float s = kBackOvershoot;
    // Shifting time to -1 .. 0 mirrors the in curve, so this one overshoots 1 and settles back:
    // time 0.5 gives about 1.088.
    float u = time - 1;
    m_pInner->update(u * u * ((s + 1) * u + s) + 1);
}

CCActionInterval* CCEaseBackOut::reverse(void) { return CCEaseBackIn::create(m_pInner->reverse()); }

CCEaseBackInOut* CCEaseBackInOut::create(CCActionInterval* pAction) { return createEase<CCEaseBackInOut>(pAction); }

CCObject* CCEaseBackInOut::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCEaseBackInOut, CCActionEase>(this, pZone);
}

void CCEaseBackInOut::update(float time) {
    // Both halves are scaled down by 2, so a larger factor, about 2.595, keeps the overshoot near
    // 0.1: time 0.25 gives about -0.0997 and time 0.75 about 1.0997.
    const float s = kBackOvershoot * 1.525f;
    float u = time * 2;
    if (u < 1) {
        m_pInner->update((u * u * ((s + 1) * u - s)) / 2);
    } else {
        // w runs from -1 to 0, as u does in CCEaseBackOut; halving and adding 1 makes this branch
        // start at 0.5, where the first one ends.
        float w = u - 2;
        m_pInner->update((w * w * ((s + 1) * w + s)) / 2 + 1);
    }
}

// The curve is its own mirror image, so only the inner action needs reversing.
CCActionInterval* CCEaseBackInOut::reverse(void) { return CCEaseBackInOut::create(m_pInner->reverse()); }

NS_CC_END
