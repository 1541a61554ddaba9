// The canvas view in the real window: a drag paints where the pointer went and lands in the
// document at the canvas point the view shows there; pen pressure sets the stroke's width; undo
// and redo; the eraser, the colour pick, panning with the right button (one refresh, at the
// release), zooming with the wheel; a stroke on a hidden layer is refused with its message and
// paints nothing.
#include <gtest/gtest.h>

#include <QColor>
#include <QMessageBox>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "AppDelegate.h"
#include "CIEAGLView.h"
#include "DrawView.h"
#include "FrameChecks.h"
#include "GLContextScope.h"
#include "MainView.h"
#include "PelorinHarness.h"
#include "platform/CCCommon.h"
#include "support/CCNotificationCenter.h"

using pel2d::CCPoint;
using pelorin_test::isWhite;
using pelorin_test::PelorinHarness;

namespace {

// The messages the engine side showed since the recorder was installed.
std::vector<std::pair<std::string, std::string>>& shownMessages() {
    static std::vector<std::pair<std::string, std::string>> messages;
    return messages;
}

void recordMessage(const char* message, const char* title) { shownMessages().emplace_back(message, title); }

// Painted pixels in the view's column x between rows y0 and y1 (engine coordinates).
int paintedInColumn(PelorinHarness& harness, float x, float y0, float y1) {
    const QImage image = harness.grab();
    int painted = 0;
    for (float y = y0; y <= y1; y += 1) {
        const QPoint at = harness.toQt(CCPoint(x, y));
        if (!isWhite(image.pixelColor(at))) ++painted;
    }
    return painted;
}

// Counts the refreshes the canvas completed (the canvas view tells each to the layer table).
class RefreshCounter : public pel2d::CCObject {
public:
    RefreshCounter() {
        pel2d::CCNotificationCenter::sharedNotificationCenter()->addObserver(
            this, notificationSelector(RefreshCounter::refreshed), "notificationTableViewReload", nullptr);
    }
    ~RefreshCounter() override {
        pel2d::CCNotificationCenter::sharedNotificationCenter()->removeObserver(this, "notificationTableViewReload");
    }
    void refreshed(pel2d::CCObject*) { ++count; }
    int count = 0;
};

class CanvasView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
        view = harness.drawView();
        ASSERT_NE(view, nullptr);
        canvas = view->getCanvas();
        ASSERT_NE(canvas, nullptr);
        shownMessages().clear();
        pel2d::CCSetMessageBoxHandler(recordMessage);
        midY = static_cast<float>(harness.viewHeight()) / 2;
    }
    void TearDown() override { harness.stop(); }

    // Waits until the point shows paint (or does not); false after the timeout.
    bool waitPainted(const CCPoint& at, bool painted = true) {
        return harness.waitUntil([&] { return isWhite(harness.pixel(at)) != painted; });
    }

    PelorinHarness harness;
    DrawView* view = nullptr;
    CanvasHandle canvas = nullptr;
    float midY = 0;
};

}  // namespace

TEST_F(CanvasView, ADragPaintsWhereThePointerWentAtTheCanvasPointsTheViewShows) {
    const float cx = harness.view().width() / 2.0f;
    const CCPoint from(cx - 200, midY), to(cx + 200, midY);
    harness.drag(from, to, 40);
    ASSERT_TRUE(waitPainted(CCPoint(cx, midY)));
    EXPECT_TRUE(isWhite(harness.pixel(CCPoint(cx, midY + 60))));
    EXPECT_TRUE(isWhite(harness.pixel(CCPoint(cx - 260, midY))));

    // At 100 % the view's centre is the canvas origin and one view unit one canvas unit: the
    // stroke's cells lie around canvas (-200, 0) .. (200, 0).
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(ZPD_GetBoundRect(canvas, ZPD_Layer_GetActive(canvas), &x, &y, &w, &h), 0);
    EXPECT_LE(x, -200);
    EXPECT_GE(x + w, 200);
    EXPECT_LE(y, 0);
    EXPECT_GE(y + h, 0);
    EXPECT_LT(w, 400 + 2 * 128);  // within a cell or two of the stroke's ends
    EXPECT_TRUE(view->doesNeedSave());
}

