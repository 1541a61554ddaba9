// The GL view of the running application: pointer, pen, right button, wheel, keys and file drops
// turned into engine touches and notifications; named tracking areas with the cursor of each
// mode; tooltips. One application runs for the whole suite (it starts a window).
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QAbstractButton>
#include <QMessageBox>
#include <QDropEvent>
#include <QHelpEvent>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QUrl>

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "BridgeFunctions.h"
#include "CCDirector.h"
#include "CIEAGLView.h"
#include "DrawView.h"
#include "MainView.h"
#include "MainWindow.h"
#include "PelorinHarness.h"
#include "ShellBridge.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCSet.h"
#include "support/CCNotificationCenter.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

using namespace pel2d;
using pelorin_test::PelorinHarness;

namespace {

std::string format(const char* pattern, double a, double b) {
    char text[64];
    std::snprintf(text, sizeof(text), pattern, a, b);
    return text;
}

// Writes down, in arrival order, the touches the canvas gets (as an all-touches handler beside
// the canvas view) and the notifications the view posts.
class BusRecorder : public CCObject, public CCTouchDelegate {
public:
    BusRecorder() {
        CCNotificationCenter* bus = CCNotificationCenter::sharedNotificationCenter();
        bus->addObserver(this, notificationSelector(BusRecorder::pressure), "notificationTabletPressure", nullptr);
        bus->addObserver(this, notificationSelector(BusRecorder::rightDown), "notificationRightMouseDown", nullptr);
        bus->addObserver(this, notificationSelector(BusRecorder::rightMove), "notificationRightMouseMove", nullptr);
        bus->addObserver(this, notificationSelector(BusRecorder::rightUp), "notificationRightMouseUp", nullptr);
        bus->addObserver(this, notificationSelector(BusRecorder::wheel), "notificationScrollWheel", nullptr);
        bus->addObserver(this, notificationSelector(BusRecorder::dragged), "notificationDragInMouseUp", nullptr);
        CCDirector::sharedDirector()->getTouchDispatcher()->addStandardDelegate(this, 0);
    }
    void detach() {
        CCNotificationCenter::sharedNotificationCenter()->removeAllObservers(this);
        CCDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
    }

    void ccTouchesBegan(CCSet* touches, CCEvent*) override { touch('b', touches); }
    void ccTouchesMoved(CCSet* touches, CCEvent*) override { touch('m', touches); }
    void ccTouchesEnded(CCSet* touches, CCEvent*) override { touch('e', touches); }

    void pressure(CCObject* value) { log.push_back(format("P%.2f", static_cast<CCFloat*>(value)->getValue(), 0)); }
    void rightDown(CCObject* set) { right("RD", set); }
    void rightMove(CCObject* set) { right("RM", set); }
    void rightUp(CCObject* set) { right("RU", set); }
    void dragged(CCObject* set) { right("DRAG", set); }
    void wheel(CCObject* object) {
        auto* values = static_cast<CCDictionary*>(object);
        auto value = [values](const char* key) { return static_cast<CCFloat*>(values->objectForKey(key))->getValue(); };
        log.push_back(format("W(%g,%g)", value("MousePositionX"), value("MousePositionY")) +
                      format("(%g,%g)", value("WheelDeltaX"), value("WheelDeltaY")));
    }

    std::vector<std::string> log;
    std::vector<int> ids;
    std::vector<CCPoint> inView;  // touch points, origin top left
    std::vector<CCPoint> inGL;    // origin bottom left

private:
    void touch(char phase, CCSet* touches) {
        auto* t = static_cast<CCTouch*>(touches->anyObject());
        log.push_back(std::string(1, phase));
        ids.push_back(t->getID());
        inView.push_back(t->getLocationInView());
        inGL.push_back(t->getLocation());
    }
    void right(const char* name, CCObject* set) {
        auto* t = static_cast<CCTouch*>(static_cast<CCSet*>(set)->anyObject());
        const CCPoint p = t->getLocationInView();
        log.push_back(name + format("(%g,%g)", p.x, p.y));
    }
};

std::string joined(const std::vector<std::string>& log) {
    std::string all;
    for (const std::string& entry : log) all += (all.empty() ? "" : " ") + entry;
    return all;
}

}  // namespace

class AppInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        harness = new PelorinHarness();
        ASSERT_EQ(harness->start(), AppController::StartStatus::Running);
        // a view 768 points high, as the examples have it
        MainWindow& window = harness->window();
        const int chrome = window.height() - harness->view().height();
        window.resize(1024, 768 + chrome);
        ASSERT_TRUE(harness->waitUntil([] { return harness->view().height() == 768; }));
        harness->pumpFrames(2);
    }
    static void TearDownTestSuite() {
        delete harness;
        harness = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(harness, nullptr);
        ASSERT_TRUE(harness->running());
        recorder = new BusRecorder();
    }
    void TearDown() override {
        recorder->detach();
        recorder->release();
    }

    CIEAGLView& view() { return harness->view(); }

    static PelorinHarness* harness;
    BusRecorder* recorder = nullptr;
};

PelorinHarness* AppInput::harness = nullptr;

TEST_F(AppInput, PointerPenAndRightButtonReachTheEngineAsTouchesAndNotifications) {
    // ---- a press drag and release are one touch with one id at the flipped point
    // view point (100, 700) of a view 768 high is Qt's (100, 68)
    EXPECT_EQ(harness->toQt(CCPoint(100, 700)), QPoint(100, 68));
    harness->press(CCPoint(100, 700));
    harness->move(CCPoint(140, 690));
    harness->move(CCPoint(180, 680));
    harness->release(CCPoint(180, 680));
    EXPECT_EQ(joined(recorder->log), "b m m e");
    ASSERT_EQ(recorder->ids.size(), 4u);
    for (int id : recorder->ids) EXPECT_EQ(id, recorder->ids[0]);
    EXPECT_EQ(recorder->inView[0].x, 100);
    EXPECT_EQ(recorder->inView[0].y, 68);
    EXPECT_EQ(recorder->inGL[0].x, 100);
    EXPECT_EQ(recorder->inGL[0].y, 700);

    recorder->log.clear();
    // ---- pen pressure is posted before every touch while the pen is near
    harness->penProximity(true);
    EXPECT_TRUE(view().isEnteringProximity());
    harness->pen(QEvent::TabletPress, CCPoint(300, 400), 0.25);
    harness->pen(QEvent::TabletMove, CCPoint(320, 400), 0.5);
    harness->pen(QEvent::TabletMove, CCPoint(340, 400), 0.75);
    harness->pen(QEvent::TabletRelease, CCPoint(340, 400), 0.0);
    EXPECT_EQ(joined(recorder->log), "P0.25 b P0.50 m P0.75 m P0.00 e");

    // once the pen has left, the mouse paints without pressure posts
    harness->penProximity(false);
    EXPECT_FALSE(view().isEnteringProximity());
    recorder->log.clear();
    harness->drag(CCPoint(300, 350), CCPoint(340, 350), 2);
    EXPECT_EQ(joined(recorder->log), "b m m e");

    // a pen whose arrival went unseen counts as near from its first event
    recorder->log.clear();
    harness->pen(QEvent::TabletPress, CCPoint(300, 300), 0.4);
    harness->pen(QEvent::TabletRelease, CCPoint(300, 300), 0.0);
    EXPECT_EQ(joined(recorder->log), "P0.40 b P0.00 e");
    harness->penProximity(false);

    recorder->log.clear();
    // ---- the right button posts down move and up and makes up for a press it missed
    harness->press(CCPoint(100, 700), Qt::RightButton);
    harness->move(CCPoint(120, 690), Qt::RightButton);
    harness->release(CCPoint(130, 680), Qt::RightButton);
    EXPECT_EQ(joined(recorder->log), "RD(100,68) RM(120,78) RU(130,88)");

    // a drag that began outside the view: its first move comes with the press it missed
    recorder->log.clear();
    harness->move(CCPoint(200, 600), Qt::RightButton);
    harness->release(CCPoint(210, 600), Qt::RightButton);
    EXPECT_EQ(joined(recorder->log), "RD(200,168) RM(200,168) RU(210,168)");
    // no pressure and no touch for the right button
}

