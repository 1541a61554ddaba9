// The table view: which rows are shown at every offset in both fill orders, cell reuse, the
// touches that select a cell, reloads whose cells are handed back while still in use, single
// rows inserted and removed, and a data source or delegate that goes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "CCTableView.h"
#include "ControlTestSupport.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d::extension;
using pel2d_test::ControlTest;

namespace {

const float kRow = 20;

// Rows of 20 points; cells come from the free list when it has one.
class Rows : public CCObject, public CCTableViewDataSource {
public:
    explicit Rows(unsigned int n) : count(n) {}

    CCSize cellSizeForTable(CCTableView*) override { return CCSizeMake(100, kRow); }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) override {
        if (override) {
            return override(table, idx);
        }
        CCTableViewCell* cell = table->dequeueCell();
        if (cell == nullptr) {
            cell = new CCTableViewCell();
            cell->autorelease();
            ++created;
        }
        return cell;
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return count; }

    unsigned int count;
    int created = 0;
    std::function<CCTableViewCell*(CCTableView*, unsigned int)> override;
};

class Touches : public CCObject, public CCTableViewDelegate {
public:
    void scrollViewDidScroll(CCScrollView*) override {}
    void scrollViewDidZoom(CCScrollView*) override {}
    void tableCellTouched(CCTableView*, CCTableViewCell* cell) override { log.push_back("touched" + idx(cell)); }
    void tableCellHighlight(CCTableView*, CCTableViewCell* cell) override { log.push_back("highlight" + idx(cell)); }
    void tableCellUnhighlight(CCTableView*, CCTableViewCell* cell) override {
        log.push_back("unhighlight" + idx(cell));
    }
    void tableCellWillRecycle(CCTableView*, CCTableViewCell*) override { ++recycled; }

    static std::string idx(CCTableViewCell* cell) { return " " + std::to_string(cell->getIdx()); }
    std::vector<std::string> log;
    int recycled = 0;
};

// A 100 x 100 window at (50, 50).
class TableViewTest : public ControlTest {
protected:
    CCTableView* makeTable(Rows* rows, CCTableViewVerticalFillOrder order = kCCTableViewFillBottomUp) {
        CCTableView* table = CCTableView::create(rows, CCSizeMake(100, 100));
        table->setVerticalFillOrder(order);
        table->reloadData();
        table->setPosition(ccp(50, 50));
        table->setDelegate(&touches);
        scene->addChild(table);
        return table;
    }

    // The rows shown, each checked: one cell object per row, placed where its row is.
    static std::vector<unsigned int> shownRows(CCTableView* table, unsigned int count) {
        std::vector<unsigned int> rows;
        std::set<CCTableViewCell*> objects;
        for (unsigned int i = 0; i < count; ++i) {
            CCTableViewCell* cell = table->cellAtIndex(i);
            if (cell == nullptr) {
                continue;
            }
            rows.push_back(i);
            EXPECT_TRUE(objects.insert(cell).second) << "row " << i << " shares its cell";
            EXPECT_EQ(cell->getIdx(), i);
            EXPECT_EQ(cell->getParent(), table->getContainer());
            float expectedY = table->getVerticalFillOrder() == kCCTableViewFillBottomUp
                                  ? i * kRow
                                  : table->getContainer()->getContentSize().height - (i + 1) * kRow;
            EXPECT_FLOAT_EQ(cell->getPositionY(), expectedY) << "row " << i;
        }
        EXPECT_EQ(rows.size(), table->numberOfCellsInUse());
        EXPECT_TRUE(table->cellListsAreConsistent());
        return rows;
    }

    Touches touches;
};

class TableViewFillOrderTest : public TableViewTest,
                               public ::testing::WithParamInterface<CCTableViewVerticalFillOrder> {};

}  // namespace

TEST_P(TableViewFillOrderTest, TheShownRowsAreExactlyThoseInTheWindowAtEveryOffset) {
    Rows rows(30);
    CCTableView* table = makeTable(&rows, GetParam());
    const float height = 30 * kRow;
    for (float y = -(height - 100); y <= 0.5f; y += 3) {
        table->setContentOffset(ccp(0, y));
        std::vector<unsigned int> shown = shownRows(table, rows.count);
        ASSERT_FALSE(shown.empty());
        // the window covers container heights -y .. -y + 100
        for (unsigned int i = 0; i < rows.count; ++i) {
            float bottom = GetParam() == kCCTableViewFillBottomUp ? i * kRow : height - (i + 1) * kRow;
            bool overlaps = bottom < -y + 100 && bottom + kRow > -y;
            bool touchesEdge = bottom <= -y + 100 && bottom + kRow >= -y;
            bool isShown = std::find(shown.begin(), shown.end(), i) != shown.end();
            if (overlaps) {
                EXPECT_TRUE(isShown) << "row " << i << " at offset " << y;
            }
            if (!touchesEdge) {
                EXPECT_FALSE(isShown) << "row " << i << " at offset " << y;
            }
        }
        EXPECT_EQ(shown.back() - shown.front() + 1, shown.size()) << "a gap at offset " << y;
    }
}

