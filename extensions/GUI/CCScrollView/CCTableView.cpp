// The table view: row positions, the rows in the window, cell reuse between the used and free
// lists, reloads, single-row insertion and removal, and the touches that select a cell.
#include "CCTableView.h"

#include <algorithm>

#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"

// Shows only the rows that meet the scroll window and recycles the cells of the others. The data
// source's row sizes become running start positions, which give the content size, the place of
// each cell and, by binary search, the row under a point. Scrolling arrives in
// scrollViewDidScroll, which frees cells outside the window and requests missing rows through
// updateCellAtIndex. The used list, the index set and the container's children describe the same
// rows and must change together. Positions must be recomputed before the content size, and both
// before cells are placed.
NS_CC_EXT_BEGIN

namespace {

// The cast is unchecked, so the used and free lists may hold nothing but table view cells.
CCTableViewCell* cellAt(CCArray* list, unsigned int i) { return static_cast<CCTableViewCell*>(list->objectAtIndex(i)); }

}  // namespace

// The null pointers let the destructor and the releases in initWithViewSize run whether or not
// lists exist yet.
CCTableView::CCTableView()
    : m_eVordering(kCCTableViewFillBottomUp),
      m_pIndices(NULL),
      m_pCellsUsed(NULL),
      m_pCellsFreed(NULL),
      m_eOldDirection(kCCScrollViewDirectionNone) {}

CCTableView::~CCTableView() {
    delete m_pIndices;
    CC_SAFE_RELEASE(m_pCellsUsed);
    CC_SAFE_RELEASE(m_pCellsFreed);
}

CCTableView* CCTableView::create(CCTableViewDataSource* dataSource, CCSize size) {
    return create(dataSource, size, NULL);
}

CCTableView* CCTableView::create(CCTableViewDataSource* dataSource, CCSize size, CCNode* container) {
    CCTableView* table = new CCTableView();
    if (!table->initWithViewSize(size, container)) {
        delete table;
        return NULL;
    }
    table->autorelease();
    // The source is set after initialisation, so no rows are requested until then. Positions come
    // next because the content size is read from their last entry; setting the size then places
    // the first offset, and that scroll report fills the window.
    table->setDataSource(dataSource);
    table->_updateCellPositions();
    table->_updateContentSize();
    return table;
}

bool CCTableView::initWithViewSize(CCSize size, CCNode* container) {
    if (!CCScrollView::initWithViewSize(size, container)) {
        return false;
    }
    CC_SAFE_RELEASE(m_pCellsUsed);
    CC_SAFE_RELEASE(m_pCellsFreed);
    m_pCellsUsed = new CCArrayForObjectSorting();
    m_pCellsFreed = new CCArrayForObjectSorting();
    delete m_pIndices;
    m_pIndices = new std::set<unsigned int>();
    m_eVordering = kCCTableViewFillBottomUp;
    setDirection(kCCScrollViewDirectionVertical);
    // The table listens to its own scroll view. The base setter is named explicitly because the
    // table's setDelegate hides it and stores the client's delegate instead.
    CCScrollView::setDelegate(this);
    return true;
}

unsigned int CCTableView::numberOfCells() {
    CCTableViewDataSource* source = m_pDataSource.get();
    return source != NULL ? source->numberOfCellsInTableView(this) : 0;
}

void CCTableView::setVerticalFillOrder(CCTableViewVerticalFillOrder fillOrder) {
    if (m_eVordering != fillOrder) {
        m_eVordering = fillOrder;
        if (m_pCellsUsed->count() > 0) {
            reloadData();
        }
    }
}

CCTableViewVerticalFillOrder CCTableView::getVerticalFillOrder() { return m_eVordering; }

