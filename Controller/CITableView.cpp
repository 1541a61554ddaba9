// The drag-reorder table: lifting, following and dropping a row.
#include "CITableView.h"

#include "CITableViewCell.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;
using namespace pel2d::extension;

namespace {

// Lets a row be dragged to another place by moving a copy of it, while the real row stays where it
// is. ccTouchBegan decides between a drag and the engine's own handling, and m_bDragging sends the
// later events the same way. During a drag the base class sees no touches, so the table does not
// scroll. The table itself reorders nothing: ccTouchEnded reports the two rows to the delegate,
// and dropLiftedCell removes the copy on each way out, the destructor included.
const int kLiftedCellZOrder = 1;

}  // namespace

CITableView::CITableView() : m_nDragSourceRow(-1), m_nDropRow(-1), m_bDragging(false), m_pLiftedCell(nullptr) {}

CITableView::~CITableView() { dropLiftedCell(); }

CITableView* CITableView::create(CITableViewDataSource* dataSource, CCSize size) {
    return create(dataSource, size, nullptr);
}

CITableView* CITableView::create(CITableViewDataSource* dataSource, CCSize size, CCNode* container) {
    CITableView* table = new CITableView();
    if (!table->initWithViewSize(size, container)) {
        // Drops the only reference, which destroys the table. On success that reference from new
        // goes to the caller without an autorelease, so the caller must release it.
        table->release();
        return nullptr;
    }
    table->setDataSource(dataSource);
    table->_updateCellPositions();
    // The content size is worked out from the cell positions, so these are updated first.
    table->_updateContentSize();
    return table;
}

void CITableView::setDataSource(CITableViewDataSource* source) {
    CCTableView::setDataSource(source);
    ccWeakAssign(m_pDataSource, source);
}

void CITableView::setDelegate(CITableViewDelegate* delegate) {
    CCTableView::setDelegate(delegate);
    ccWeakAssign(m_pDelegate, delegate);
}

CCRect CITableView::rect() {
    CCSize size = getViewSize();
    return CCRect(0, 0, size.width, size.height);
}

bool CITableView::containsTouchLocation(CCTouch* touch) { return rect().containsPoint(convertTouchToNodeSpace(touch)); }

int CITableView::rowUnderTouch(CCTouch* touch) {
    // Converting to the container's space takes the scroll offset into account, so the row found
    // is the one seen under the pointer.
    unsigned int row = _indexFromOffset(getContainer()->convertTouchToNodeSpace(touch));
    return row == CC_INVALID_INDEX ? -1 : static_cast<int>(row);
}

void CITableView::followTouch(CCTouch* touch) {
    m_currentPoint = convertTouchToNodeSpace(touch);
    if (m_pLiftedCell != nullptr) {
        CCPoint position = m_pLiftedCell->getPosition();
        // Only the vertical distance counts: a pointer going from y 120 to 112 takes a copy at 300
        // to 292, and sideways movement is ignored.
        position.y += m_currentPoint.y - m_previousPoint.y;
        m_pLiftedCell->setPosition(position);
    }
    m_previousPoint = m_currentPoint;
}

void CITableView::dropLiftedCell() {
    CCTableViewCell* lifted = m_pLiftedCell;
    // The member is cleared before the cell is let go, so a repeated call finds nothing to release
    // twice.
    m_pLiftedCell = nullptr;
    if (lifted != nullptr) {
        if (lifted->getParent() != nullptr) {
            lifted->removeFromParentAndCleanup(true);
        }
        lifted->release();
    }
}

bool CITableView::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    // one drag at a time: a second touch would leave the lifted copy behind
    if (m_bDragging || !isVisible() || !containsTouchLocation(touch)) {
        return false;
    }
    m_bDragging = false;
    dropLiftedCell();
    const int row = rowUnderTouch(touch);
    if (row != -1) {
        CCTableViewCell* cell = cellAtIndex(static_cast<unsigned int>(row));
        if (cell == nullptr) {
            return false;
        }
        CITableViewCell* rowCell = dynamic_cast<CITableViewCell*>(cell);
        // The cell itself decides whether this touch lifts it; cells of another class are never
        // dragged.
        m_bDragging = rowCell != nullptr && rowCell->cellBeDraged(touch);
    }
    if (!m_bDragging) {
        return CCTableView::ccTouchBegan(touch, event);
    }

    // a fresh cell for the same row, drawn over the rows where the row stands
    CCTableViewCell* cell = cellAtIndex(static_cast<unsigned int>(row));
    CITableViewDataSource* source = m_pDataSource.get();
    CCTableViewCell* lifted =
        source != nullptr ? source->tableCellAtIndex(this, static_cast<unsigned int>(row)) : nullptr;
    // The data source may hand back the row's own cell or one that already has a parent, which
    // cannot be added again. The drag then goes on without a copy and still reports its rows.
    if (lifted != nullptr && lifted != cell && lifted->getParent() == nullptr) {
        // This reference belongs to the table and is given back in dropLiftedCell, so the copy
        // outlives a removal from the container.
        lifted->retain();
        m_pLiftedCell = lifted;
        lifted->setAnchorPoint(CCPointZero);
        lifted->setPosition(cell->getPosition());
        getContainer()->addChild(lifted, kLiftedCellZOrder);
    }
    m_currentPoint = convertTouchToNodeSpace(touch);
    m_previousPoint = m_currentPoint;
    m_nDragSourceRow = row;
    return true;
}

void CITableView::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    if (!m_bDragging) {
        CCTableView::ccTouchMoved(touch, event);
        return;
    }
    followTouch(touch);
}

void CITableView::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    if (!m_bDragging) {
        CCTableView::ccTouchEnded(touch, event);
        return;
    }
    followTouch(touch);
    m_nDropRow = rowUnderTouch(touch);
    m_bDragging = false;
    // kept alive through the report: the delegate reloads the table
    retain();
    if (CITableViewDelegate* delegate = m_pDelegate.get()) {
        // Reported as found: the drop row may equal the source row, or be -1 when the touch ended
        // on no row.
        delegate->tableCellMoved(m_nDragSourceRow, m_nDropRow);
    }
    dropLiftedCell();
    release();
}

void CITableView::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    if (!m_bDragging) {
        CCTableView::ccTouchCancelled(touch, event);
        return;
    }
    // A cancelled drag is not reported, so the order of the rows stays as it was.
    m_bDragging = false;
    dropLiftedCell();
}
