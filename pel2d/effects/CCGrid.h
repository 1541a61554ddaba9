#ifndef PEL2D_CCGRID_H
#define PEL2D_CCGRID_H

// The grid a node may hold: while a grid is active, everything the node's subtree draws goes
// through it. The node's visit calls beforeDraw before the node's transform and afterDraw after
// the subtree; the grid effects supply the drawing itself.

#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CCNode;

class CC_DLL CCGridBase : public CCObject
{
public:
    CCGridBase();
    virtual ~CCGridBase(void);

    /// Drawing goes through the grid while true; false after construction.
    bool isActive(void) { return m_bActive; }
    void setActive(bool bActive);

    /// Redirects the subtree's drawing into the grid.
    void beforeDraw(void);
    /// Draws what the subtree drew through the grid.
    void afterDraw(CCNode* pTarget);

    virtual void blit(void) {}
    virtual void reuse(void) {}
    virtual void calculateVertexPoints(void) {}

protected:
    bool m_bActive;
};

NS_CC_END

#endif // PEL2D_CCGRID_H
