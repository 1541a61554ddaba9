// One page of a tab view: an empty layer into which the owner puts its content.
#ifndef PELORIN_CONTROLLER_CITABLAYER_H
#define PELORIN_CONTROLLER_CITABLAYER_H

#include "layers_scenes_transitions_nodes/CCLayer.h"

class CITabLayer : public pel2d::CCLayer {
public:
    /// Removes all children.
    virtual ~CITabLayer();
    /// The node's size only.
    virtual void setContentSize(const pel2d::CCSize& size);
    /// Claims a touch inside the page; touches are off unless a subclass turns them on.
    virtual bool ccTouchBegan(pel2d::CCTouch* touch, pel2d::CCEvent* event);
};

#endif  // PELORIN_CONTROLLER_CITABLAYER_H
