// Input in the real window: the left button and the pen as touches (conversion to view
// coordinates, one touch at a time, a touch cancelled when a sheet takes the window's input),
// every other event queued and delivered after the frame.
#include <gtest/gtest.h>

#include <ostream>

#include <QApplication>
#include <QMessageBox>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <functional>

#include "CCEGLView.h"
#include "CCEventDispatcher.h"
#include "CCScene.h"
#include "EngineWindow.h"
#include "InputRecorders.h"
#include "WaitLimit.h"

using namespace pel2d;
using namespace pelorin_test;

namespace {

// A mouse event sent straight to the view, for sequences QTest refuses to make.
void sendMouse(QWidget* view, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    // The global position is mapped from the same local point, so the two agree wherever the
    // window sits on the screen. `held` is the button state after the event: a press lists its own
    // button there, a release leaves it out, and a move passes NoButton as `button`.
    QMouseEvent e(type, QPointF(at), view->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    // Delivery is synchronous, so the event can live on the stack and a test can check the touches
    // as soon as the call returns.
    QApplication::sendEvent(view, &e);
}

// Pen counterpart of sendMouse. Only position, buttons and pressure vary; the zeroes are tilt,
// tangential pressure, rotation and height.
void sendPen(QWidget* view, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
             qreal pressure) {
    QTabletEvent e(type, QPointingDevice::primaryPointingDevice(), QPointF(at), view->mapToGlobal(QPointF(at)),
                   pressure, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, Qt::NoModifier, button, held);
    QApplication::sendEvent(view, &e);
}

}  // namespace

// Shared set-up: a running 400 x 300 window with a recording layer in its scene. The tests compare
// phases(), one letter per recorded touch call (b began, m moved, e ended, c cancelled), and
// touches[i] holds the details behind letter i.
class GLViewInput : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test meets a null layer.
        ASSERT_TRUE(window.start());
        ASSERT_TRUE(window.waitFrames(2));
        layer = TouchRecorderLayer::create();
        window.app().scene()->addChild(layer);
    }

    FollowingGLView* view() { return &window.view(); }

    // The size is what the tests reckon with: flipped heights are taken from 300, and a zoom of 2
    // gives 800 x 600.
    EngineWindow window{ccc4(10, 20, 30, 255), 1, 400, 300};
    TouchRecorderLayer* layer = nullptr;
};

// One row of the table: setUp puts the view into the state under test, then widget points go in
// and view points are expected out. setUp is a function because it must run after the fixture has
// started the window, not when the table is built.
struct ConversionCase {
    const char* name;
    std::function<void()> setUp;
    CCPoint press, drag;  // widget points, origin top left
    CCPoint pressInView, dragInView;
};

// googletest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of the raw bytes of the struct.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds GetParam() without a second ::testing::Test base, which GLViewInput
// already brings.
class TouchConversion : public GLViewInput, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(TouchConversion, PressDragAndReleaseReachTheTouchHandlerInViewCoordinates) {
    const ConversionCase& c = GetParam();
    c.setUp();
    const QPoint press(static_cast<int>(c.press.x), static_cast<int>(c.press.y));
    const QPoint drag(static_cast<int>(c.drag.x), static_cast<int>(c.drag.y));
    QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(view(), drag);
    QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, drag);

    // No frame is waited for: left button touches reach the layer while the event is being
    // handled. The check is fatal because the lines below index three records.
    ASSERT_EQ(layer->phases(), "bme");
    EXPECT_EQ(layer->touches[0].inView.x, c.pressInView.x);
    EXPECT_EQ(layer->touches[0].inView.y, c.pressInView.y);
    // The release is made at the drag's point, so the moved and the ended record share one
    // expectation.
    for (int i : {1, 2}) {
        EXPECT_EQ(layer->touches[i].inView.x, c.dragInView.x) << i;
        EXPECT_EQ(layer->touches[i].inView.y, c.dragInView.y) << i;
    }
    // the GL location is the view location flipped over the window height
    const float height = CCDirector::sharedDirector()->getWinSize().height;
    // x is the same in both systems, only y is flipped: with the design equal to the frame, a
    // press at y 50 gives 300 - 50 = 250.
    EXPECT_EQ(layer->touches[0].inGL.x, c.pressInView.x);
    EXPECT_EQ(layer->touches[0].inGL.y, height - c.pressInView.y);
    EXPECT_EQ(layer->touches[0].id, layer->touches[2].id);
}

