// The drag-reorder table: the engine's table view, plus rows that can be dragged by the handle at
// their right end. A touch that starts on a handle lifts a fresh copy of the row (asked from the
// data source) over the rows; the copy follows the pointer up and down, and on release the
// delegate is told once which row was dragged and onto which row it was dropped (-1 beyond the
// last row). The table reorders nothing itself: the delegate reorders its data and reloads.
// Touches that do not start on a handle scroll and touch rows as in the engine's table.
#ifndef PELORIN_CONTROLLER_CITABLEVIEW_H
#define PELORIN_CONTROLLER_CITABLEVIEW_H

#include "CCTableView.h"
#include "cocoa/CCWeakReference.h"

/// The engine's table data source, unchanged.
class CITableViewDataSource : public pel2d::extension::CCTableViewDataSource {};

/// The engine's table delegate with the report of a drag.
class CITableViewDelegate : public pel2d::extension::CCTableViewDelegate {
public:
    /// Row `from` was dragged and dropped on row `to` (-1: beyond the last row).
    virtual void tableCellMoved(int from, int to) = 0;
};

class CITableView : public pel2d::extension::CCTableView {
public:
    CITableView();
    /// Takes a lifted copy away.
    virtual ~CITableView();

    /// A table over the data source, owned by the caller (not autoreleased: the caller releases
    /// it). The data source must deliver cells while this runs.
    static CITableView* create(CITableViewDataSource* dataSource, pel2d::CCSize size);
    static CITableView* create(CITableViewDataSource* dataSource, pel2d::CCSize size, pel2d::CCNode* container);

    /// The data source of both the engine's table and the drag; held weakly.
    void setDataSource(CITableViewDataSource* source);
    CITableViewDataSource* getDataSource() { return m_pDataSource.get(); }
    /// The delegate of both the engine's table and the drag; held weakly.
    void setDelegate(CITableViewDelegate* delegate);
    CITableViewDelegate* getDelegate() { return m_pDelegate.get(); }

    /// (0, 0, view width, view height) in the table's own space.
    pel2d::CCRect rect();
    bool containsTouchLocation(pel2d::CCTouch* touch);

    /// A drag is in progress.
    bool isDraggingRow() { return m_bDragging; }
    /// The copy of the dragged row, or null.
    pel2d::extension::CCTableViewCell* getLiftedCell() { return m_pLiftedCell; }

    virtual bool ccTouchBegan(pel2d::CCTouch* touch, pel2d::CCEvent* event);
    virtual void ccTouchMoved(pel2d::CCTouch* touch, pel2d::CCEvent* event);
    virtual void ccTouchEnded(pel2d::CCTouch* touch, pel2d::CCEvent* event);
    virtual void ccTouchCancelled(pel2d::CCTouch* touch, pel2d::CCEvent* event);

private:
    /// The row under the touch as the engine's table counts rows; -1 beyond the last row.
    int rowUnderTouch(pel2d::CCTouch* touch);
    /// The lifted copy follows the pointer's vertical movement.
    void followTouch(pel2d::CCTouch* touch);
    void dropLiftedCell();

    pel2d::CCWeakPtr<CITableViewDataSource> m_pDataSource;
    pel2d::CCWeakPtr<CITableViewDelegate> m_pDelegate;
    int m_nDragSourceRow;
    int m_nDropRow;
    bool m_bDragging;
    pel2d::extension::CCTableViewCell* m_pLiftedCell;  // retained while lifted
    pel2d::CCPoint m_currentPoint;
    pel2d::CCPoint m_previousPoint;
};

#endif  // PELORIN_CONTROLLER_CITABLEVIEW_H
