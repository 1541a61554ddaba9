// The drag handle at the right end of a table row: an image that shows whether its row is
// selected, and the rectangle a touch must start in to lift the row.
#ifndef PELORIN_CONTROLLER_DRAGAREA_H
#define PELORIN_CONTROLLER_DRAGAREA_H

#include "base_nodes/CCNode.h"
#include "sprite_nodes/CCSprite.h"

class DragArea : public pel2d::CCNode {
public:
    DragArea();
    virtual ~DragArea();

    /// The node's size; a new handle image is stretched over it.
    virtual void setContentSize(const pel2d::CCSize& size);
    /// Replaces the image with the selected or the normal handle.
    void setHighlight(bool highlight);

    /// (0, 0, width, height) in the area's own space.
    pel2d::CCRect rect();
    bool containsTouchLocation(pel2d::CCTouch* touch);

    pel2d::CCSprite* getImage() { return m_pImage; }

private:
    void showImage(const char* file);

    pel2d::CCSprite* m_pImage;
};

#endif  // PELORIN_CONTROLLER_DRAGAREA_H