void CCTableView::reloadData() {
    // Forgetting the direction makes _updateContentSize see a change, which puts the scroll offset
    // back at the start.
    m_eOldDirection = kCCScrollViewDirectionNone;
    // every cell in use goes to the free list
    CCArray* used = CCArray::createWithCapacity(m_pCellsUsed->count());
    // The copy keeps the cells retained and gives the loop a list of its own while the delegate is
    // called.
    used->addObjectsFromArray(m_pCellsUsed);
    CCObject* object = NULL;
    CCARRAY_FOREACH(used, object) {
        CCTableViewCell* cell = static_cast<CCTableViewCell*>(object);
        if (CCTableViewDelegate* delegate = m_pTableViewDelegate.get()) {
            delegate->tableCellWillRecycle(this, cell);
        }
        if (m_pTouchedCell.get() == cell) {
            m_pTouchedCell.reset(NULL);
        }
        if (!m_pCellsFreed->containsObject(cell)) {
            m_pCellsFreed->addObject(cell);
        }
        cell->reset();
        if (cell->getParent() == getContainer()) {
            getContainer()->removeChild(cell, true);
        }
    }
    m_pIndices->clear();
    m_pCellsUsed->release();
    m_pCellsUsed = new CCArrayForObjectSorting();

    _updateCellPositions();
    _updateContentSize();
    // An empty table needs no filling. Otherwise this call requests any row of the window that the
    // offset change has not already brought in.
    if (numberOfCells() > 0) {
        scrollViewDidScroll(this);
    }
}

CCTableViewCell* CCTableView::cellAtIndex(unsigned int idx) {
    // The index set answers for rows that are not shown without scanning the used list.
    if (idx == CC_INVALID_INDEX || m_pIndices->find(idx) == m_pIndices->end()) {
        return NULL;
    }
    CCSortableObject* found = m_pCellsUsed->objectWithObjectID(idx);
    return dynamic_cast<CCTableViewCell*>(found);
}

void CCTableView::updateCellAtIndex(unsigned int idx) {
    if (idx == CC_INVALID_INDEX) {
        return;
    }
    unsigned int count = numberOfCells();
    if (count == 0 || idx > count - 1) {
        return;
    }
    CCTableViewCell* cell = cellAtIndex(idx);
    if (cell != NULL) {
        // The old cell goes to the free list before the source is asked, so dequeueCell can hand
        // the same cell back for this row.
        _moveCellOutOfSight(cell);
    }
    CCTableViewDataSource* source = m_pDataSource.get();
    cell = source != NULL ? source->tableCellAtIndex(this, idx) : NULL;
    // A source without a cell leaves the row empty and out of the index set, so a later scroll
    // asks for it again.
    if (cell == NULL) {
        return;
    }
    _takeCellOutOfLists(cell);
    // The index must be set before the cell is added, because the used list sorts by it.
    _setIndexForCell(idx, cell);
    _addCellIfNecessary(cell);
}

void CCTableView::insertCellAtIndex(unsigned int idx) {
    if (idx == CC_INVALID_INDEX) {
        return;
    }
    // The source already counts the new row, so idx may be as high as the new last row.
    unsigned int count = numberOfCells();
    if (count == 0 || idx > count - 1) {
        return;
    }
    // the shown rows from idx on move one down the list; the order among them is unchanged
    for (unsigned int i = 0; i < m_pCellsUsed->count(); ++i) {
        CCTableViewCell* cell = cellAt(m_pCellsUsed, i);
        if (cell->getIdx() >= idx) {
            cell->setIdx(cell->getIdx() + 1);
        }
    }
    // Shifting in place would make neighbouring entries collide, so the set is rebuilt. With rows
    // 2, 3, 4 shown, an insertion at 3 leaves 2, 4, 5, and the scroll call below finds 3 missing
    // and requests it.
    m_pIndices->clear();
    for (unsigned int i = 0; i < m_pCellsUsed->count(); ++i) {
        m_pIndices->insert(cellAt(m_pCellsUsed, i)->getIdx());
    }
    _updateCellPositions();
    _updateContentSize();
    // Every shown cell is placed again, not just the shifted ones: in top-down order a taller
    // content moves the rows before idx as well.
    for (unsigned int i = 0; i < m_pCellsUsed->count(); ++i) {
        CCTableViewCell* cell = cellAt(m_pCellsUsed, i);
        _setIndexForCell(cell->getIdx(), cell);
    }
    scrollViewDidScroll(this);
}

