#ifndef PEL2D_EXTENSIONS_CCTABLEVIEW_H
#define PEL2D_EXTENSIONS_CCTABLEVIEW_H

// A scroll view showing a list of rows of varying size. It asks a data source for the number of
// rows, their sizes and their nodes (cells), and keeps only the rows inside the window as nodes:
// a cell that scrolls out of sight is recycled into a free list, from which the data source takes
// it again with dequeueCell. The delegate hears when a cell is touched, highlighted,
// unhighlighted or recycled. Neither the data source nor the delegate is retained, and neither is
// called once it is gone.
//
// Every cell object is in at most one place at a time: in use (one row, a child of the
// container), or free. A cell the data source hands back while it still stands in another row or
// in the free list is taken out of there first, so two rows never share a cell and the free list
// never holds a cell in use.

#include <set>
#include <vector>

#include "CCScrollView.h"
#include "CCTableViewCell.h"

NS_CC_EXT_BEGIN

class CCTableView;

enum CCTableViewVerticalFillOrder { kCCTableViewFillTopDown, kCCTableViewFillBottomUp };

class CC_DLL CCTableViewDelegate : public CCScrollViewDelegate {
public:
    virtual void tableCellTouched(CCTableView* table, CCTableViewCell* cell) = 0;
    virtual void tableCellHighlight(CCTableView* table, CCTableViewCell* cell) {}
    virtual void tableCellUnhighlight(CCTableView* table, CCTableViewCell* cell) {}
    virtual void tableCellWillRecycle(CCTableView* table, CCTableViewCell* cell) {}
};

class CC_DLL CCTableViewDataSource : public CCWeakReferenceable {
public:
    virtual ~CCTableViewDataSource() {}
    /// The size of one row; by default cellSizeForTable for every row.
    virtual CCSize tableCellSizeForIndex(CCTableView* table, unsigned int idx) { return cellSizeForTable(table); }
    virtual CCSize cellSizeForTable(CCTableView* table) { return CCSizeZero; }
    /// The cell to show: one from dequeueCell or a new autoreleased one.
    virtual CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) = 0;
    virtual unsigned int numberOfCellsInTableView(CCTableView* table) = 0;
};

class CC_DLL CCTableView : public CCScrollView, public CCScrollViewDelegate {
public:
    CCTableView();
    virtual ~CCTableView();

    /// The data source must deliver cells while create runs: the window is filled at once.
    static CCTableView* create(CCTableViewDataSource* dataSource, CCSize size);
    static CCTableView* create(CCTableViewDataSource* dataSource, CCSize size, CCNode* container);

    CCTableViewDataSource* getDataSource() { return m_pDataSource.get(); }
    void setDataSource(CCTableViewDataSource* source) { ccWeakAssign(m_pDataSource, source); }
    CCTableViewDelegate* getDelegate() { return m_pTableViewDelegate.get(); }
    void setDelegate(CCTableViewDelegate* pDelegate) { ccWeakAssign(m_pTableViewDelegate, pDelegate); }

    /// Reloads when the order changes and cells are in use.
    void setVerticalFillOrder(CCTableViewVerticalFillOrder order);
    CCTableViewVerticalFillOrder getVerticalFillOrder();

    bool initWithViewSize(CCSize size, CCNode* container = NULL);
    /// Asks the data source for the row at once (recycling the cell shown there).
    void updateCellAtIndex(unsigned int idx);
    /// After the data source gained a row at idx: the shown rows from idx move one down the
    /// list, and the new row is shown when it is in the window.
    void insertCellAtIndex(unsigned int idx);
    /// After the data source lost the row at idx: its cell is recycled and the shown rows after
    /// it move one up the list.
    void removeCellAtIndex(unsigned int idx);
    /// Recycles every cell, scrolls back to the top (or left) and fills the window anew.
    void reloadData();
    /// The first free cell, taken out of the free list (autoreleased), or null.
    CCTableViewCell* dequeueCell();
    /// The cell shown for the row, or null.
    CCTableViewCell* cellAtIndex(unsigned int idx);

    virtual void scrollViewDidScroll(CCScrollView* view);
    virtual void scrollViewDidZoom(CCScrollView* view) {}

    virtual bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent);

    // for clients and tests
    unsigned int numberOfCellsInUse() const;
    unsigned int numberOfFreeCells() const;
    /// The used and free lists, the shown indices and the container agree (see the file's
    /// comment).
    bool cellListsAreConsistent() const;

protected:
    /// The row whose span, borders included, holds the offset, found by halving (on a border,
    /// whichever of the two rows the search meets first); 0 below the first row, -1 past the
    /// last.
    long __indexFromOffset(CCPoint offset);
    unsigned int _indexFromOffset(CCPoint offset);
    /// The first row shown in a window whose rows begin at the offset: the row under it, or the
    /// next row when the offset lies on the border between them.
    unsigned int _firstIndexInWindow(CCPoint offset);
    CCPoint __offsetFromIndex(unsigned int index);
    CCPoint _offsetFromIndex(unsigned int index);
    void _moveCellOutOfSight(CCTableViewCell* cell);
    void _setIndexForCell(unsigned int index, CCTableViewCell* cell);
    void _addCellIfNecessary(CCTableViewCell* cell);
    void _updateCellPositions();
    void _updateContentSize();
    /// Takes a cell about to be shown out of any row it stands in and out of the free list.
    void _takeCellOutOfLists(CCTableViewCell* cell);
    unsigned int numberOfCells();

    CCWeakPtr<CCTableViewCell> m_pTouchedCell;
    CCTableViewVerticalFillOrder m_eVordering;
    std::set<unsigned int>* m_pIndices;
    std::vector<float> m_vCellsPositions;
    CCArrayForObjectSorting* m_pCellsUsed;
    CCArrayForObjectSorting* m_pCellsFreed;
    CCWeakPtr<CCTableViewDataSource> m_pDataSource;
    CCWeakPtr<CCTableViewDelegate> m_pTableViewDelegate;
    CCScrollViewDirection m_eOldDirection;
};

NS_CC_EXT_END

#endif  // PEL2D_EXTENSIONS_CCTABLEVIEW_H
