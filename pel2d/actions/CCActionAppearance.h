#ifndef PEL2D_CCACTIONAPPEARANCE_H
#define PEL2D_CCACTIONAPPEARANCE_H

// Actions that change how a node looks: blinking (visibility), fades (opacity) and tints
// (colour). Fades and tints reach the node through CCRGBAProtocol and do nothing on a node
// without it. Computed opacities and colour channels become bytes by truncation to an integer
// and its low eight bits: nothing is rounded or clamped, so a tint-by past 255 wraps round.

#include "CCActionInterval.h"
#include "ccTypes.h"

NS_CC_BEGIN

/// Hides the node for the first half of each of `times` slices and shows it for the second;
/// leaves it as visible as it was at start when it ends or is stopped.
class CC_DLL CCBlink : public CCActionInterval {
public:
    CCBlink() : m_nTimes(0), m_bOriginalState(false) {}

    static CCBlink* create(float duration, unsigned int uBlinks);
    bool initWithDuration(float duration, unsigned int uBlinks);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void stop();
    virtual CCActionInterval* reverse(void);

protected:
    unsigned int m_nTimes;
    bool m_bOriginalState;  // visibility at start
};

/// Opacity 255 x t: always from 0.
class CC_DLL CCFadeIn : public CCActionInterval {
public:
    static CCFadeIn* create(float d);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
};

/// Opacity 255 x (1 - t): always to 0.
class CC_DLL CCFadeOut : public CCActionInterval {
public:
    static CCFadeOut* create(float d);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
};

/// From the node's opacity at start to a given one.
class CC_DLL CCFadeTo : public CCActionInterval {
public:
    CCFadeTo() : m_toOpacity(0), m_fromOpacity(0) {}

    static CCFadeTo* create(float duration, GLubyte opacity);
    bool initWithDuration(float duration, GLubyte opacity);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual void startWithTarget(CCNode* pTarget);

protected:
    GLubyte m_toOpacity;
    GLubyte m_fromOpacity;
};

/// From the node's own colour at start to a given one.
class CC_DLL CCTintTo : public CCActionInterval {
public:
    CCTintTo() : m_to(ccWHITE), m_from(ccWHITE) {}

    static CCTintTo* create(float duration, GLubyte red, GLubyte green, GLubyte blue);
    bool initWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual void startWithTarget(CCNode* pTarget);

protected:
    ccColor3B m_to;
    ccColor3B m_from;
};

/// Adds signed amounts to the node's own colour at start; channels wrap round past 0 and 255.
class CC_DLL CCTintBy : public CCActionInterval {
public:
    CCTintBy() : m_deltaR(0), m_deltaG(0), m_deltaB(0), m_fromR(0), m_fromG(0), m_fromB(0) {}

    static CCTintBy* create(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue);
    bool initWithDuration(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual void startWithTarget(CCNode* pTarget);
    virtual CCActionInterval* reverse(void);

protected:
    GLshort m_deltaR;
    GLshort m_deltaG;
    GLshort m_deltaB;
    GLshort m_fromR;
    GLshort m_fromG;
    GLshort m_fromB;
};

NS_CC_END

#endif  // PEL2D_CCACTIONAPPEARANCE_H