void CCTableView::removeCellAtIndex(unsigned int idx) {
    // The positions still describe the table before the removal, with one entry more than there
    // were rows: five rows give six entries, so 4 is the highest index accepted.
    if (idx == CC_INVALID_INDEX || m_vCellsPositions.empty() || idx >= m_vCellsPositions.size() - 1) {
        return;  // not a row the table knew
    }
    CCTableViewCell* removed = cellAtIndex(idx);
    // The cell leaves while its index still names the removed row. Shifting first would give the
    // next row's cell the same index.
    if (removed != NULL) {
        _moveCellOutOfSight(removed);
    }
    for (unsigned int i = 0; i < m_pCellsUsed->count(); ++i) {
        CCTableViewCell* cell = cellAt(m_pCellsUsed, i);
        if (cell->getIdx() > idx) {
            cell->setIdx(cell->getIdx() - 1);
        }
    }
    m_pIndices->clear();
    for (unsigned int i = 0; i < m_pCellsUsed->count(); ++i) {
        m_pIndices->insert(cellAt(m_pCellsUsed, i)->getIdx());
    }
    _updateCellPositions();
    _updateContentSize();
    if (numberOfCells() == 0) {
        // scrollViewDidScroll returns at once for an empty table, so cells still in use have to be
        // recycled here.
        while (m_pCellsUsed->count() > 0) {
            _moveCellOutOfSight(cellAt(m_pCellsUsed, 0));
        }
        return;
    }
    for (unsigned int i = 0; i < m_pCellsUsed->count(); ++i) {
        CCTableViewCell* cell = cellAt(m_pCellsUsed, i);
        _setIndexForCell(cell->getIdx(), cell);
    }
    scrollViewDidScroll(this);
}

CCTableViewCell* CCTableView::dequeueCell() {
    if (m_pCellsFreed->count() == 0) {
        return NULL;
    }
    CCTableViewCell* cell = cellAt(m_pCellsFreed, 0);
    // The free list may hold the last reference, so the cell is retained before it leaves the
    // list, and autorelease then hands that reference to the pool. Cells are appended when freed,
    // so the one freed longest ago comes out first.
    cell->retain();
    m_pCellsFreed->removeObjectAtIndex(0);
    cell->autorelease();
    return cell;
}

// geometry ---------------------------------------------------------------------------------

void CCTableView::_updateCellPositions() {
    unsigned int count = numberOfCells();
    // Entry i is where row i starts and entry i + 1 where it ends, hence one extra entry. Heights
    // of 40, 60 and 50 give 0, 40, 100, 150. Without a source the entries stay zero.
    m_vCellsPositions.assign(count + 1, 0.0f);
    CCTableViewDataSource* source = m_pDataSource.get();
    if (count == 0 || source == NULL) {
        return;
    }
    float current = 0.0f;
    for (unsigned int i = 0; i < count; ++i) {
        m_vCellsPositions[i] = current;
        CCSize cellSize = source->tableCellSizeForIndex(this, i);
        current += getDirection() == kCCScrollViewDirectionHorizontal ? cellSize.width : cellSize.height;
    }
    m_vCellsPositions[count] = current;
}

void CCTableView::_updateContentSize() {
    CCSize size = CCSizeZero;
    unsigned int count = numberOfCells();
    if (count > 0 && m_vCellsPositions.size() == count + 1) {
        float maxPosition = m_vCellsPositions[count];
        if (getDirection() == kCCScrollViewDirectionHorizontal) {
            size = CCSizeMake(maxPosition, m_tViewSize.height);
        } else {
            size = CCSizeMake(m_tViewSize.width, maxPosition);
        }
    }
    setContentSize(size);

    // The offset moves to the start only on the first layout, after a reload or after a change of
    // direction; inserting or removing a row keeps the scroll position. For a vertical table the
    // start is the lowest offset, which shows the top of the content.
    if (m_eOldDirection != m_eDirection) {
        if (m_eDirection == kCCScrollViewDirectionHorizontal) {
            setContentOffset(ccp(0, 0));
        } else {
            setContentOffset(ccp(0, minContainerOffset().y));
        }
        m_eOldDirection = m_eDirection;
    }
}

CCPoint CCTableView::__offsetFromIndex(unsigned int index) {
    if (index >= m_vCellsPositions.size()) {
        return CCPointZero;
    }
    return getDirection() == kCCScrollViewDirectionHorizontal ? ccp(m_vCellsPositions[index], 0.0f)
                                                              : ccp(0.0f, m_vCellsPositions[index]);
}