// Half the frame: the scale is 400 / 200 = 2, so (40, 50) becomes (20, 25). With bars: the scale
// is the smaller of 400 / 300 and 300 / 300, which leaves (400 - 300) / 2 = 50 on each side, so x
// 60 becomes 10 and y stays. The names become part of the test names, so they must be free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Views, TouchConversion,
    ::testing::Values(
        ConversionCase{"DesignEqualsFrame", [] {}, {40, 50}, {120, 90}, {40, 50}, {120, 90}},
        ConversionCase{"DesignHalfTheFrame",
                       [] { CCEGLView::sharedOpenGLView()->setDesignResolutionSize(200, 150, kResolutionExactFit); },
                       {40, 50},
                       {120, 90},
                       {20, 25},
                       {60, 45}},
        ConversionCase{"ShowAllWithBars",
                       // 400 x 300 frame, 300 x 300 design: scale 1, the design area 50 points in
                       [] { CCEGLView::sharedOpenGLView()->setDesignResolutionSize(300, 300, kResolutionShowAll); },
                       {60, 50},
                       {120, 90},
                       {10, 50},
                       {70, 90}}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

// The pointer is given in widget points of the enlarged window, so (40, 50) / 2 = (20, 25) in the
// view.
TEST_F(GLViewInput, ZoomFactorResizesTheWindowAndDividesThePointerPosition) {
    CCEGLView::sharedOpenGLView()->setFrameZoomFactor(2.0f);
    EXPECT_EQ(window.window().size(), QSize(800, 600));
    QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 50));
    QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 50));
    ASSERT_EQ(layer->phases(), "be");
    EXPECT_EQ(layer->touches[0].inView.x, 20.0f);
    EXPECT_EQ(layer->touches[0].inView.y, 25.0f);
}

