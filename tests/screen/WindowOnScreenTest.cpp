// The application's window on a real screen under a window manager that frames it with a title
// bar and a dock that takes the left edge: the whole frame lies in the screen's work area, and
// every control of every bar and panel that the workspace places inside the window is wholly on
// screen, clear of the dock. The program starts its own X server with the window manager for the
// screen size it is given (--screen=WIDTHxHEIGHT), so each size runs as its own test, beside the
// window tests on the shared display. PELORIN_SCREEN_SHOTS names a folder for pictures of the
// screen; a failing run leaves its picture in the build's screen-shots folder.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AddBrushPanel.h"
#include "AppController.h"
#include "BackgroundPanel.h"
#include "BrushesBar.h"
#include "CCControl.h"
#include "CCDirector.h"
#include "CIColorItem.h"
#include "CIEAGLView.h"
#include "ColorPanel.h"
#include "EraserBar.h"
#include "GLContextScope.h"
#include "ImageFiltersBar.h"
#include "ImageFiltersNamePanel.h"
#include "LayerPanel.h"
#include "LayerPosBar.h"
#include "MainView.h"
#include "MainWindow.h"
#include "PelorinHarness.h"
#include "PlayBar.h"
#include "PointBezierPathPanel.h"
#include "ScreenSession.h"
#include "TextAdvancedFeaturesPanel.h"
#include "TextBar.h"
#include "ToolPanel.h"
#include "TransformBar.h"
#include "ZoomBar.h"
#include "support/CCNotificationCenter.h"

using pel2d::CCNode;
using pel2d::CCPoint;
using pel2d::CCRect;
using pelorin_screen::Area;
using pelorin_screen::ScreenSession;
using pelorin_test::HarnessOptions;
using pelorin_test::PelorinHarness;

namespace {

// Waits for the window manager and for the frame set after it, on a machine that may be slow.
constexpr int kSettleMs = 30000;

ScreenSession* g_session = nullptr;
int g_width = 0;
int g_height = 0;

QRect toQRect(const Area& a) { return QRect(a.x, a.y, a.width, a.height); }

std::string describe(const QRect& r) {
    return std::to_string(r.width()) + " x " + std::to_string(r.height()) + " at (" + std::to_string(r.x()) + ", " +
           std::to_string(r.y()) + ")";
}

struct PlacedControl {
    std::string owner;
    CCRect rect;  // in the view, the engine's way: origin at the bottom left
};

bool isControl(CCNode* node) {
    return dynamic_cast<pel2d::extension::CCControl*>(node) != nullptr || dynamic_cast<CIColorItem*>(node) != nullptr;
}

// The controls anywhere below the node with their rectangles in the view.
void collectControls(CCNode* node, const std::string& owner, std::vector<PlacedControl>* found) {
    if (node == nullptr) {
        return;
    }
    if (isControl(node)) {
        const pel2d::CCSize size = node->getContentSize();
        found->push_back(
            {owner, CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height), node->nodeToWorldTransform())});
    }
    pel2d::CCArray* children = node->getChildren();
    for (unsigned i = 0; children != nullptr && i < children->count(); ++i) {
        collectControls(static_cast<CCNode*>(children->objectAtIndex(i)), owner, found);
    }
}

class WindowOnScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        harness_ = new PelorinHarness();
        HarnessOptions options;
        options.realScreen = true;
        ASSERT_EQ(harness_->start(options), AppController::StartStatus::Running);
    }
    static void TearDownTestSuite() {
        delete harness_;
        harness_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(harness_, nullptr);
        ASSERT_TRUE(harness_->running());
    }

    void TearDown() override {
        const char* folder = std::getenv("PELORIN_SCREEN_SHOTS");
        if (HasFailure() || folder != nullptr) {
            const std::string dir = folder != nullptr ? folder : PELORIN_SCREEN_SHOTS_DIR;
            std::filesystem::create_directories(dir);
            const std::string name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                     "-" + std::to_string(g_width) + "x" + std::to_string(g_height) + ".png";
            screen()->grabWindow(0).save(QString::fromStdString(dir + "/" + name));
        }
    }

    static QScreen* screen() { return QGuiApplication::primaryScreen(); }
    static PelorinHarness& harness() { return *harness_; }
    static unsigned long windowId() { return static_cast<unsigned long>(harness().window().winId()); }
    static QRect frame() { return toQRect(g_session->frameArea(windowId())); }
    static QRect workArea() { return toQRect(g_session->workArea()); }

    // The window manager framed the window and the frame was fitted to the work area; the view
    // and the engine agree on the view's size.
    static bool settled() {
        const QRect client = toQRect(g_session->windowArea(windowId()));
        const pel2d::CCSize visible = pel2d::CCDirector::sharedDirector()->getVisibleSize();
        return frame() != client && workArea().contains(frame()) &&
               static_cast<int>(visible.width) == harness().view().width() &&
               static_cast<int>(visible.height) == harness().view().height();
    }

    static PelorinHarness* harness_;
};

PelorinHarness* WindowOnScreen::harness_ = nullptr;