CCPoint CCTableView::_offsetFromIndex(unsigned int index) {
    CCPoint offset = __offsetFromIndex(index);
    CCTableViewDataSource* source = m_pDataSource.get();
    if (source != NULL && m_eVordering == kCCTableViewFillTopDown) {
        const CCSize cellSize = source->tableCellSizeForIndex(this, index);
        // Positions count down from the top while node coordinates count up, and a cell is placed
        // by its bottom edge. With a content height of 150, a row that starts at 40 and is 60 high
        // gets y = 150 - 40 - 60 = 50.
        offset.y = getContainer()->getContentSize().height - offset.y - cellSize.height;
    }
    return offset;
}

long CCTableView::__indexFromOffset(CCPoint offset) {
    long low = 0;
    long high = static_cast<long>(numberOfCells()) - 1;
    // The search reads entry index + 1, so it needs one entry more than the current row count.
    // This catches a source that has grown since the positions were computed.
    if (static_cast<long>(m_vCellsPositions.size()) < high + 2) {
        return -1;  // positions not computed for this count
    }
    const float search = getDirection() == kCCScrollViewDirectionHorizontal ? offset.x : offset.y;
    // Both borders belong to a row: a point on the border of two rows answers whichever row
    // the search meets first.
    while (high >= low) {
        long index = low + (high - low) / 2;
        float cellStart = m_vCellsPositions[index];
        float cellEnd = m_vCellsPositions[index + 1];
        // With positions 0, 40, 100, 150, a search for 70 meets row 1 at once. A search for 100
        // also answers row 1, although row 2 starts there.
        if (search >= cellStart && search <= cellEnd) {
            return index;
        }
        if (search < cellStart) {
            high = index - 1;
        } else {
            low = index + 1;
        }
    }
    // A point before the first row drives high below zero and leaves low at 0, so it counts as row
    // 0. A point past the last row raises low to the row count and gives -1.
    if (low <= 0) {
        return 0;
    }
    return -1;
}

unsigned int CCTableView::_indexFromOffset(CCPoint offset) {
    const long maxIdx = static_cast<long>(numberOfCells()) - 1;
    if (m_eVordering == kCCTableViewFillTopDown) {
        // Turns a height measured from the bottom of the content into a distance from its top, the
        // measure the positions use.
        offset.y = getContainer()->getContentSize().height - offset.y;
    }
    long index = __indexFromOffset(offset);
    // With no rows the search answers 0 while maxIdx is -1, so an empty table gives the invalid
    // index here.
    if (index < 0 || index > maxIdx) {
        return CC_INVALID_INDEX;
    }
    return static_cast<unsigned int>(index);
}

unsigned int CCTableView::_firstIndexInWindow(CCPoint offset) {
    const unsigned int index = _indexFromOffset(offset);
    // The last row has no successor to move on to, so it is returned even when the offset lies on
    // its far border.
    if (index == CC_INVALID_INDEX || index + 1 >= numberOfCells()) {
        return index;
    }
    float search = offset.y;
    if (getDirection() == kCCScrollViewDirectionHorizontal) {
        search = offset.x;
    } else if (m_eVordering == kCCTableViewFillTopDown) {
        search = getContainer()->getContentSize().height - offset.y;
    }
    // on a border the row before it only touches the window from outside
    return search == m_vCellsPositions[index + 1] ? index + 1 : index;
}

// the lists --------------------------------------------------------------------------------

void CCTableView::_moveCellOutOfSight(CCTableViewCell* cell) {
    // The delegate is told first, while the cell still has its row and its parent.
    if (CCTableViewDelegate* delegate = m_pTableViewDelegate.get()) {
        delegate->tableCellWillRecycle(this, cell);
    }
    // A recycled cell may soon show another row, so a touch in progress must not select it.
    if (m_pTouchedCell.get() == cell) {
        m_pTouchedCell.reset(NULL);
    }
    cell->retain();
    m_pCellsFreed->addObject(cell);
    // The used list finds the cell by its id and the index set by its row, so both removals come
    // before reset.
    m_pCellsUsed->removeSortedObject(cell);
    m_pIndices->erase(cell->getIdx());
    cell->reset();
    if (cell->getParent() == getContainer()) {
        getContainer()->removeChild(cell, true);
    }
    cell->release();
}