TEST_F(GLViewInput, RightClickWheelAndKeyReachTheirDelegatesAfterTheFrameInArrivalOrder) {
    // Both recorders write to this one log, which is what makes the order between mouse and key
    // events checkable.
    std::vector<EventRecord> log;
    MouseRecorder mouse(&log);
    KeyRecorder keys(&log);
    CCEventDispatcher::sharedDispatcher()->addMouseDelegate(&mouse, 0);
    CCEventDispatcher::sharedDispatcher()->addKeyboardDelegate(&keys, 0);

    std::vector<unsigned> queuedAt;
    QTest::mouseClick(view(), Qt::RightButton, Qt::NoModifier, QPoint(30, 40));
    // queuedAt gets one entry per expected record, in the same order, so that entry i belongs to
    // log[i]. A click makes two, down and up.
    queuedAt.push_back(currentFrame());
    queuedAt.push_back(currentFrame());
    // An angle delta of 120 is one notch of an ordinary wheel and the pixel delta is left empty,
    // hence the scrolling delta of 1 and no precise deltas below.
    QWheelEvent wheel(QPointF(30, 40), view()->mapToGlobal(QPointF(30, 40)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view(), &wheel);
    queuedAt.push_back(currentFrame());
    // Ctrl down, A down, A up, Ctrl up
    QTest::keyClick(view(), Qt::Key_A, Qt::ControlModifier);
    queuedAt.insert(queuedAt.end(), 4, currentFrame());
    EXPECT_TRUE(layer->touches.empty()) << "a right click is no touch";

    ASSERT_TRUE(window.waitFrames(2));
    ASSERT_EQ(log.size(), 7u);
    const CCEventKind kinds[] = {CCEventKind::RightMouseDown, CCEventKind::RightMouseUp, CCEventKind::ScrollWheel,
                                 CCEventKind::FlagsChanged,   CCEventKind::KeyDown,      CCEventKind::KeyUp,
                                 CCEventKind::FlagsChanged};
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].event.type, kinds[i]) << i;
        // Strictly greater: an event delivered within the frame number it was queued in would fail
        // here.
        EXPECT_GT(log[i].frame, queuedAt[i]) << "event " << i << " came before the frame after it";
    }
    // positions in view points from the bottom left, as the delegates expect them
    EXPECT_EQ(log[0].event.x, 30.0f);
    EXPECT_EQ(log[0].event.y, 300.0f - 40.0f);
    EXPECT_EQ(log[0].event.buttonNumber, kCCMouseButtonRight);
    // The down and the up of one click share a number.
    EXPECT_EQ(log[0].event.eventNumber, log[1].event.eventNumber);
    EXPECT_EQ(log[2].event.scrollingDeltaY, 1.0f);
    EXPECT_FALSE(log[2].event.hasPreciseScrollingDeltas);
    // Ctrl is the Command key
    EXPECT_EQ(log[3].event.modifierFlags & kCCEventModifierCommand, kCCEventModifierCommand);
    EXPECT_EQ(log[4].event.keyCode, 0x00);  // the A key
    EXPECT_EQ(log[4].event.modifierFlags & kCCEventModifierCommand, kCCEventModifierCommand);
    // The last record is Ctrl's release, and its flags already show the key as up.
    EXPECT_EQ(log[6].event.modifierFlags & kCCEventModifierCommand, 0u);
}

