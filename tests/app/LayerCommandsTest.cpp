// The canvas view's layer commands in the real window: adding, reordering by dragging a row's
// handle in the layer panel, hiding with a row's eye, clearing and setting the opacity change the
// document's layers and what the canvas shows; undo takes each back.
#include <gtest/gtest.h>

#include <QColor>

#include <string>

#include "AppDelegate.h"
#include "CIEAGLView.h"
#include "CITableView.h"
#include "CITableViewCell.h"
#include "DrawView.h"
#include "FrameChecks.h"
#include "GLContextScope.h"
#include "LayerPanel.h"
#include "MainView.h"
#include "PelorinHarness.h"

using pel2d::CCPoint;
using pelorin_test::isWhite;
using pelorin_test::PelorinHarness;

namespace {

// The default brush is not opaque: strokes are painted three times over, and colours told apart
// by which channel leads.
bool isRed(const QColor& c) { return c.red() - c.blue() > 110; }
bool isBlue(const QColor& c) { return c.blue() - c.red() > 110; }
bool isFaintBlue(const QColor& c) { return c.blue() - c.red() > 25 && c.blue() - c.red() < 110; }

class LayerCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
        view = harness.drawView();
        ASSERT_NE(view, nullptr);
        canvas = view->getCanvas();
        midY = static_cast<float>(harness.viewHeight()) / 2;
        crossing = CCPoint(450, midY);
        redOnly = CCPoint(350, midY);
        blueOnly = CCPoint(450, midY - 80);
    }
    void TearDown() override { harness.stop(); }

    // Engine work done as the shell does it (FrameChecks.h), then two frames to show it.
    template <class F>
    void gl(F f) {
        pelorin_test::gl(f);
        harness.pumpFrames(2);
    }

    // Waits until the point shows the colour the predicate wants.
    template <class P>
    bool waitFor(const CCPoint& at, P wanted) {
        return harness.waitUntil([&] { return wanted(harness.pixel(at)); });
    }

    void stroke(const CCPoint& from, const CCPoint& to) {
        for (int pass = 0; pass < 3; ++pass) harness.drag(from, to, 20);
    }

    void undo() {
        gl([&] { harness.delegate().undo(); });
    }

    // The order of a layer, counted from the bottom.
    int orderOf(int layer) { return ZPD_Layer_GetOrder(canvas, layer); }

    // The layer panel's row showing the layer of the given order.
    CITableViewCell* rowOf(int order) {
        CITableView* table = harness.mainView()->getLayerPanel()->getTable();
        const int row = ZPD_Layer_GetCount(canvas) - 1 - order;
        return dynamic_cast<CITableViewCell*>(table->cellAtIndex(static_cast<unsigned>(row)));
    }

    // A row's point in the view's coordinates.
    CCPoint worldPoint(pel2d::CCNode* node, const CCPoint& local) { return node->convertToWorldSpace(local); }

    PelorinHarness harness;
    DrawView* view = nullptr;
    CanvasHandle canvas = nullptr;
    float midY = 0;
    CCPoint crossing, redOnly, blueOnly;
};

}  // namespace

TEST_F(LayerCommands, EachCommandChangesTheLayersAndTheCanvasAndUndoTakesItBack) {
    // a red stroke across on the first layer, a blue one down on a layer added above it
    const int red = ZPD_Layer_GetActive(canvas);
    gl([&] { view->setCurrentColor(220, 20, 20); });
    stroke(CCPoint(300, midY), CCPoint(600, midY));
    ASSERT_TRUE(waitFor(redOnly, isRed));
    gl([&] { view->addLayer(); });
    ASSERT_EQ(ZPD_Layer_GetCount(canvas), 2);
    const int blue = ZPD_Layer_GetActive(canvas);
    ASSERT_NE(blue, red);
    EXPECT_EQ(orderOf(blue), 1);
    gl([&] { view->setCurrentColor(20, 20, 220); });
    stroke(CCPoint(450, midY - 120), CCPoint(450, midY + 120));
    ASSERT_TRUE(waitFor(crossing, isBlue))
        << "the upper layer's stroke does not cover the lower one: " << harness.pixel(crossing).name().toStdString();

    // the row of the blue layer dragged by its handle below the red one's: the red stroke is on top
    harness.waitUntil([&] { return rowOf(1) != nullptr && rowOf(0) != nullptr; });
    CITableViewCell* top = rowOf(1);
    CITableViewCell* bottom = rowOf(0);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    ASSERT_NE(top->getDragArea(), nullptr);
    const pel2d::CCSize handle = top->getDragArea()->getContentSize();
    const CCPoint grip = worldPoint(top->getDragArea(), CCPoint(handle.width / 2, handle.height / 2));
    const CCPoint below = worldPoint(bottom, CCPoint(bottom->getContentSize().width / 2, 2));
    harness.drag(grip, CCPoint(grip.x, below.y - 10), 10);
    EXPECT_EQ(orderOf(blue), 0);
    EXPECT_EQ(orderOf(red), 1);
    EXPECT_TRUE(waitFor(crossing, isRed)) << "the canvas does not show the new order";
    undo();
    EXPECT_EQ(orderOf(blue), 1);
    EXPECT_TRUE(waitFor(crossing, isBlue)) << "undo did not restore the order";

    // the blue layer's eye hides it, and undo shows it again
    harness.pumpFrames(2);
    CITableViewCell* blueRow = rowOf(orderOf(blue));
    ASSERT_NE(blueRow, nullptr);
    auto* eye = dynamic_cast<pel2d::CCObject*>(blueRow->getChildByTag(456));
    ASSERT_NE(eye, nullptr);
    gl([&] { view->onLayerVisible(eye, 0); });
    EXPECT_FALSE(ZPD_Layer_IsVisible(canvas, blue));
    EXPECT_TRUE(waitFor(blueOnly, isWhite));
    EXPECT_TRUE(waitFor(crossing, isRed));
    undo();
    EXPECT_TRUE(ZPD_Layer_IsVisible(canvas, blue));
    EXPECT_TRUE(waitFor(blueOnly, isBlue));

    // the opacity halves what the blue stroke covers, and undo brings it back whole
    ASSERT_EQ(ZPD_Layer_GetActive(canvas), blue);
    gl([&] { view->LayerPos_SetAlpha(127, true); });
    EXPECT_EQ(ZPD_Layer_GetAlpha(canvas, blue), 127);
    EXPECT_TRUE(waitFor(blueOnly, isFaintBlue)) << harness.pixel(blueOnly).name().toStdString();
    undo();
    EXPECT_EQ(ZPD_Layer_GetAlpha(canvas, blue), 255);
    EXPECT_TRUE(waitFor(blueOnly, isBlue));

    // clearing the blue layer leaves the red stroke, and undo brings the blue one back
    gl([&] { view->clearLayer(); });
    EXPECT_TRUE(waitFor(blueOnly, isWhite));
    EXPECT_TRUE(waitFor(crossing, isRed));
    undo();
    EXPECT_TRUE(waitFor(blueOnly, isBlue));

    // undoing the three passes and the addition leaves the one red layer
    for (int step = 0; step < 4; ++step) undo();
    EXPECT_EQ(ZPD_Layer_GetCount(canvas), 1);
    EXPECT_TRUE(waitFor(crossing, isRed));
}