TEST_F(WindowOnScreen, TheWholeFrameFillsTheScreensWorkArea) {
    // the window system's work area is the screen less the dock, and the application sees it so
    const QRect expectedWork(ScreenSession::kDockWidth, 0, g_width - ScreenSession::kDockWidth, g_height);
    ASSERT_EQ(workArea(), expectedWork);
    EXPECT_TRUE(harness().waitUntil([] { return screen()->availableGeometry() == workArea(); }, kSettleMs))
        << "the application sees " << describe(screen()->availableGeometry());

    harness().waitUntil(settled, kSettleMs);
    const QRect client = toQRect(g_session->windowArea(windowId()));
    EXPECT_NE(frame(), client) << "the window manager put no frame around the window";
    EXPECT_GT(client.y(), frame().y()) << "no title bar above the window";
    EXPECT_TRUE(workArea().contains(frame()))
        << "frame " << describe(frame()) << " reaches out of the work area " << describe(workArea());
    // the frame is the work area, as wide and high as the limits let it be
    EXPECT_EQ(frame(), AppController::placedWindowFrameFor(workArea()))
        << "frame " << describe(frame()) << " in the work area " << describe(workArea());
    // it stays there
    harness().pumpFrames(10);
    EXPECT_TRUE(workArea().contains(frame())) << describe(frame());
}

TEST_F(WindowOnScreen, EveryControlTheWorkspacePlacesInTheWindowIsWhollyOnScreen) {
    harness().waitUntil(settled, kSettleMs);  // the controls are looked at wherever it ended
    MainView* main = harness().mainView();
    const pel2d::CCSize visible = pel2d::CCDirector::sharedDirector()->getVisibleSize();
    {
        GLContextScope context;
        pel2d::CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationActiveAddBrushPanel");
    }
    ASSERT_NE(main->getAddBrushPanel(), nullptr);
    ASSERT_TRUE(harness().waitUntil(
        [&] { return main->getAddBrushPanel()->getPosition().equals(CCPoint(400, visible.height - 530)); }));
    harness().pumpFrames(2);

    std::vector<PlacedControl> controls;
    collectControls(main->getBrushesBar(), "brushes bar", &controls);
    collectControls(main->getZoomBar(), "zoom bar", &controls);
    collectControls(main->getTextBar(), "text bar", &controls);
    collectControls(main->getEraserBar(), "eraser bar", &controls);
    collectControls(main->getPlayBar(), "replay bar", &controls);
    collectControls(main->getImageFiltersBar(), "image-filter bar", &controls);
    collectControls(main->getTransformBar(), "transform bar", &controls);
    collectControls(main->getLayerPosBar(), "layer-position bar", &controls);
    collectControls(main->getToolPanel(), "tool palette", &controls);
    collectControls(main->getColorPanel(), "colour panel", &controls);
    collectControls(main->getLayerPanel(), "layer panel", &controls);
    collectControls(main->getBackgroundPanel(), "background panel", &controls);
    collectControls(main->getAddBrushPanel(), "favourite-brush panel", &controls);
    collectControls(main->getPointBezierPathPanel(), "Bezier-path panel", &controls);
    collectControls(main->getTextAdvancedFeaturesPanel(), "advanced text panel", &controls);
    collectControls(main->getImageFiltersNamePanel(), "filter-name panel", &controls);

    // the view's origin on the screen, as the X server has the window
    const QRect client = toQRect(g_session->windowArea(windowId()));
    const QPoint viewTopLeft = client.topLeft() + harness().view().mapTo(&harness().window(), QPoint(0, 0));
    const QRect work = workArea();
    const CCRect inView(-0.5f, -0.5f, visible.width + 1, visible.height + 1);
    int checked = 0;
    int layerPanelControls = 0;
    for (const PlacedControl& control : controls) {
        const CCRect& r = control.rect;
        const bool placedInside =
            inView.containsPoint(r.origin) && inView.containsPoint(CCPoint(r.getMaxX(), r.getMaxY()));
        if (!placedInside) {
            continue;  // the workspace puts it beyond the window's edge (a bar is 2048 wide)
        }
        ++checked;
        layerPanelControls += control.owner == "layer panel" ? 1 : 0;
        const QRect onScreen(viewTopLeft.x() + static_cast<int>(std::floor(r.getMinX())),
                             viewTopLeft.y() + static_cast<int>(std::floor(visible.height - r.getMaxY())),
                             static_cast<int>(std::ceil(r.size.width)), static_cast<int>(std::ceil(r.size.height)));
        EXPECT_TRUE(work.contains(onScreen))
            << "a control of the " << control.owner << " at " << describe(onScreen) << " (view " << r.origin.x << ", "
            << r.origin.y << ") is not wholly in the work area " << describe(work);
    }
    EXPECT_GE(checked, 40) << "too few controls inside the window to say anything";
    // the layer panel's close button and its clear, add and delete buttons along its bottom
    EXPECT_GE(layerPanelControls, 4);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--screen=", 0) == 0 &&
            std::sscanf(argument.c_str() + 9, "%dx%d", &g_width, &g_height) != 2) {
            g_width = g_height = 0;
        }
    }
    if (g_width <= 0 || g_height <= 0) {
        std::fprintf(stderr, "usage: %s --screen=WIDTHxHEIGHT [gtest options]\n", argv[0]);
        return 2;
    }
    // The session outlives everything that talks to its X server (Qt's connection ends only when
    // the process does); its programs end with the process.
    g_session = new ScreenSession();
    const std::string log = std::string(PELORIN_SCREEN_SHOTS_DIR) + "/session-" + std::to_string(g_width) + "x" +
                            std::to_string(g_height) + ".log";
    std::filesystem::create_directories(PELORIN_SCREEN_SHOTS_DIR);
    if (!g_session->start(g_width, g_height, log, kSettleMs)) {
        std::fprintf(stderr, "no screen to test on: %s\n", g_session->error().c_str());
        return 1;
    }
    setenv("DISPLAY", g_session->display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return RUN_ALL_TESTS();
}
