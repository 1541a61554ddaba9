// The layer panel over a real canvas view: the rows the canvas view builds, the scroll offset
// after reloads, the wheel, the background row and its thumbnail (also of an image that is gone),
// and what touching, dragging and the eye button do to the document's layers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CITableViewCell.h"
#include "DrawView.h"
#include "LayerPanel.h"
#include "WorkspaceTestSupport.h"
#include "cocoa/CCString.h"

using namespace pel2d;
using workspace_test::NotificationRecorder;
using workspace_test::WorkspaceTest;

namespace {

// The panel is given the canvas view as the source of its rows, so SetUp makes the view first and
// TearDown lets the panel go before it. The view itself is not in the scene; tests call its table
// and button handlers directly.
class LayerPanelTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        view = DrawView::create();
        ASSERT_NE(view, nullptr);
        // This reference is the one TearDown releases; it keeps the view alive for the panel
        // through the whole test.
        view->retain();
        view->setTableViewCellSize(CCSize(200, 50));
        panel = new LayerPanel(CCSize(200, 320), CCSize(200, 50), view);
        panel->setPosition(CCPoint(824, 42.67f));
        scene->addChild(panel, 1);
    }
    // Runs even when an assertion in SetUp has failed, so either pointer may still be null here.
    void TearDown() override {
        if (panel != nullptr) {
            panel->removeFromParent();
            panel->release();
        }
        if (view != nullptr) {
            view->release();
        }
        WorkspaceTest::TearDown();
    }

    // Each new layer gets the current layer count as its order and so lands on top. The document
    // starts with one layer: addLayers(2) makes three rows. Type 0 is a paint layer, 1 a text
    // layer.
    void addLayers(int n, int type = 0) {
        CanvasHandle canvas = view->getCanvas();
        for (int i = 0; i < n; ++i) {
            ZPD_Layer_Add2(canvas, ZPD_Layer_GetCount(canvas), type);
        }
    }
    float offsetY() { return panel->getTable()->getContentOffset().y; }

    DrawView* view = nullptr;
    LayerPanel* panel = nullptr;
};

TEST_F(LayerPanelTest, AReloadPutsTheFirstRowAtTheTopWhileAllRowsFit) {
    EXPECT_FLOAT_EQ(panel->getTable()->getViewSize().height, 222);
    for (int n = 1; n <= 4; ++n) {
        if (n > 1) addLayers(1);
        panel->tableViewReload();
        // While the rows are shorter than the 222 high view the offset is positive and pushes them
        // up to the top edge: 172 for one row, 22 for four.
        EXPECT_FLOAT_EQ(offsetY(), 222 - 50 * n) << n;
    }
    // six rows do not fit: the offset stays in range; an added layer scrolls one row first
    addLayers(2);
    // Six rows are 300 high, so the offset may run from 222 - 300 = -78 (top row in view) to 0
    // (bottom row in view). Starting at 0, the added layer's one row of scrolling gives -50, and
    // the reload uses the flag up.
    panel->getTable()->setContentOffset(CCPoint(0, 0));
    panel->setTableViewAddLayer();
    panel->tableViewReload();
    EXPECT_FLOAT_EQ(offsetY(), -50);
    EXPECT_FALSE(panel->isAddedFlagSet());
    // Far below the range; the reload brings it back to -78.
    panel->getTable()->setContentOffset(CCPoint(0, -300));
    panel->tableViewReload();
    EXPECT_FLOAT_EQ(offsetY(), 222 - 300);
}

TEST_F(LayerPanelTest, TheWheelScrollsThreePointsAStepAndNeverPastAnEnd) {
    // Eight rows are 400 high, which makes the range -178 to 0. The single row before had left a
    // positive offset, and the reload lowers it to 0.
    addLayers(7);
    panel->tableViewReload();
    EXPECT_FLOAT_EQ(offsetY(), 0) << "a reload keeps an offset above the range at its end";
    panel->scrollWheel(0, 1);
    EXPECT_FLOAT_EQ(offsetY(), -3);
    // The first step back undoes the -3, the second finds the end and changes nothing.
    panel->scrollWheel(0, -1);
    panel->scrollWheel(0, -1);
    EXPECT_FLOAT_EQ(offsetY(), 0);
    panel->scrollWheel(0, 1000);
    EXPECT_FLOAT_EQ(offsetY(), 222 - 400);
}