TEST_F(GLViewInput, RightPressDuringALeftDragStartsNoTouch) {
    std::vector<EventRecord> log;
    MouseRecorder mouse(&log);
    CCEventDispatcher::sharedDispatcher()->addMouseDelegate(&mouse, 0);

    sendMouse(view(), QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(view(), QEvent::MouseMove, {60, 60}, Qt::NoButton, Qt::LeftButton);
    // From here on both buttons are held. The move that follows must still drag the touch, and the
    // right release must not end it, since the left button stays down.
    sendMouse(view(), QEvent::MouseButtonPress, {60, 60}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    sendMouse(view(), QEvent::MouseMove, {70, 70}, Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    sendMouse(view(), QEvent::MouseButtonRelease, {70, 70}, Qt::RightButton, Qt::LeftButton);
    sendMouse(view(), QEvent::MouseButtonRelease, {70, 70}, Qt::LeftButton, Qt::NoButton);

    // Two moves and one began: the right button adds no letter of its own.
    EXPECT_EQ(layer->phases(), "bmme");
    EXPECT_FALSE(view()->isTouchDown());
    ASSERT_TRUE(window.waitFrames(2));
    // The left button's press, moves and release leave nothing in this log; only the right
    // button's two events do.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].event.type, CCEventKind::RightMouseDown);
    EXPECT_EQ(log[1].event.type, CCEventKind::RightMouseUp);
}

TEST_F(GLViewInput, LeftPressWhileATouchIsDownStartsNoSecondTouch) {
    // the first release was lost (a window that grabbed the mouse, say)
    sendMouse(view(), QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(view(), QEvent::MouseButtonPress, {90, 90}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(view(), QEvent::MouseMove, {95, 95}, Qt::NoButton, Qt::LeftButton);
    sendMouse(view(), QEvent::MouseButtonRelease, {95, 95}, Qt::LeftButton, Qt::NoButton);
    // The second press adds neither a began nor a cancel.
    ASSERT_EQ(layer->phases(), "bme");
    EXPECT_EQ(layer->touches[1].id, layer->touches[0].id) << "the drag goes on with the touch that is down";
    EXPECT_EQ(layer->touches[2].inView.x, 95.0f);

    // nothing is left down: the next click is a touch of its own in the first slot again
    QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(layer->phases(), "bmebe");
    EXPECT_EQ(layer->touches[3].id, 0);
}

TEST_F(GLViewInput, ASheetOpenedWhileATouchIsDownCancelsItAndTheNextPressIsATouchOfItsOwn) {
    // through the window system, which gives a blocked window no input
    QWindow* shell = window.window().windowHandle();
    // The events go to the top-level window, so points of the view are mapped into its coordinates
    // first.
    auto at = [&](QPoint p) { return view()->mapTo(&window.window(), p); };
    QTest::mousePress(shell, Qt::LeftButton, Qt::NoModifier, at({50, 50}));
    QTest::mouseMove(shell, at({60, 60}));
    {
        // The inner scope matters: the sheet's destructor closes it and so unblocks the window for
        // the press after the block.
        QMessageBox sheet(&window.window());
        sheet.setWindowModality(Qt::WindowModal);
        // open() returns at once, where exec() would hold the test in a loop of its own.
        sheet.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view()->isTouchDown(); }, pelorin_test::kWaitLimitMs));
        // the release goes to no one
        QTest::mouseRelease(shell, Qt::LeftButton, Qt::NoModifier, at({60, 60}));
        EXPECT_EQ(layer->phases(), "bmc");
        // The cancel carries the touch's last known point, that of the move.
        EXPECT_EQ(layer->touches[2].inView.x, 60.0f);
    }
    QTest::mousePress(shell, Qt::LeftButton, Qt::NoModifier, at({90, 90}));
    QTest::mouseRelease(shell, Qt::LeftButton, Qt::NoModifier, at({90, 90}));
    EXPECT_EQ(layer->phases(), "bmcbe");
    EXPECT_EQ(layer->touches[3].inView.x, 90.0f);
}

TEST_F(GLViewInput, OtherButtonsGoOnToTheParentWidgetTheLeftButtonDoesNot) {
    // Installed on the window, the filter sees a press only if the view let it go on to its
    // parent. Returning false lets the event continue as usual.
    struct PressWatcher : QObject {
        std::vector<Qt::MouseButton> presses;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress) presses.push_back(static_cast<QMouseEvent*>(e)->button());
            return false;
        }
    } watcher;
    window.window().installEventFilter(&watcher);
    QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseClick(view(), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseClick(view(), Qt::MiddleButton, Qt::NoModifier, QPoint(20, 20));
    window.window().removeEventFilter(&watcher);
    // Qt hands an ignored mouse event on to the parent widget and stops at an accepted one, so the
    // missing left button shows that the view accepted it.
    EXPECT_EQ(watcher.presses, (std::vector<Qt::MouseButton>{Qt::RightButton, Qt::MiddleButton}));
    EXPECT_EQ(layer->phases(), "be");
}

TEST_F(GLViewInput, PenContactBecomesOneTouchWithoutMouseCopies) {
    // With compression on, Qt may merge pen moves that arrive close together, and a stroke would
    // lose points.
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_CompressTabletEvents));
    sendPen(view(), QEvent::TabletPress, {100, 100}, Qt::LeftButton, Qt::LeftButton, 0.25);
    sendPen(view(), QEvent::TabletMove, {110, 105}, Qt::NoButton, Qt::LeftButton, 0.5);
    sendPen(view(), QEvent::TabletMove, {120, 110}, Qt::NoButton, Qt::LeftButton, 0.75);
    sendPen(view(), QEvent::TabletRelease, {120, 110}, Qt::LeftButton, Qt::NoButton, 0.0);
    // Qt can make mouse events out of pen events that go unaccepted. Handling what is pending
    // first lets such copies show up as extra letters in phases().
    QCoreApplication::processEvents();
    ASSERT_EQ(layer->phases(), "bmme");
    EXPECT_EQ(layer->touches[3].inView.x, 120.0f);
    EXPECT_EQ(layer->touches[3].inView.y, 110.0f);
}