TEST_F(CanvasView, PenPressureMakesTheStrokeThinnerOrThicker) {
    harness.penProximity(true);
    auto penStroke = [&](float y, double pressure) {
        harness.pen(QEvent::TabletPress, CCPoint(300, y), pressure);
        for (int i = 1; i <= 20; ++i) harness.pen(QEvent::TabletMove, CCPoint(300 + 15 * i, y), pressure);
        harness.pen(QEvent::TabletRelease, CCPoint(600, y), pressure);
    };
    penStroke(midY + 100, 0.1);
    penStroke(midY - 100, 1.0);
    harness.penProximity(false);
    ASSERT_TRUE(waitPainted(CCPoint(450, midY - 100)));
    harness.pumpFrames(3);
    const int light = paintedInColumn(harness, 450, midY + 70, midY + 130);
    const int firm = paintedInColumn(harness, 450, midY - 130, midY - 70);
    EXPECT_GT(firm, light) << "pressure 1.0 paints " << firm << " rows, 0.1 paints " << light;
}

TEST_F(CanvasView, UndoRemovesTheStrokeAndRedoBringsItBack) {
    const CCPoint middle(450, midY);
    harness.drag(CCPoint(300, midY), CCPoint(600, midY), 20);
    ASSERT_TRUE(waitPainted(middle));
    harness.delegate().undo();
    EXPECT_TRUE(waitPainted(middle, false)) << "the stroke is still shown after undo";
    harness.delegate().redo();
    EXPECT_TRUE(waitPainted(middle)) << "the stroke is not shown again after redo";
}

