#ifndef PEL2D_CCACTIONTWEEN_H
#define PEL2D_CCACTIONTWEEN_H

// Tweening of one named float property: the action hands the current value and the property's
// name (the key) to its target, which implements CCActionTweenDelegate and decides what the key
// means.

#include <string>

#include "CCActionInterval.h"

NS_CC_BEGIN

/// What a tween's target implements.
class CC_DLL CCActionTweenDelegate {
public:
    virtual ~CCActionTweenDelegate() {}
    virtual void updateTweenAction(float value, const char* key) = 0;
};

class CC_DLL CCActionTween : public CCActionInterval {
public:
    CCActionTween() : m_fFrom(0), m_fTo(0), m_fDelta(0) {}

    /// Over the duration, the value goes from `from` to `to`; the key is copied.
    static CCActionTween* create(float aDuration, const char* key, float from, float to);
    bool initWithDuration(float aDuration, const char* key, float from, float to);

    /// A copy tweens the same key over the same range.
    virtual CCObject* copyWithZone(CCZone* pZone);
    /// Hands to - delta x (1 - t) to the target; a target that is not a delegate gets nothing.
    virtual void update(float dt);
    virtual void startWithTarget(CCNode* pTarget);
    /// The same key from `to` back to `from`.
    virtual CCActionInterval* reverse();

protected:
    std::string m_strKey;
    float m_fFrom;
    float m_fTo;
    float m_fDelta;  // to - from, taken at start
};

NS_CC_END

#endif  // PEL2D_CCACTIONTWEEN_H
