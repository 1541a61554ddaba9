// A row of the drag-reorder table.
#include "CITableViewCell.h"

#include "CIImages.h"
#include "support/CCPointExtension.h"

using namespace pel2d;

namespace {

// Builds a table row from a background image and an optional handle, and tells whether a touch
// lies on that handle. Dragging is enabled first, then the size is set, which places the handle
// and shows the normal background; a highlight change later swaps both images. The background sits
// at z 0 and the handle at z 1, so a swapped background stays behind the handle.
const char* const kNormalBackground = "layer_cell_normal.png";
const char* const kSelectedBackground = "layer_cell_selected.png";
const float kHandleSide = 15;
// The handle's centre lies this far left of the row's right end.
const float kHandleInset = 17;

}  // namespace

CITableViewCell::CITableViewCell() : m_bDragEnabled(false), m_pDragArea(nullptr), m_pBackground(nullptr) {}

CITableViewCell::~CITableViewCell() {
    if (m_pDragArea != nullptr) {
        removeChild(m_pDragArea, true);
        // Gives up the cell's own reference from new, which is separate from the parent's hold on
        // its child.
        m_pDragArea->release();
    }
}

CITableViewCell* CITableViewCell::create() {
    CITableViewCell* cell = new CITableViewCell();
    cell->autorelease();
    return cell;
}

void CITableViewCell::setCellDragEnabled(bool enabled) {
    m_bDragEnabled = enabled;
    // A handle is made only when there is none and removed only when there is one, so repeating a
    // call changes nothing.
    if (enabled && m_pDragArea == nullptr) {
        m_pDragArea = new DragArea();
        addChild(m_pDragArea, 1);
    } else if (!enabled && m_pDragArea != nullptr) {
        removeChild(m_pDragArea, true);
        m_pDragArea->release();
        m_pDragArea = nullptr;
    }
}

void CITableViewCell::showBackground(const char* file) {
    const CCSize& size = getContentSize();
    m_pBackground = ciSpriteStretchedTo(file, size);
    if (m_pBackground != nullptr) {
        m_pBackground->setPosition(ccp(size.width / 2, size.height / 2));
        addChild(m_pBackground, 0);
    }
}

void CITableViewCell::setContentSize(const CCSize& size) {
    CCTableViewCell::setContentSize(size);
    if (m_bDragEnabled && m_pDragArea != nullptr) {
        m_pDragArea->setAnchorPoint(ccp(0.5f, 0.5f));
        // In a 200 x 40 row the centre lands at (183, 20), and the handle spans x 175.5 to 190.5.
        m_pDragArea->setPosition(ccp(size.width - kHandleInset, size.height / 2));
        m_pDragArea->setContentSize(CCSize(kHandleSide, kHandleSide));
    }
    showBackground(kNormalBackground);
}

bool CITableViewCell::cellBeDraged(CCTouch* touch) {
    return m_bDragEnabled && m_pDragArea != nullptr && m_pDragArea->containsTouchLocation(touch);
}

void CITableViewCell::setHighlight(bool highlight) {
    if (m_pDragArea != nullptr) {
        m_pDragArea->setHighlight(highlight);
    }
    // The old sprite goes first, because showBackground overwrites the pointer to it.
    if (m_pBackground != nullptr) {
        removeChild(m_pBackground, true);
        m_pBackground = nullptr;
    }
    showBackground(highlight ? kSelectedBackground : kNormalBackground);
}