TEST_F(AppInput, TheWheelPostsItsPlaceAndTurnAndKeysGoToTheShellNotTheEngine) {
    // ---- the wheel posts its place in engine coordinates and its turn
    harness->wheel(CCPoint(100, 700), QPoint(0, 120));
    harness->wheel(CCPoint(100, 700), QPoint(0, -240));
    harness->wheel(CCPoint(50, 60), QPoint(0, 120), QPoint(3, -9));
    EXPECT_EQ(joined(recorder->log), "W(100,700)(0,1) W(100,700)(0,-2) W(50,60)(3,-9)");

    recorder->log.clear();
    // ---- keys go to the shell and not to the engine
    QSignalSpy down(&view(), &CIEAGLView::shellKeyDown);
    QSignalSpy up(&view(), &CIEAGLView::shellKeyUp);
    harness->key(Qt::Key_K, Qt::ControlModifier);  // a key no menu item takes
    EXPECT_EQ(down.count(), 1);
    EXPECT_EQ(up.count(), 1);
    ASSERT_FALSE(down.isEmpty());
    const auto event = down.first().first().value<pel2d::CCPlatformEvent>();
    EXPECT_NE(event.modifierFlags & pel2d::kCCEventModifierCommand, 0u);
    EXPECT_TRUE(recorder->log.empty());
}

TEST_F(AppInput, NamedAreasCursorsAndTooltips) {
    // ---- named areas are announced and replaced and the cursor follows area and mode
    QSignalSpy updated(&view(), &CIEAGLView::trackingAreaCursorUpdated);
    const QRectF area(600, 300, 100, 100);  // y up
    view().addTrackingArea(area, "TestPanel");
    EXPECT_EQ(updated.count(), 1);
    view().addTrackingArea(area, "TestPanel");  // replaced: removed, then added
    EXPECT_EQ(updated.count(), 3);
    view().removeTrackingAreaForKey("NoSuchPanel");
    EXPECT_EQ(updated.count(), 3);
    EXPECT_EQ(view().trackingAreaRects().count(QVariant(area)), 1);

    // the drawn cursors of the modes over the free canvas, with their hot spots
    struct ModeCursor {
        const char* mode;
        QSize size;
        QPoint hotSpot;
    };
    for (const ModeCursor& c : {ModeCursor{"kPelorStateDraw", QSize(27, 27), QPoint(13, 13)},
                                ModeCursor{"kPelorStatePickColor", QSize(26, 26), QPoint(0, 25)},
                                ModeCursor{"kPelorStateCanvasZoom", QSize(26, 26), QPoint(0, 0)}}) {
        ::setPelorState(c.mode);
        harness->move(CCPoint(650, 350), Qt::NoButton);
        harness->move(CCPoint(400, 350), Qt::NoButton);
        EXPECT_EQ(view().cursor().shape(), Qt::BitmapCursor) << c.mode;
        EXPECT_EQ(view().cursor().pixmap().size(), c.size) << c.mode;
        EXPECT_EQ(view().cursor().hotSpot(), c.hotSpot) << c.mode;
    }

    // text mode: the I-beam over the free canvas, the arrow over the panel
    ::setPelorState("kPelorStateText");
    EXPECT_EQ(view().glViewState(), 7);
    harness->move(CCPoint(400, 350), Qt::NoButton);
    harness->move(CCPoint(650, 350), Qt::NoButton);
    EXPECT_EQ(view().cursor().shape(), Qt::ArrowCursor);
    harness->move(CCPoint(400, 350), Qt::NoButton);
    EXPECT_EQ(view().cursor().shape(), Qt::IBeamCursor);

    // replay: the arrow on entering an area, and leaving it too
    ::setPelorState("kPelorStatePlay");
    EXPECT_EQ(view().glViewState(), 12);
    harness->move(CCPoint(650, 350), Qt::NoButton);
    EXPECT_EQ(view().cursor().shape(), Qt::ArrowCursor);
    harness->move(CCPoint(400, 350), Qt::NoButton);
    EXPECT_EQ(view().cursor().shape(), Qt::ArrowCursor);

    // a name outside the table only logs
    testing::internal::CaptureStdout();
    ::setPelorState("kPelorStateNothing");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("no match state"), std::string::npos);
    EXPECT_EQ(view().glViewState(), 12);

    // a plug-in's mode leaves the cursor to the plug-in
    ::setPelorState("kPelorStatePlugin");
    view().setCursor(Qt::CrossCursor);
    harness->move(CCPoint(650, 350), Qt::NoButton);
    harness->move(CCPoint(400, 350), Qt::NoButton);
    EXPECT_EQ(view().cursor().shape(), Qt::CrossCursor);

    view().removeTrackingAreaForKey("TestPanel");
    EXPECT_EQ(updated.count(), 4);
    ::setPelorState("kPelorStateDraw");

    recorder->log.clear();
    // ---- a tooltip id keeps its last rectangle and text and shows over it
    refreshToolTipArea(41, 1, 100, 100, 50, 50, "first");
    refreshToolTipArea(41, 1, 300, 100, 50, 50, "second");
    EXPECT_EQ(view().toolTips().count(41), 1u);
    EXPECT_EQ(view().toolTipTextAt(QPointF(120, 120)), "");
    EXPECT_EQ(view().toolTipTextAt(QPointF(320, 120)), "second");

    const QPoint at = harness->toQt(CCPoint(320, 120));
    QHelpEvent help(QEvent::ToolTip, at, view().mapToGlobal(at));
    QApplication::sendEvent(&view(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "second");
    QToolTip::hideText();

    refreshToolTipArea(41, 0, 0, 0, 0, 0, "");
    EXPECT_EQ(view().toolTips().count(41), 0u);
}

