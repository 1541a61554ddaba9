// The base of every property bar: a horizontal strip with a stretched background, one vertical
// separator at x = 60, and a targeted touch handler at priority -1 that claims every touch landing
// on the bar so that it never reaches the canvas underneath. Concrete bars set their size once,
// then lay their items out from getFirstSeparatorPositionX.
#ifndef PELORIN_CONTROLLER_CIBAR_H
#define PELORIN_CONTROLLER_CIBAR_H

#include "layers_scenes_transitions_nodes/CCLayer.h"

class CIBar : public pel2d::CCLayer {
public:
    /// Touch priority of property bars: after buttons, the colour wheel and panel title bars,
    /// before panel bodies and the canvas.
    static constexpr int kTouchPriority = -1;

    /// Touches on, one at a time, priority -1.
    CIBar();
    /// Removes all children.
    virtual ~CIBar();

    /// The node's size, then the background (stretched over the bar and 1.5 points beyond its top
    /// and bottom) and the separator (10 points shorter than the bar, centred 3 points above its
    /// middle) are added anew.
    virtual void setContentSize(const pel2d::CCSize& size);
    /// Claims (and so swallows) a touch inside the bar, edges included.
    virtual bool ccTouchBegan(pel2d::CCTouch* touch, pel2d::CCEvent* event);

    /// (0, 0, width, height) in the bar's own space.
    pel2d::CCRect rect();
    bool containsTouchLocation(pel2d::CCTouch* touch);
    /// The x of the separator line, where a bar's own items begin.
    float getFirstSeparatorPositionX();
};

#endif  // PELORIN_CONTROLLER_CIBAR_H