TEST_F(LayerPanelTest, RowsRunFromTheTopLayerDownAndShowTextLayersByTheirBadge) {
    addLayers(1, 1);
    addLayers(1, 0);
    panel->tableViewReload();
    CITableView* table = panel->getTable();
    for (unsigned int row = 0; row < 3; ++row) {
        extension::CCTableViewCell* cell = table->cellAtIndex(row);
        ASSERT_NE(cell, nullptr) << row;
        // The tag carries the layer's order, which runs against the row number: row 0 is order 2,
        // the top layer, and row 1 is the text layer added first.
        EXPECT_EQ(cell->getTag(), 2 - static_cast<int>(row));
        const bool text = row == 1;
        EXPECT_EQ(cell->getChildByTag(12345)->isVisible(), text) << row;
        EXPECT_EQ(cell->getChildByTag(123456)->isVisible(), !text) << row;
    }
    // a paint layer's picture is the centre of its 256 x 256 thumbnail the 1024 x 768 window shows
    auto* picture = static_cast<CCSprite*>(table->cellAtIndex(0)->getChildByTag(123456));
    // The 2048 wide canvas is shown in 256 pixels, a scale of 1 to 8, so the window's 1024 x 768
    // becomes 128 x 96.
    EXPECT_FLOAT_EQ(picture->getTextureRect().size.width, 128);
    EXPECT_FLOAT_EQ(picture->getTextureRect().size.height, 96);
}

TEST_F(LayerPanelTest, TouchingARowActivatesItsLayerAndRedrawsBothRows) {
    addLayers(2);
    panel->tableViewReload();
    CanvasHandle canvas = view->getCanvas();
    const int bottom = ZPD_Layer_GetIDWithOrder(canvas, 0);
    // The top layer is made active first, so that touching row 2, the bottom layer, really changes
    // the active layer.
    ZPD_Layer_SetActive(canvas, ZPD_Layer_GetIDWithOrder(canvas, 2));
    NotificationRecorder posts({"notificationTableViewReloadCell"});
    view->tableCellTouched(panel->getTable(), panel->getTable()->cellAtIndex(2));
    EXPECT_EQ(ZPD_Layer_GetActive(canvas), bottom);
    // One post for the touched row and one for the row that was active before; the middle row is
    // left alone.
    EXPECT_EQ(posts.values("notificationTableViewReloadCell"), (std::vector<int>{0, 2}));

    // the top row dropped beyond the last row goes to the bottom
    const int top = ZPD_Layer_GetIDWithOrder(canvas, 2);
    ::testing::internal::CaptureStdout();
    // The target -1 means below the last row. The layer is followed by its id, since the move
    // changes its order from 2 to 0.
    view->tableCellMoved(0, -1);
    // (the library's threads may write lines of their own meanwhile)
    const std::string printed = "\n" + ::testing::internal::GetCapturedStdout();
    // The line break put in front of the captured text lets the whole line be found even when it
    // is the first thing printed.
    EXPECT_NE(printed.find("\n0,-1\n"), std::string::npos) << printed;
    EXPECT_EQ(ZPD_Layer_GetOrder(canvas, top), 0);

    // the eye button hides and shows the row's layer
    panel->tableViewReload();
    extension::CCTableViewCell* cell = panel->getTable()->cellAtIndex(0);
    auto* eye = static_cast<extension::CCControlButton*>(cell->getChildByTag(456));
    // The move has changed the orders, so the layer is looked up from the tag of the freshly
    // loaded cell. A highlighted eye stands for a hidden layer.
    const int layer = ZPD_Layer_GetIDWithOrder(canvas, cell->getTag());
    view->onLayerVisible(eye, extension::CCControlEventTouchUpInside);
    EXPECT_FALSE(ZPD_Layer_IsVisible(canvas, layer));
    EXPECT_TRUE(eye->isHighlighted());
    view->onLayerVisible(eye, extension::CCControlEventTouchUpInside);
    EXPECT_TRUE(ZPD_Layer_IsVisible(canvas, layer));
    EXPECT_FALSE(eye->isHighlighted());
}