TEST_F(AppInput, DropsResizingAndTheBridgeReachTheWindowSide) {
    // ---- a drop of one image is taken and a drop of two files is refused
    const std::filesystem::path picture = harness->root() / "picture.png";
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 30));
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));
    const std::filesystem::path notes = harness->root() / "notes.txt";
    std::ofstream(notes) << "text";

    auto drop = [&](const std::vector<std::filesystem::path>& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& file : files) urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
        data.setUrls(urls);
        const QPointF at(harness->toQt(CCPoint(400, 300)));
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view(), &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view(), &move);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view(), &dropped);
        return dropped.isAccepted();
    };

    DrawView* draw = harness->drawView();
    const int layers = draw->getLayerCount();
    EXPECT_FALSE(drop({picture, notes}));
    EXPECT_FALSE(drop({notes}));
    EXPECT_EQ(draw->getLayerCount(), layers);
    // every drag over the view marks the place an image goes: id 1 at the drag point
    EXPECT_EQ(recorder->log.front(), "DRAG(400,468)");

    EXPECT_TRUE(drop({picture}));
    EXPECT_EQ(draw->getLayerCount(), layers + 1);

    recorder->log.clear();
    // ---- a resized window lays the workspace out again
    // the property bars' strip follows the view's new size (set up by the suite: 1024 x 768)
    const auto& areas = view().trackingAreas();
    const auto strip = std::find_if(areas.begin(), areas.end(), [](const auto& a) { return a.first == "PropertyBar"; });
    ASSERT_NE(strip, areas.end());
    EXPECT_EQ(strip->second, QRectF(0, 768 - 50, 1024, 50));
    EXPECT_EQ(CCDirector::sharedDirector()->getVisibleSize().width, 1024);
    EXPECT_EQ(CCDirector::sharedDirector()->getVisibleSize().height, 768);

    recorder->log.clear();
    // ---- the bridge reaches the window title the panel segments and the menus
    ::setWindowTitle("Sketch");
    EXPECT_EQ(harness->window().windowTitle(), "Sketch");
    ::setWindowTitle("Untitled");

    // a panel closed from its own button: its segment follows its shown flag
    AppController& controller = harness->controller();
    harness->delegate().showColorPanel(false);
    ::closePanel(kShellPanelColor);
    EXPECT_FALSE(controller.panelSegment(1)->isChecked());
    EXPECT_TRUE(controller.panelSegment(0)->isChecked());
    harness->delegate().showColorPanel(true);
    ::closePanel(kShellPanelColor);
    EXPECT_TRUE(controller.panelSegment(1)->isChecked());

    // the end of a replay enables the menus again
    controller.makeToolbarAndMenuEnable(false);
    EXPECT_FALSE(controller.fileMenu()->actions().first()->isEnabled());
    ::exitFromPlayState();
    EXPECT_TRUE(controller.fileMenu()->actions().first()->isEnabled());

    // the engine side's questions: the apply-transform sheet (Escape is "Don't Apply") and a
    // drawing that can no longer be written, which offers Save As
    ::alertApplyTransform();
    QMessageBox* sheet = harness->waitForSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->informativeText(), "Do you want to apply the transform to the current layer?");
    EXPECT_EQ(sheet->escapeButton()->text(), "Don't Apply");
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(harness->waitUntil([] { return harness->sheet() == nullptr; }));
    ::documentCannotBeSaved("the disk is full");
    sheet = harness->waitForSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->informativeText().contains("the disk is full"));
    ASSERT_TRUE(PelorinHarness::answer(sheet, "Save As..."));
    QFileDialog* panel = harness->waitForPanel("SavePanel");
    EXPECT_NE(panel, nullptr);
    if (panel != nullptr) panel->reject();
}