void CCTableView::_takeCellOutOfLists(CCTableViewCell* cell) {
    cell->retain();
    if (m_pCellsUsed->containsObject(cell)) {
        // handed back while it stands in another row: that row gives it up
        m_pIndices->erase(cell->getIdx());
        m_pCellsUsed->removeObject(cell);
        if (m_pTouchedCell.get() == cell) {
            m_pTouchedCell.reset(NULL);
        }
    }
    // The loop clears repeated entries too; one left behind would let dequeueCell hand out a cell
    // that is in use.
    while (m_pCellsFreed->containsObject(cell)) {
        m_pCellsFreed->removeObject(cell);
    }
    cell->release();
}

void CCTableView::_setIndexForCell(unsigned int index, CCTableViewCell* cell) {
    // With the anchor at the bottom left, the position is the corner that _offsetFromIndex
    // computes.
    cell->setAnchorPoint(ccp(0.0f, 0.0f));
    cell->setPosition(_offsetFromIndex(index));
    cell->setIdx(index);
}

void CCTableView::_addCellIfNecessary(CCTableViewCell* cell) {
    if (cell->getParent() != getContainer()) {
        if (cell->getParent() != NULL) {
            // Passing false keeps the cell's actions and schedules running while it changes
            // parents.
            cell->removeFromParentAndCleanup(false);
        }
        getContainer()->addChild(cell);
    }
    m_pCellsUsed->insertSortedObject(cell);
    m_pIndices->insert(cell->getIdx());
}

unsigned int CCTableView::numberOfCellsInUse() const { return m_pCellsUsed->count(); }

unsigned int CCTableView::numberOfFreeCells() const { return m_pCellsFreed->count(); }

bool CCTableView::cellListsAreConsistent() const {
    std::set<unsigned int> seen;
    std::set<CCObject*> cells;
    unsigned int previous = 0;
    for (unsigned int i = 0; i < m_pCellsUsed->count(); ++i) {
        CCTableViewCell* cell = cellAt(m_pCellsUsed, i);
        unsigned int idx = cell->getIdx();
        // previous starts at 0, so the order test skips the first cell; otherwise row 0 would fail
        // it.
        if (idx == CC_INVALID_INDEX || (i > 0 && idx <= previous) || !cells.insert(cell).second) {
            return false;  // unsorted, repeated or without a row
        }
        if (cell->getParent() != m_pContainer || m_pCellsFreed->containsObject(cell)) {
            return false;
        }
        seen.insert(idx);
        previous = idx;
    }
    // Equality catches both directions: a shown row missing from the set, and an index left in the
    // set without a cell.
    return seen == *m_pIndices;
}

// scrolling --------------------------------------------------------------------------------

void CCTableView::scrollViewDidScroll(CCScrollView* view) {
    unsigned int count = numberOfCells();
    if (count == 0) {
        return;
    }
    if (CCTableViewDelegate* delegate = m_pTableViewDelegate.get()) {
        delegate->scrollViewDidScroll(this);
    }

    // The container moves opposite to the window: a content offset of -300 means that the window's
    // lower edge lies 300 points up the content.
    CCPoint offset = ccpMult(getContentOffset(), -1);
    const unsigned int maxIdx = count - 1;
    if (m_eVordering == kCCTableViewFillTopDown) {
        // In top-down order the first row is at the window's upper edge. At scale 1, with a
        // content height of 500, a view height of 200 and an offset of -300, the start is 300 +
        // 200 = 500, which is distance 0 from the top and so row 0. The end goes back to 300,
        // which is distance 200.
        offset.y = offset.y + m_tViewSize.height / getContainer()->getScaleY();
    }
    unsigned int startIdx = _firstIndexInWindow(offset);
    // A start past the last row, as when the content is pulled beyond its end, falls back to the
    // last row, so the range is not empty.
    if (startIdx == CC_INVALID_INDEX) {
        startIdx = maxIdx;
    }
    if (m_eVordering == kCCTableViewFillTopDown) {
        offset.y -= m_tViewSize.height / getContainer()->getScaleY();
    } else {
        offset.y += m_tViewSize.height / getContainer()->getScaleY();
    }
    offset.x += m_tViewSize.width / getContainer()->getScaleX();
    unsigned int endIdx = _indexFromOffset(offset);
    if (endIdx == CC_INVALID_INDEX) {
        endIdx = maxIdx;
    }

    // The used list ascends by row, so rows before the window stand at its front and rows after it
    // at its back. Each loop can stop at the first cell that belongs.
    while (m_pCellsUsed->count() > 0) {
        CCTableViewCell* cell = cellAt(m_pCellsUsed, 0);
        if (cell->getIdx() < startIdx) {
            _moveCellOutOfSight(cell);
        } else {
            break;
        }
    }
    // rows past the end of the window, and rows the data source no longer has
    while (m_pCellsUsed->count() > 0) {
        CCTableViewCell* cell = cellAt(m_pCellsUsed, m_pCellsUsed->count() - 1);
        if (cell->getIdx() > endIdx) {
            _moveCellOutOfSight(cell);
        } else {
            break;
        }
    }

    // A data source that hands back a cell standing in another row empties that row; a second
    // pass fills it again when the source has another cell for it.
    for (int pass = 0; pass < 2; ++pass) {
        bool complete = true;
        for (unsigned int i = startIdx; i <= endIdx; ++i) {
            if (m_pIndices->find(i) != m_pIndices->end()) {
                continue;
            }
            updateCellAtIndex(i);
            // This records that a row was missing, not that it was filled, so a row for which the
            // source returns no cell is requested at most twice in one scroll.
            complete = false;
        }
        if (complete) {
            break;
        }
    }
}

