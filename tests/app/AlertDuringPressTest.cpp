// An alert that opens while the left button is held over the canvas: the button's release goes
// to the alert's window, never to the canvas, and once the alert is answered the next click goes
// where it is aimed. Input goes through the window system's path, where a window blocked by a
// modal one gets no mouse events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include "CIEAGLView.h"
#include "CITableView.h"
#include "CITableViewCell.h"
#include "DrawView.h"
#include "GLContextScope.h"
#include "LayerPanel.h"
#include "MainView.h"
#include "MainWindow.h"
#include "PelorinHarness.h"

using pel2d::CCPoint;
using pelorin_test::PelorinHarness;

namespace {

class AlertDuringPress : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(harness.start(), AppController::StartStatus::Running); }
    void TearDown() override { harness.stop(); }

    // The window and a view point (engine coordinates) in the window's own coordinates.
    QWindow* window() { return harness.window().windowHandle(); }
    QPoint inWindow(const CCPoint& at) {
        return harness.window().mapFromGlobal(harness.view().mapToGlobal(harness.toQt(at)));
    }
    void press(const CCPoint& at) { QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, inWindow(at)); }
    void release(const CCPoint& at) { QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, inWindow(at)); }

    // The engine's message box with that text under its headline, once it shows.
    QMessageBox* waitForMessage(const QString& text) {
        QMessageBox* found = nullptr;
        harness.waitUntil([&] {
            for (QMessageBox* box : harness.window().findChildren<QMessageBox*>())
                if (box->isVisible() && box->informativeText() == text) found = box;
            return found != nullptr;
        });
        return found;
    }

    PelorinHarness harness;
};

}  // namespace

TEST_F(AlertDuringPress, TheFirstClickAfterTheAlertGoesWhereItIsAimed) {
    DrawView* view = harness.drawView();
    CanvasHandle canvas = view->getCanvas();
    {
        GLContextScope context;
        view->addLayer();
    }
    const int active = ZPD_Layer_GetActive(canvas);
    harness.pumpFrames(2);
    // the active layer's row is the top one; its eye hides the layer
    CITableView* table = harness.mainView()->getLayerPanel()->getTable();
    ASSERT_TRUE(harness.waitUntil([&] { return table->cellAtIndex(0) != nullptr; }));
    auto* eye = dynamic_cast<pel2d::CCNode*>(table->cellAtIndex(0)->getChildByTag(456));
    ASSERT_NE(eye, nullptr);
    const CCPoint eyeCentre =
        eye->convertToWorldSpace(CCPoint(eye->getContentSize().width / 2, eye->getContentSize().height / 2));
    press(eyeCentre);
    release(eyeCentre);
    ASSERT_FALSE(ZPD_Layer_IsVisible(canvas, active));

    // a drag on the hidden layer: the alert opens at the press, the release goes to its window
    const CCPoint onCanvas(400, static_cast<float>(harness.viewHeight()) / 2);
    press(onCanvas);
    QPointer<QMessageBox> alert = waitForMessage("Please set the layer visible!");
    ASSERT_NE(alert, nullptr);
    release(onCanvas);
    ASSERT_TRUE(PelorinHarness::answer(alert, "OK"));
    ASSERT_TRUE(harness.waitUntil([&] { return alert == nullptr || !alert->isVisible(); }));
    harness.pumpFrames(2);

    // one click on the eye shows the layer again
    press(eyeCentre);
    release(eyeCentre);
    EXPECT_TRUE(ZPD_Layer_IsVisible(canvas, active));
}
