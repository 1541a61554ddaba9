#ifndef PEL2D_CCPROGRESSTIMER_H
#define PEL2D_CCPROGRESSTIMER_H

// Shows part of a sprite's picture by a percentage: a pie slice sweeping around the midpoint
// (radial) or a rectangle growing from the midpoint (bar). The timer takes the sprite's texture,
// corners, colour and blend function and draws its own small vertex list in the sprite's space,
// rebuilt when the percentage changes; the sprite itself is not a child and is not drawn.

#include <vector>

#include "base_nodes/CCNode.h"
#include "ccTypes.h"

NS_CC_BEGIN

class CCSprite;

typedef enum {
    /// A pie slice, clockwise from 12 o'clock (counter-clockwise in reverse).
    kCCProgressTimerTypeRadial,
    /// A rectangle growing from the midpoint along the axes the change rate names.
    kCCProgressTimerTypeBar,
} CCProgressTimerType;

class CC_DLL CCProgressTimer : public CCNodeRGBA {
public:
    CCProgressTimer();
    virtual ~CCProgressTimer(void);

    static CCProgressTimer* create(CCSprite* sp);
    /// Radial, 0 %, midpoint (0.5, 0.5), change rate (1, 1); nothing is drawn until the
    /// percentage changes.
    bool initWithSprite(CCSprite* pSprite);

    inline CCProgressTimerType getType(void) { return m_eType; }
    inline float getPercentage(void) { return m_fPercentage; }
    inline CCSprite* getSprite(void) { return m_pSprite; }

    /// Clamped to 0-100; the vertices are rebuilt only when the value changes.
    void setPercentage(float fPercentage);
    /// The sprite must not be null.
    void setSprite(CCSprite* pSprite);
    void setType(CCProgressTimerType type);
    void setReverseProgress(bool reverse);
    inline bool isReverseDirection() { return m_bReverseDirection; }

    virtual void draw(void);
    void setAnchorPoint(CCPoint anchorPoint);
    /// The colour comes from the sprite: these do nothing.
    virtual void setOpacityModifyRGB(bool bValue);
    virtual bool isOpacityModifyRGB(void);

    /// Radial: the centre of the sweep; bar: where the bar grows from (each axis 0 to 1).
    virtual CCPoint getMidpoint();
    virtual void setMidpoint(CCPoint point);
    /// Per axis, how much of the bar follows the percentage (1) or stays full (0).
    virtual CCPoint getBarChangeRate() const { return m_tBarChangeRate; }
    virtual void setBarChangeRate(CCPoint rate) { m_tBarChangeRate = rate; }

    /// The vertices drawn (for inspection).
    const std::vector<ccV2F_C4B_T2F>& getVertexData() const { return m_vertexData; }

protected:
    ccTex2F textureCoordFromAlphaPoint(CCPoint alpha);
    ccVertex2F vertexFromAlphaPoint(CCPoint alpha);
    void updateProgress(void);
    void updateBar(void);
    void updateRadial(void);
    void updateColor(void);
    /// The corner of alpha space of the index (0-3, in sweep order); (0, 0) beyond 3.
    CCPoint boundaryTexCoord(char index);
    ccV2F_C4B_T2F vertexAt(CCPoint alpha);

    CCProgressTimerType m_eType;
    float m_fPercentage;
    CCSprite* m_pSprite;  // retained
    std::vector<ccV2F_C4B_T2F> m_vertexData;
    CCPoint m_tMidpoint;
    CCPoint m_tBarChangeRate;
    bool m_bReverseDirection;
};

NS_CC_END

#endif  // PEL2D_CCPROGRESSTIMER_H
