#ifndef PEL2D_CCANIMATION_H
#define PEL2D_CCANIMATION_H

// Frame animations: a list of sprite frames, each shown for a number of delay units, with the
// length of one unit in seconds, a loop count and whether the sprite's original frame comes back
// at the end. The animate action plays them on a sprite; the animation cache keeps them by name.

#include <vector>

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CCSpriteFrame;
class CCTexture2D;

/// One entry of an animation: a sprite frame, how many delay units it is shown, and optional
/// data attached to it.
class CC_DLL CCAnimationFrame : public CCObject {
public:
    CCAnimationFrame();
    /// A copy with a copy of the sprite frame and of the user info.
    virtual CCObject* copyWithZone(CCZone* pZone);
    /// Releases the sprite frame and the user info.
    virtual ~CCAnimationFrame();

    /// Sets the three values; true.
    bool initWithSpriteFrame(CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo);

    virtual CCSpriteFrame* getSpriteFrame(void) const { return m_pSpriteFrame; }
    virtual void setSpriteFrame(CCSpriteFrame* pSpriteFrame);
    virtual float getDelayUnits(void) const { return m_fDelayUnits; }
    virtual void setDelayUnits(float fDelayUnits) { m_fDelayUnits = fDelayUnits; }
    virtual CCDictionary* getUserInfo(void) const { return m_pUserInfo; }
    virtual void setUserInfo(CCDictionary* pUserInfo);

protected:
    CCSpriteFrame* m_pSpriteFrame;  // retained
    float m_fDelayUnits;
    CCDictionary* m_pUserInfo;  // retained
};

/// The frames of an animation in playing order with their timing.
class CC_DLL CCAnimation : public CCObject {
public:
    CCAnimation();
    /// A copy whose frames are copies of this animation's.
    virtual CCObject* copyWithZone(CCZone* pZone);
    /// Releases the frames.
    virtual ~CCAnimation(void);

    /// No frames, one loop, no delay.
    static CCAnimation* create(void);
    /// One frame of 1 unit per sprite frame (up to a null entry), delay seconds per unit.
    static CCAnimation* createWithSpriteFrames(CCArray* arrayOfSpriteFrameNames, float delay = 0.0f);
    /// Copies of the animation frames, with the delay per unit and the loop count.
    static CCAnimation* create(CCArray* arrayOfAnimationFrameNames, float delayPerUnit, unsigned int loops);

    bool init();
    bool initWithSpriteFrames(CCArray* pFrames, float delay = 0.0f);
    /// A null array counts as empty.
    bool initWithAnimationFrames(CCArray* arrayOfAnimationFrames, float delayPerUnit, unsigned int loops);

    /// Appends a frame of 1 delay unit.
    void addSpriteFrame(CCSpriteFrame* pFrame);
    /// Appends a frame of the whole image (loaded through the texture cache); nothing when the
    /// image cannot be loaded.
    void addSpriteFrameWithFileName(const char* pszFileName);
    /// Appends a frame of the texture's rectangle (points).
    void addSpriteFrameWithTexture(CCTexture2D* pobTexture, const CCRect& rect);

    virtual float getTotalDelayUnits(void) const { return m_fTotalDelayUnits; }
    virtual float getDelayPerUnit(void) const { return m_fDelayPerUnit; }
    virtual void setDelayPerUnit(float fDelayPerUnit) { m_fDelayPerUnit = fDelayPerUnit; }
    /// Total delay units times the delay per unit, in seconds.
    virtual float getDuration(void);
    virtual CCArray* getFrames(void) const { return m_pFrames; }
    virtual void setFrames(CCArray* pFrames);
    virtual bool getRestoreOriginalFrame(void) const { return m_bRestoreOriginalFrame; }
    virtual void setRestoreOriginalFrame(bool bRestoreOriginalFrame) {
        m_bRestoreOriginalFrame = bRestoreOriginalFrame;
    }
    virtual unsigned int getLoops(void) const { return m_uLoops; }
    virtual void setLoops(unsigned int uLoops) { m_uLoops = uLoops; }

    /// Where each frame begins within one loop, as a fraction of the loop (frame 0 at 0, frame i
    /// at the delay units of frames 0 to i - 1 over the total), one entry per frame up to the
    /// first null entry. Computed from the delay units alone, so an animation whose delay per
    /// unit is 0 still places every frame, and a frame of 0 units starts where the next one
    /// does; every entry is 0 when the frames have no delay units at all.
    std::vector<float> frameStartFractions() const;

protected:
    float m_fTotalDelayUnits;
    float m_fDelayPerUnit;
    CCArray* m_pFrames;  // of CCAnimationFrame, retained
    bool m_bRestoreOriginalFrame;
    unsigned int m_uLoops;
};

NS_CC_END

#endif  // PEL2D_CCANIMATION_H