TEST_F(LayerPanelTest, TheButtonsAddAndDeleteLayersButNeverTheLast) {
    const int before = view->getLayerCount();
    panel->onAddLayer(panel->getAddButton(), extension::CCControlEventTouchUpInside);
    EXPECT_EQ(view->getLayerCount(), before + 1);
    EXPECT_TRUE(panel->isAddedFlagSet());
    // Two layers are there: the first round deletes one, the other four are refused and leave the
    // count at 1.
    for (int i = 0; i < 5; ++i) {
        panel->onDeleteLayer(panel->getDeleteButton(), extension::CCControlEventTouchUpInside);
    }
    EXPECT_EQ(view->getLayerCount(), 1);
    bool cleared = false;
    ShellHandlers shell;
    shell.clearLayer = [&cleared] { cleared = true; };
    setShellHandlers(shell);
    panel->onClearLayer(panel->getClearButton(), extension::CCControlEventTouchUpInside);
    EXPECT_TRUE(cleared);
}

TEST_F(LayerPanelTest, TheBackgroundRowOpensTheBackgroundPanel) {
    NotificationRecorder posts({"notificationBackgroundPanelOpen"});
    // The point (190, 30) inside the panel, taken from the position SetUp gave it. The touch at
    // (100, 10) further down must leave the count as it is.
    touchDown(824 + 190, 42.67f + 30);
    touchUp(824 + 190, 42.67f + 30);
    EXPECT_EQ(posts.count("notificationBackgroundPanelOpen"), 1);
    touchDown(824 + 100, 42.67f + 10);  // the bottom strip
    touchUp(824 + 100, 42.67f + 10);
    EXPECT_EQ(posts.count("notificationBackgroundPanelOpen"), 1);
}

// A picture's size and the thumbnail size expected for it.
struct ThumbCase {
    const char* name;
    int w, h;
    int thumbW, thumbH;
};

class LayerPanelThumbnailTest : public LayerPanelTest, public ::testing::WithParamInterface<ThumbCase> {};

TEST_P(LayerPanelThumbnailTest, TheBackgroundThumbnailFitsItsBox) {
    const ThumbCase& c = GetParam();
    int w = c.w;
    int h = c.h;
    // The size is replaced in place. With 40 the box is 59 x 38: 1024 x 768 is bound by the height
    // (38 / 768 * 1024 = 50.7, cut to 50), 256 x 64 by the width (14.75, cut to 14). A small
    // picture is not enlarged, and no side falls below 1.
    LayerPanel::thumbnailSize(40, &w, &h);
    EXPECT_EQ(w, c.thumbW);
    EXPECT_EQ(h, c.thumbH);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LayerPanelThumbnailTest,
                         ::testing::Values(ThumbCase{"Landscape", 1024, 768, 50, 38},
                                           ThumbCase{"Wide", 256, 64, 59, 14}, ThumbCase{"Small", 20, 10, 20, 10},
                                           ThumbCase{"ExtremelyWide", 10000, 1, 59, 1},
                                           ThumbCase{"ExtremelyTall", 1, 10000, 1, 38}),
                         [](const ::testing::TestParamInfo<ThumbCase>& info) { return info.param.name; });

TEST_F(LayerPanelTest, TheBackgroundRowShowsAnImportedImageAndItsEmptyFrameWhenItsCopyIsGoneOrTheBackgroundIsPlain) {
    const std::string copy = solidImage("imported.png", 1024, 768, 0x3366ccffu);
    panel->setBackgroundCell(CCString::create(copy));
    ASSERT_NE(panel->getBackgroundThumbnail(), nullptr);
    EXPECT_EQ(panel->getBackgroundThumbnailSource(), copy);
    EXPECT_FLOAT_EQ(panel->getBackgroundThumbnail()->getContentSize().width, 50);
    EXPECT_FLOAT_EQ(panel->getBackgroundThumbnail()->getContentSize().height, 38);
    EXPECT_FLOAT_EQ(panel->getBackgroundThumbnail()->getPositionX(), 60);

    // The same path was shown a moment ago, so the panel must drop the old thumbnail and not go on
    // showing it.
    std::filesystem::remove(copy);
    ::testing::internal::CaptureStderr();
    panel->setBackgroundCell(CCString::create(copy));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(panel->getBackgroundThumbnailSource(), "");
    EXPECT_EQ(panel->getBackgroundThumbnail(), nullptr);

    // A picture is put back first, so that "null", the name of a plain background, has a thumbnail
    // to remove.
    panel->setBackgroundCell(CCString::create(solidImage("again.png", 64, 64, 0x3366ccffu)));
    ASSERT_NE(panel->getBackgroundThumbnail(), nullptr);
    panel->setBackgroundCell(CCString::create("null"));
    EXPECT_EQ(panel->getBackgroundThumbnailSource(), "");
    EXPECT_EQ(panel->getBackgroundThumbnail(), nullptr);
}

}  // namespace
