// The drag handle of a table row.
#include "DragArea.h"

#include "CIImages.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;

namespace {

// Shows a handle image stretched over the node and tests touches against the node's rectangle.
// Setting the size creates the normal image, and a highlight change replaces it at the current
// size, so the size is set first.
const char* const kNormalImage = "layer_cell_move_normal.png";
const char* const kSelectedImage = "layer_cell_move_selected.png";

}  // namespace

DragArea::DragArea() : m_pImage(nullptr) {}

DragArea::~DragArea() { removeAllChildren(); }

void DragArea::showImage(const char* file) {
    const CCSize& size = getContentSize();
    m_pImage = ciSpriteStretchedTo(file, size);
    if (m_pImage != nullptr) {
        m_pImage->setPosition(ccp(size.width / 2, size.height / 2));
        addChild(m_pImage);
    }
}

void DragArea::setContentSize(const CCSize& size) {
    CCNode::setContentSize(size);
    showImage(kNormalImage);
}

void DragArea::setHighlight(bool highlight) {
    // Removed first, because showImage only adds a sprite and overwrites the pointer.
    if (m_pImage != nullptr) {
        removeChild(m_pImage, true);
        m_pImage = nullptr;
    }
    showImage(highlight ? kSelectedImage : kNormalImage);
}

CCRect DragArea::rect() {
    const CCSize& size = getContentSize();
    return CCRect(0, 0, size.width, size.height);
}

// The touch is converted to the node's own space, where rect() starts at (0, 0).
bool DragArea::containsTouchLocation(CCTouch* touch) { return rect().containsPoint(convertTouchToNodeSpace(touch)); }