TEST_P(TableViewFillOrderTest, AWindowWhoseEdgeLiesOnARowBorderBeginsWithTheRowInside) {
    Rows rows(30);
    CCTableView* table = makeTable(&rows, GetParam());
    table->setContentOffset(ccp(0, -40));  // the window covers container heights 40 .. 140
    // The window's rows begin with the row inside it; at the other edge the row search decides,
    // and with the top-down order it meets the row beyond the border first.
    const std::vector<unsigned int> expected = GetParam() == kCCTableViewFillBottomUp
                                                   ? std::vector<unsigned int>{2, 3, 4, 5, 6}
                                                   : std::vector<unsigned int>{23, 24, 25, 26, 27, 28};
    EXPECT_EQ(shownRows(table, rows.count), expected);
}

INSTANTIATE_TEST_SUITE_P(FillOrders, TableViewFillOrderTest,
                         ::testing::Values(kCCTableViewFillBottomUp, kCCTableViewFillTopDown),
                         [](const ::testing::TestParamInfo<CCTableViewVerticalFillOrder>& info) {
                             return info.param == kCCTableViewFillBottomUp ? "BottomUp" : "TopDown";
                         });

TEST_F(TableViewTest, AfterCreationTheTopOfTheContentIsShown) {
    Rows rows(30);
    CCTableView* bottomUp = makeTable(&rows);
    std::vector<unsigned int> shown = shownRows(bottomUp, rows.count);
    EXPECT_EQ(shown.back(), 29u);  // row 0 at the bottom: the highest rows show first
    EXPECT_LE(shown.front(), 25u);

    Rows others(30);
    CCTableView* topDown = makeTable(&others, kCCTableViewFillTopDown);
    shown = shownRows(topDown, others.count);
    EXPECT_EQ(shown.front(), 0u);
    EXPECT_GE(shown.back(), 4u);
}

TEST_F(TableViewTest, ScrollingAHundredRowsReusesAHandfulOfCells) {
    Rows rows(100);
    CCTableView* table = makeTable(&rows);
    for (float y = -1900; y <= 0; y += 7) {
        table->setContentOffset(ccp(0, y));
        EXPECT_GE(table->numberOfCellsInUse(), 5u);
        EXPECT_LE(table->numberOfCellsInUse(), 6u);
    }
    EXPECT_LE(rows.created, 7);
    EXPECT_TRUE(table->cellListsAreConsistent());
}

TEST_F(TableViewTest, NoRowsGiveNoContentAndNoCells) {
    Rows rows(0);
    CCTableView* table = makeTable(&rows);
    EXPECT_TRUE(table->getContainer()->getContentSize().equals(CCSizeZero));
    EXPECT_EQ(rows.created, 0);
    EXPECT_EQ(table->numberOfCellsInUse(), 0u);
}

TEST_F(TableViewTest, SettingTheSameFillOrderDoesNotReload) {
    Rows rows(10);
    CCTableView* table = makeTable(&rows);
    touches.recycled = 0;
    table->setVerticalFillOrder(kCCTableViewFillBottomUp);
    EXPECT_EQ(touches.recycled, 0);
    table->setVerticalFillOrder(kCCTableViewFillTopDown);
    EXPECT_GT(touches.recycled, 0);
}

TEST_F(TableViewTest, ATapTouchesTheCellAndADragOrAReleaseOutsideDoesNot) {
    Rows rows(30);
    makeTable(&rows, kCCTableViewFillTopDown);
    touchBegin(100, 145);  // row 0 at the top of the window
    touchEnd(100, 145);
    EXPECT_EQ(touches.log, (std::vector<std::string>{"highlight 0", "unhighlight 0", "touched 0"}));

    touches.log.clear();
    touchBegin(100, 125);  // row 1
    touchMove(100, 130);
    touchMove(100, 134);  // past the threshold
    touchEnd(100, 134);
    EXPECT_EQ(touches.log, (std::vector<std::string>{"highlight 1", "unhighlight 1"}));

    touches.log.clear();
    frame(0);
    for (int i = 0; i < 40; ++i) {
        frame(1.0 / 30);
    }
    touchBegin(100, 60);
    touchEnd(300, 60);  // released outside the table
    ASSERT_EQ(touches.log.size(), 1u);
    EXPECT_EQ(touches.log[0].rfind("highlight", 0), 0u);
}

