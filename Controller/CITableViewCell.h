// A row of the drag-reorder table: a background that shows whether the row is selected and, when
// dragging is enabled, a drag handle (DragArea) 17 points from its right end.
#ifndef PELORIN_CONTROLLER_CITABLEVIEWCELL_H
#define PELORIN_CONTROLLER_CITABLEVIEWCELL_H

#include "CCTableViewCell.h"
#include "DragArea.h"
#include "sprite_nodes/CCSprite.h"

class CITableViewCell : public pel2d::extension::CCTableViewCell {
public:
    CITableViewCell();
    /// Removes the drag handle and lets it go.
    virtual ~CITableViewCell();
    /// An autoreleased cell.
    static CITableViewCell* create();

    /// Makes (on) or removes (off) the drag handle; set it before setContentSize, which places
    /// the handle.
    void setCellDragEnabled(bool enabled);
    bool isCellDragEnabled() { return m_bDragEnabled; }
    /// The node's size; the handle (15 x 15, centred 17 points from the right end) and a new
    /// normal background stretched over the row.
    virtual void setContentSize(const pel2d::CCSize& size);
    /// The touch starts on the handle of a cell that can be dragged.
    bool cellBeDraged(pel2d::CCTouch* touch);
    /// Shows the row (and its handle) selected or not; the new background is the last child at
    /// z 0, so row content that must stay visible lies above z 0.
    void setHighlight(bool highlight);

    DragArea* getDragArea() { return m_pDragArea; }
    pel2d::CCSprite* getBackground() { return m_pBackground; }

private:
    void showBackground(const char* file);

    bool m_bDragEnabled;
    DragArea* m_pDragArea;
    pel2d::CCSprite* m_pBackground;
};

#endif  // PELORIN_CONTROLLER_CITABLEVIEWCELL_H