// touches ----------------------------------------------------------------------------------

bool CCTableView::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    if (!isVisible()) {
        return false;
    }
    bool touchResult = CCScrollView::ccTouchBegan(pTouch, pEvent);
    if (m_pTouches->count() == 1) {
        // Container space already includes the scroll offset, so the point can be compared with
        // row positions directly.
        CCPoint point = getContainer()->convertTouchToNodeSpace(pTouch);
        unsigned int index = _indexFromOffset(point);
        CCTableViewCell* cell = index == CC_INVALID_INDEX ? NULL : cellAtIndex(index);
        m_pTouchedCell.reset(cell);
        CCTableViewDelegate* delegate = m_pTableViewDelegate.get();
        if (cell != NULL && delegate != NULL) {
            delegate->tableCellHighlight(this, cell);
        }
    } else if (CCTableViewCell* touched = m_pTouchedCell.get()) {
        if (CCTableViewDelegate* delegate = m_pTableViewDelegate.get()) {
            delegate->tableCellUnhighlight(this, touched);
        }
        m_pTouchedCell.reset(NULL);
    }
    return touchResult;
}

void CCTableView::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {
    CCScrollView::ccTouchMoved(pTouch, pEvent);
    CCTableViewCell* touched = m_pTouchedCell.get();
    // The base call has just updated the moved state. Once the touch counts as a drag the cell is
    // forgotten, so lifting the finger does not select it.
    if (touched != NULL && isTouchMoved()) {
        if (CCTableViewDelegate* delegate = m_pTableViewDelegate.get()) {
            delegate->tableCellUnhighlight(this, touched);
        }
        m_pTouchedCell.reset(NULL);
    }
}

void CCTableView::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {
    if (!isVisible()) {
        return;
    }
    CCTableViewCell* touched = m_pTouchedCell.get();
    if (touched != NULL) {
        CCRect bb = boundingBox();
        if (getParent() != NULL) {
            // The bounding box is in the parent's space while the touch location is in world
            // space, so the origin is converted before the test.
            bb.origin = getParent()->convertToWorldSpace(bb.origin);
        }
        CCTableViewDelegate* delegate = m_pTableViewDelegate.get();
        if (bb.containsPoint(pTouch->getLocation()) && delegate != NULL) {
            delegate->tableCellUnhighlight(this, touched);
            // the delegate may have reloaded the table: only a cell still shown is touched
            if (m_pTouchedCell.get() == touched && m_pTableViewDelegate.get() != NULL) {
                m_pTableViewDelegate.get()->tableCellTouched(this, touched);
            }
        }
        m_pTouchedCell.reset(NULL);
    }
    CCScrollView::ccTouchEnded(pTouch, pEvent);
}

void CCTableView::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) {
    CCScrollView::ccTouchCancelled(pTouch, pEvent);
    if (CCTableViewCell* touched = m_pTouchedCell.get()) {
        if (CCTableViewDelegate* delegate = m_pTableViewDelegate.get()) {
            // A cancelled touch removes the highlight without reporting the cell as touched.
            delegate->tableCellUnhighlight(this, touched);
        }
        m_pTouchedCell.reset(NULL);
    }
}

NS_CC_EXT_END
