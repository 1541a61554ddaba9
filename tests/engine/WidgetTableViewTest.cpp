// The drag-reorder table: the handle's place, a row dragged by it and dropped (reported once), the
// lifted copy, touches that do not start on a handle, and the rows' looks.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CITableView.h"
#include "CITableViewCell.h"
#include "WidgetTestSupport.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d::extension;
using pel2d_test::rectNear;
using pel2d_test::WidgetTest;

namespace {

// Rows of 200 x 50 whose handles are shown when `draggable`.
class Rows : public CCObject, public CITableViewDataSource {
public:
    CCSize cellSizeForTable(CCTableView*) override { return CCSizeMake(200, 50); }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int) override {
        // The cast gives null both when there is no cell to reuse and when the cell is of another
        // type, so one check covers both. A reused cell keeps the settings from when it was made.
        CITableViewCell* cell = dynamic_cast<CITableViewCell*>(table->dequeueCell());
        if (cell == nullptr) {
            cell = CITableViewCell::create();
            cell->setCellDragEnabled(draggable);
            cell->setContentSize(CCSizeMake(200, 50));
        }
        ++asked;
        return cell;
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return count; }

    // Three rows of 50 fill 150 of the table's 200 points, which leaves the empty strip that the
    // drop below the last row needs.
    unsigned int count = 3;
    // Read only when a new cell is made, so changing it does nothing to cells that exist already.
    bool draggable = true;
    int asked = 0;
};

// Keeps taps and finished drags in separate lists, so a test can show that a touch counted as one
// and not also as the other.
class Moves : public CCObject, public CITableViewDelegate {
public:
    void scrollViewDidScroll(CCScrollView*) override {}
    void scrollViewDidZoom(CCScrollView*) override {}
    void tableCellTouched(CCTableView*, CCTableViewCell* cell) override { touched.push_back(cell->getIdx()); }
    void tableCellMoved(int from, int to) override { moved.push_back({from, to}); }

    std::vector<unsigned int> touched;
    std::vector<std::pair<int, int>> moved;
};

// Three rows, top-down, in a 200 x 200 table at (50, 20): row 0 spans y 170 .. 220 of the window,
// row 1 120 .. 170, row 2 70 .. 120, and y 20 .. 70 lies below the last row. A row's handle is
// centred at x 233, 25 points above the row's foot.
class WidgetTableViewTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        makeTable();
    }
    void TearDown() override {
        // The fixture holds a reference besides the scene's, so the pointer stays valid after
        // removal from the parent until the release. The table goes first, while the rows and
        // moves it points to still exist.
        if (table != nullptr) {
            table->removeFromParent();
            table->release();
        }
        WidgetTest::TearDown();
    }

    // Separate from SetUp so that a test can change the rows and build a second table. The fill
    // order is set before reloadData, so the rows are laid out top-down from the start.
    void makeTable() {
        table = CITableView::create(&rows, CCSizeMake(200, 200));
        table->setDirection(kCCScrollViewDirectionVertical);
        table->setDelegate(&moves);
        table->setVerticalFillOrder(kCCTableViewFillTopDown);
        table->reloadData();
        table->setPosition(ccp(50, 20));
        scene->addChild(table);
    }

    // Row 0's foot is 20 + 200 - 50 = 170 in the window, and each further row is 50 lower, so row
    // 2 starts at 70 and its handle is centred at (233, 95).
    static float rowFoot(int row) { return 170.0f - 50.0f * row; }
    static CCPoint handleOf(int row) { return ccp(233, rowFoot(row) + 25); }

    Rows rows;
    Moves moves;
    CITableView* table = nullptr;
};

}  // namespace

TEST_F(WidgetTableViewTest, TheHandleSitsAtTheRowsRightEnd) {
    CITableViewCell* cell = dynamic_cast<CITableViewCell*>(table->cellAtIndex(2));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->getDragArea(), nullptr);
    // The centre is (183, 25) inside the row. With the table at x 50 that gives the window x of
    // 233 that handleOf uses.
    EXPECT_TRUE(rectNear(cell->getDragArea()->boundingBox(), CCRectMake(175.5f, 17.5f, 15, 15)));
}

// One place to drop row 2 and the row index that the delegate should be told, with -1 for a drop
// below the last row.
struct Drop {
    const char* name;
    float y;  // of the release
    int to;
};

class WidgetTableDropTest : public WidgetTableViewTest, public ::testing::WithParamInterface<Drop> {};

TEST_P(WidgetTableDropTest, ARowDraggedByItsHandleIsReportedOnceWhereItIsDropped) {
    const Drop& d = GetParam();
    const CCPoint start = handleOf(2);
    touchDown(start.x, start.y);
    ASSERT_TRUE(table->isDraggingRow());
    // Passes through a point halfway to the drop. For the first row that is (95 + 195) / 2 = 145,
    // over row 1, yet only the row under the release may be reported.
    touchDrag(start.x, (start.y + d.y) / 2);
    touchUp(start.x, d.y);
    // Comparing the whole list checks the count as well as the pair. A row dropped where it
    // started is reported too, as {2, 2}.
    EXPECT_EQ(moves.moved, (std::vector<std::pair<int, int>>{{2, d.to}}));
    EXPECT_TRUE(moves.touched.empty());
    EXPECT_FALSE(table->isDraggingRow());
}