TEST_F(CanvasView, TheStrokeIsInTheDocumentWhenItIsOpenedAgain) {
    const CCPoint middle(450, midY);
    harness.drag(CCPoint(300, midY), CCPoint(600, midY), 20);
    ASSERT_TRUE(waitPainted(middle));
    harness.pumpFrames(3);
    const QImage before = harness.grab();
    harness.stop();

    // the next launch offers the last file; opening it shows the same pixels
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    QMessageBox* sheet = harness.waitForSheet();
    ASSERT_NE(sheet, nullptr) << "no question about the last file";
    ASSERT_TRUE(PelorinHarness::answer(sheet, "Open"));
    ASSERT_TRUE(harness.waitUntil([&] { return !isWhite(harness.pixel(middle)); }));
    harness.pumpFrames(3);
    const QImage after = harness.grab();
    ASSERT_EQ(before.size(), after.size());
    int differing = 0;
    for (int x = 250; x <= 650; ++x) {
        for (int y = -20; y <= 20; ++y) {
            const QPoint at = harness.toQt(CCPoint(static_cast<float>(x), midY + static_cast<float>(y)));
            if (before.pixel(at) != after.pixel(at)) ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(CanvasView, TheEraserTakesPaintAway) {
    const CCPoint middle(450, midY);
    harness.drag(CCPoint(300, midY), CCPoint(600, midY), 20);
    ASSERT_TRUE(waitPainted(middle));
    harness.delegate().toolEraser();
    ASSERT_EQ(view->getPelorState(), kPelorStateEraser);
    for (int pass = 0; pass < 3; ++pass) {
        harness.drag(CCPoint(440, midY - 40), CCPoint(460, midY + 40), 20);
        harness.drag(CCPoint(460, midY - 40), CCPoint(440, midY + 40), 20);
    }
    EXPECT_TRUE(waitPainted(middle, false)) << "paint is left under the eraser";
    EXPECT_FALSE(isWhite(harness.pixel(CCPoint(320, midY)))) << "the eraser took paint it never touched";
}

TEST_F(CanvasView, PickingAColourTakesTheMeanOfThePixelsUnderThePointer) {
    const CCPoint middle(450, midY);
    harness.drag(CCPoint(300, midY), CCPoint(600, midY), 20);
    ASSERT_TRUE(waitPainted(middle));
    harness.pumpFrames(3);
    const QColor under = harness.pixel(middle);
    harness.delegate().toolPickColor();
    ASSERT_EQ(view->getPelorState(), kPelorStatePickColor);
    harness.press(middle);
    harness.release(middle);
    const unsigned int colour = view->getCurrentColor();
    // the mean of the 3 x 3 block around the point: close to the pixel under it
    EXPECT_NEAR(static_cast<int>(colour & 0xFF), under.red(), 24);
    EXPECT_NEAR(static_cast<int>((colour >> 8) & 0xFF), under.green(), 24);
    EXPECT_NEAR(static_cast<int>((colour >> 16) & 0xFF), under.blue(), 24);
    EXPECT_LT(static_cast<int>(colour & 0xFF), 200) << "the pick read white, not the stroke";

    // a pick at the view's corner reads inside the framebuffer
    harness.press(CCPoint(0, 0));
    harness.release(CCPoint(0, 0));
    EXPECT_EQ(view->getCurrentColor(), 0xFFFFFFu);
}

TEST_F(CanvasView, TheRightButtonPansTheViewAndRefreshesOnceAtTheRelease) {
    // something to refresh, and every refresh it started done and told
    harness.drag(CCPoint(300, midY), CCPoint(600, midY), 20);
    ASSERT_TRUE(waitPainted(CCPoint(450, midY)));
    {
        GLContextScope context;
        ZPD_WaitRefreshed2(canvas);
    }
    harness.pumpFrames(4);
    RefreshCounter refreshes;

    int x0 = 0, y0 = 0, w0 = 0, h0 = 0;
    ZPD_GetPos(canvas, &x0, &y0, &w0, &h0);
    const CCPoint from(500, midY), to(600, midY - 50);
    harness.press(from, Qt::RightButton);
    for (int i = 1; i <= 10; ++i) {
        harness.move(CCPoint(from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10), Qt::RightButton);
        harness.pumpFrames(1);
    }
    harness.pumpFrames(4);
    EXPECT_EQ(refreshes.count, 0) << "the view moves without a refresh while the button is held";
    harness.release(to, Qt::RightButton);
    int x = 0, y = 0, w = 0, h = 0;
    ZPD_GetPos(canvas, &x, &y, &w, &h);
    // dragging right and down moves the shown rectangle left and up on the canvas
    EXPECT_EQ(x, x0 - 100);
    EXPECT_EQ(y, y0 - 50);
    EXPECT_EQ(w, w0);
    EXPECT_EQ(h, h0);
    EXPECT_TRUE(harness.waitUntil([&] { return refreshes.count > 0; })) << "no refresh after the release";
    harness.pumpFrames(10);
    EXPECT_EQ(refreshes.count, 1);
}

TEST_F(CanvasView, WheelZoomInAndOutAtAPointerReturnsTheViewToTheSamePlace) {
    // The wheel zooms about the view's centre wherever the pointer is: every step keeps the centre
    // to within the half unit a rectangle of whole units can miss it by, and as many steps back
    // out show the rectangle the zoom began with, however often the wheel turned.
    auto shown = [&] {
        ZP_RECT view{};
        ZPD_GetPos(canvas, &view.x, &view.y, &view.width, &view.height);
        return view;
    };
    const ZP_RECT start = shown();
    ASSERT_EQ(start.width, 2048);
    const double cx = start.x + start.width / 2.0;
    const double cy = start.y + start.height / 2.0;
    const CCPoint pointer(450, midY - 120);
    double farthest = 0;  // the centre's distance from where it began, at its largest
    auto turn = [&](int notches) {
        harness.wheel(pointer, QPoint(0, 120 * notches));
        const ZP_RECT view = shown();
        farthest =
            std::max({farthest, std::abs(view.x + view.width / 2.0 - cx), std::abs(view.y + view.height / 2.0 - cy)});
    };
    auto expectStart = [&](const char* after) {
        const ZP_RECT view = shown();
        EXPECT_EQ(view.x, start.x) << after;
        EXPECT_EQ(view.y, start.y) << after;
        EXPECT_EQ(view.width, start.width) << after;
        EXPECT_EQ(view.height, start.height) << after;
    };
    for (int i = 0; i < 30; ++i) turn(1);
    EXPECT_LT(shown().width, start.width) << "turning the wheel up zooms in";
    for (int i = 0; i < 30; ++i) turn(-1);
    expectStart("30 notches in and 30 out");
    for (int i = 0; i < 40; ++i) {
        turn(1);
        turn(-1);
    }
    expectStart("40 notches in and out in turn");
    EXPECT_LE(farthest, 0.5) << "the zoom moved the view's centre";
}

TEST_F(CanvasView, AStrokeOnAHiddenLayerIsRefusedWithItsMessageAndPaintsNothing) {
    const int layer = ZPD_Layer_GetActive(canvas);
    ASSERT_EQ(ZPD_Layer_SetVisible(canvas, layer, false), 0);
    view->setNeedSave(false);  // hiding the layer is a change of its own: saved, as a save leaves it
    harness.drag(CCPoint(300, midY), CCPoint(600, midY), 20);
    harness.pumpFrames(3);
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].first, "The current layer is hidden");
    EXPECT_EQ(shownMessages()[0].second, "Please set the layer visible!");
    EXPECT_FALSE(view->doesNeedSave());
    ASSERT_EQ(ZPD_Layer_SetVisible(canvas, layer, true), 0);
    harness.pumpFrames(3);
    EXPECT_TRUE(isWhite(harness.pixel(CCPoint(450, midY))));
}