TEST_F(TableViewTest, APointOnARowBorderGoesToTheRowTheSearchMeetsFirst) {
    // A table that answers the row under a container point.
    class RowLookup : public CCTableView {
    public:
        using CCTableView::_indexFromOffset;
    };
    Rows rows(10);
    RowLookup* table = new RowLookup();
    table->initWithViewSize(CCSizeMake(100, 100));
    table->setDataSource(&rows);
    table->reloadData();
    // Both borders belong to a row; halving over 10 rows of 20 points meets row 1 first for the
    // borders at 20 and 40, and row 2 for the one at 60.
    const struct {
        float y;
        unsigned int row;
    } cases[] = {{40, 1}, {20, 1}, {60, 2}, {30, 1}, {0, 0}, {-5, 0}, {200, 9}, {201, CC_INVALID_INDEX}};
    for (const auto& c : cases) EXPECT_EQ(table->_indexFromOffset(ccp(10, c.y)), c.row) << c.y;
    table->release();
}

TEST_F(TableViewTest, CellsHandedBackWhileStillInUseAreNeverSharedByTwoRows) {
    // A data source that keeps its own cell per item and hands it back without dequeueing,
    // while its items shift by one row between reloads.
    Rows rows(30);
    std::map<unsigned int, CCTableViewCell*> cellOfItem;
    unsigned int firstItem = 0;
    rows.override = [&](CCTableView*, unsigned int idx) {
        unsigned int item = firstItem + idx;
        if (cellOfItem.count(item) == 0) {
            CCTableViewCell* cell = new CCTableViewCell();
            cellOfItem[item] = cell;  // the data source keeps its reference
        }
        return cellOfItem[item];
    };
    CCTableView* table = makeTable(&rows, kCCTableViewFillTopDown);
    shownRows(table, rows.count);

    for (int reload = 0; reload < 3; ++reload) {
        ++firstItem;  // every item moves one row up
        table->reloadData();
        shownRows(table, rows.count);
        for (float y = -500; y <= -400; y += 10) {
            table->setContentOffset(ccp(0, y));
            shownRows(table, rows.count);
        }
        table->setContentOffset(ccp(0, -500));
    }
    // whatever the free list holds now is no cell in use
    rows.override = nullptr;
    for (CCTableViewCell* cell = table->dequeueCell(); cell != nullptr; cell = table->dequeueCell()) {
        EXPECT_EQ(cell->getParent(), nullptr);
        EXPECT_EQ(cell->getIdx(), CC_INVALID_INDEX);
    }
    table->removeFromParentAndCleanup(true);
    for (auto& entry : cellOfItem) {
        entry.second->release();
    }
}

TEST_F(TableViewTest, ASourceGivingOneCellForTwoRowsShowsItOnce) {
    Rows rows(30);
    CCTableViewCell* only = new CCTableViewCell();
    rows.override = [only](CCTableView*, unsigned int) { return only; };
    CCTableView* table = makeTable(&rows, kCCTableViewFillTopDown);
    std::vector<unsigned int> shown = shownRows(table, rows.count);
    EXPECT_EQ(shown.size(), 1u);
    table->removeFromParentAndCleanup(true);
    only->release();
}

TEST_F(TableViewTest, InsertedAndRemovedRowsKeepTheListsAndPlacesRight) {
    Rows rows(30);
    CCTableView* table = makeTable(&rows, kCCTableViewFillTopDown);
    CCTableViewCell* second = table->cellAtIndex(1);
    ++rows.count;
    table->insertCellAtIndex(1);
    EXPECT_EQ(table->cellAtIndex(2), second);
    EXPECT_NE(table->cellAtIndex(1), second);
    shownRows(table, rows.count);

    --rows.count;
    table->removeCellAtIndex(0);
    EXPECT_EQ(table->cellAtIndex(1), second);
    shownRows(table, rows.count);

    rows.count = 0;
    table->removeCellAtIndex(0);
    EXPECT_EQ(table->numberOfCellsInUse(), 0u);
    EXPECT_TRUE(table->cellListsAreConsistent());
}

TEST_F(TableViewTest, ADataSourceOrDelegateThatIsGoneIsNotAsked) {
    Rows* rows = new Rows(30);
    CCTableView* table = makeTable(rows, kCCTableViewFillTopDown);
    Touches* gone = new Touches();
    table->setDelegate(gone);
    gone->release();
    rows->release();

    table->reloadData();  // no rows without a data source
    EXPECT_EQ(table->numberOfCellsInUse(), 0u);
    table->setContentOffset(ccp(0, -50));
    touchBegin(100, 145);
    touchEnd(100, 145);
    EXPECT_TRUE(touches.log.empty());
}