// The two outside cases differ: 230 is above the table's top at 220 and counts as row 0, while 40
// is under the last row's foot at 70 and gives -1.
INSTANTIATE_TEST_SUITE_P(Rows, WidgetTableDropTest,
                         ::testing::Values(Drop{"OverTheFirstRow", 195, 0}, Drop{"OverTheMiddleRow", 150, 1},
                                           Drop{"WhereItStarted", 95, 2}, Drop{"BelowTheLastRow", 40, -1},
                                           Drop{"AboveTheFirstRow", 230, 0}),
                         [](const ::testing::TestParamInfo<Drop>& info) { return info.param.name; });

TEST_F(WidgetTableViewTest, TheLiftedCopyFollowsThePointerUpAndDownOnlyAndGoesOnRelease) {
    // Kept from before the drag, because a vertical drag on a table would normally scroll it.
    const CCPoint offset = table->getContentOffset();
    const CCPoint start = handleOf(2);
    touchDown(start.x, start.y);
    CCTableViewCell* lifted = table->getLiftedCell();
    ASSERT_NE(lifted, nullptr);
    EXPECT_NE(lifted, table->cellAtIndex(2)) << "a fresh copy of the row";
    EXPECT_EQ(lifted->getParent(), table->getContainer());
    EXPECT_TRUE(lifted->getPosition().equals(table->cellAtIndex(2)->getPosition()));
    // A copy of the starting place, since the lifted cell's own position changes with each drag
    // below.
    const CCPoint lift = lifted->getPosition();

    touchDrag(start.x + 30, start.y + 40);
    EXPECT_LT(ccpDistance(lifted->getPosition(), ccp(lift.x, lift.y + 40)), 1e-3f);
    EXPECT_TRUE(table->cellAtIndex(2)->getPosition().equals(lift)) << "the row's own cell stays";
    touchDown(100, 100, 2);  // another touch meanwhile is not the table's
    touchUp(100, 100, 2);
    // The distance is measured from where the touch began, so the copy ends 60 above its start,
    // not 40 + 60. The sideways part is dropped again.
    touchDrag(start.x - 10, start.y + 60);
    EXPECT_LT(ccpDistance(lifted->getPosition(), ccp(lift.x, lift.y + 60)), 1e-3f);
    EXPECT_TRUE(table->getContentOffset().equals(offset)) << "the table does not scroll during a drag";

    // The table lets go of the copy on release, so the test keeps its own reference in order to
    // ask for the parent afterwards.
    lifted->retain();
    touchUp(start.x - 10, start.y + 60);
    EXPECT_EQ(lifted->getParent(), nullptr);
    EXPECT_EQ(table->getLiftedCell(), nullptr);
    lifted->release();
    EXPECT_EQ(moves.moved.size(), 1u);
}

TEST_F(WidgetTableViewTest, TouchesOffTheHandleTouchRowsAsTheEngineTableDoes) {
    // The handle starts at window x 50 + 175.5 = 225.5, so 220 is still plain row, and the touch
    // is an ordinary tap.
    touchDown(220, 95);  // row 2, left of its handle
    touchUp(220, 95);
    EXPECT_EQ(moves.touched, std::vector<unsigned int>{2});
    EXPECT_TRUE(moves.moved.empty());
}

TEST_F(WidgetTableViewTest, RowsWithoutDraggingNeverStartADrag) {
    // Existing cells keep their handles, so the table has to be built again. The old one is
    // removed and released first, because makeTable overwrites the pointer.
    table->removeFromParent();
    table->release();
    rows.draggable = false;
    makeTable();
    // The spot where row 1 would have its handle. Without one, the same touch is an ordinary tap
    // on the row.
    const CCPoint handle = handleOf(1);
    touchDown(handle.x, handle.y);
    EXPECT_FALSE(table->isDraggingRow());
    touchUp(handle.x, handle.y);
    EXPECT_TRUE(moves.moved.empty());
    EXPECT_EQ(moves.touched, std::vector<unsigned int>{1});

    CITableViewCell* cell = CITableViewCell::create();
    // Switching dragging on and off again before the size is set must leave nothing behind, as if
    // it had never been on.
    cell->setCellDragEnabled(true);
    cell->setCellDragEnabled(false);
    cell->setContentSize(CCSizeMake(200, 50));
    EXPECT_EQ(cell->getDragArea(), nullptr);
}

TEST_F(WidgetTableViewTest, HighlightingSwapsTheRowsBackgroundAndHandle) {
    CITableViewCell* cell = dynamic_cast<CITableViewCell*>(table->cellAtIndex(0));
    ASSERT_NE(cell, nullptr);
    // Counted before any highlighting, so a background or handle left over from either of the two
    // swaps would raise the number.
    const unsigned int children = cell->getChildrenCount();
    cell->setHighlight(true);
    // Remembers the highlighted look's background, to check below that it was taken off the cell
    // and not merely covered by the normal one.
    CCSprite* selected = cell->getBackground();
    cell->setHighlight(false);
    EXPECT_EQ(cell->getChildrenCount(), children) << "one background, one handle";
    EXPECT_EQ(selected->getParent(), nullptr);
    EXPECT_TRUE(rectNear(cell->getBackground()->boundingBox(), CCRectMake(0, 0, 200, 50)));
    // The handle's picture is a child of the drag area, so one child after two swaps means the
    // pictures replaced each other instead of piling up.
    EXPECT_EQ(cell->getDragArea()->getChildrenCount(), 1u);
}
