#ifndef PEL2D_CCACTIONGRID_H
#define PEL2D_CCACTIONGRID_H

// Grid actions: interval actions that install a grid on their target when they start (or go on
// with the one a CCReuseGrid marked for them) and deform it while they run. The grid stays on
// the node, active and showing the last frame, until a CCStopGrid or a later grid action
// switches it off. Also here: the amplitude wrappers that scale another action's amplitude over
// time, and the two instant actions that stop a grid or mark it for reuse.

#include "CCActionInstant.h"
#include "CCActionInterval.h"
#include "ccTypes.h"

NS_CC_BEGIN

class CCGridBase;
class CCGrid3D;
class CCTiledGrid3D;

class CC_DLL CCGridAction : public CCActionInterval {
public:
    static CCGridAction* create(float duration, const CCSize& gridSize);
    virtual bool initWithDuration(float duration, const CCSize& gridSize);

    const CCSize& getGridSize(void) { return m_sGridSize; }
    void setGridSize(const CCSize& gridSize) { m_sGridSize = gridSize; }

    /// A copy of the same class with the same duration and grid size.
    virtual CCObject* copyWithZone(CCZone* pZone);
    /// Installs a new grid of this action's kind and size on the target (the old one switched
    /// off), or, when the target's active grid was marked for reuse and is of the same kind and
    /// size, goes on from its current vertices.
    virtual void startWithTarget(CCNode* pTarget);
    /// The same action played from t = 1 back to 0.
    virtual CCActionInterval* reverse(void);
    /// A new autoreleased grid for this action; none for the base class, which installs nothing.
    virtual CCGridBase* getGrid(void);

protected:
    CCSize m_sGridSize;
};

/// Grid actions on a continuous mesh; the vertex accessors reach the target's CCGrid3D (a
/// missing grid, or one of the other kind, reads as zero and takes no writes).
class CC_DLL CCGrid3DAction : public CCGridAction {
public:
    static CCGrid3DAction* create(float duration, const CCSize& gridSize);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual CCGridBase* getGrid(void);

    ccVertex3F vertex(const CCPoint& position);
    ccVertex3F originalVertex(const CCPoint& position);
    void setVertex(const CCPoint& position, const ccVertex3F& vertex);

protected:
    CCGrid3D* targetGrid(void);
};

/// Grid actions on separate tiles; the tile accessors reach the target's CCTiledGrid3D (a
/// missing grid, or one of the other kind, reads as zero and takes no writes).
class CC_DLL CCTiledGrid3DAction : public CCGridAction {
public:
    static CCTiledGrid3DAction* create(float duration, const CCSize& gridSize);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual CCGridBase* getGrid(void);

    ccQuad3 tile(const CCPoint& position);
    ccQuad3 originalTile(const CCPoint& position);
    void setTile(const CCPoint& position, const ccQuad3& coords);

protected:
    CCTiledGrid3D* targetGrid(void);
};

/// What the three amplitude wrappers share: another action (retained) run on the same target
/// over the wrapper's own duration, its amplitude scaled by a factor of t on every update.
template <typename T>
class CC_DLL CCAmplitudeAction : public CCActionInterval {
public:
    CCAmplitudeAction() : m_fRate(0), m_pOther(NULL) {}
    virtual ~CCAmplitudeAction(void);

    /// Null when the action is null.
    static T* create(CCAction* pAction, float duration);
    /// The wrapper's duration is its own, not the other action's; rate 1.0.
    bool initWithAction(CCAction* pAction, float duration);

    float getRate(void) { return m_fRate; }
    void setRate(float fRate) { m_fRate = fRate; }
    CCAction* getOtherAction(void) { return m_pOther; }

    /// A wrapper of the same class with a copy of the other action, duration and rate.
    virtual CCObject* copyWithZone(CCZone* pZone);
    /// Starts the other action on the same target.
    virtual void startWithTarget(CCNode* pTarget);
    /// A wrapper of the same class around the other action's reverse, this duration, rate 1.0;
    /// null when the other action has no reverse.
    virtual CCActionInterval* reverse(void);

protected:
    /// Hands the factor to the other action's amplitude and updates it with t.
    void updateOther(float factor, float time);

    float m_fRate;
    CCAction* m_pOther;  // retained
};

/// The amplitude grows: factor t^rate.
class CC_DLL CCAccelAmplitude : public CCAmplitudeAction<CCAccelAmplitude> {
public:
    virtual void update(float time);
};

/// The amplitude shrinks: factor (1 - t)^rate.
class CC_DLL CCDeccelAmplitude : public CCAmplitudeAction<CCDeccelAmplitude> {
public:
    virtual void update(float time);
};

/// The amplitude grows to the middle and shrinks after it: factor (1 - |2t - 1|)^rate.
class CC_DLL CCAccelDeccelAmplitude : public CCAmplitudeAction<CCAccelDeccelAmplitude> {
public:
    virtual void update(float time);
};

/// Switches the target's active grid off (which restores the director's projection); the grid
/// stays on the node.
class CC_DLL CCStopGrid : public CCActionInstant {
public:
    static CCStopGrid* create(void);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
};

/// Lets the next `times` grid actions of the same kind and size go on from the target's active
/// grid as it is.
class CC_DLL CCReuseGrid : public CCActionInstant {
public:
    CCReuseGrid() : m_nTimes(0) {}

    static CCReuseGrid* create(int times);
    bool initWithTimes(int times);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);

protected:
    int m_nTimes;
};

NS_CC_END

#endif  // PEL2D_CCACTIONGRID_H
