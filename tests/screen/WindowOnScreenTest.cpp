// The application's window on a real screen under a window manager that frames it with a title
// bar, beside a dock that takes one edge of the screen: the frame lies in the screen's work area
// (from its top-left corner when the work area is smaller than the window's smallest frame), and
// every control of every tool's bar and of every panel is wholly on screen, clear of the dock,
// with no label over another control. The program starts its own X server with the window
// manager for the screen size and dock it is given (--screen=WIDTHxHEIGHT, --dock=EDGE:THICKNESS
// with the edge left, top or bottom; a dock 48 wide on the left when none is given), so each
// screen runs as its own test, beside the window tests on the shared display.
// PELORIN_SCREEN_SHOTS names a folder for pictures of the screen; a failing run leaves its
// picture in the build's screen-shots folder.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AddBrushPanel.h"
#include "AppController.h"
#include "AppDelegate.h"
#include "BackgroundPanel.h"
#include "BrushesBar.h"
#include "CCControl.h"
#include "CCControlButton.h"
#include "CCControlSlider.h"
#include "CCDirector.h"
#include "CIColorItem.h"
#include "CIEAGLView.h"
#include "ColorPanel.h"
#include "EraserBar.h"
#include "../app/FrameChecks.h"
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
#include "cocoa/CCDictionary.h"
#include "cocoa/CCInteger.h"
#include "kestrum/kestrum.h"
#include "label_nodes/CCLabelTTF.h"
#include "support/CCNotificationCenter.h"

using pel2d::CCNode;
using pel2d::CCPoint;
using pel2d::CCRect;
using pel2d::extension::CCControlButton;
using pel2d::extension::CCControlSlider;
using pelorin_screen::Area;
using pelorin_screen::Dock;
using pelorin_screen::ScreenSession;
using pelorin_test::gl;
using pelorin_test::HarnessOptions;
using pelorin_test::PelorinHarness;

namespace {

// Rectangles that share less than this (in points) across both directions do not overlap; the
// view's edges are as lenient.
constexpr float kTolerance = 0.5f;

ScreenSession* g_session = nullptr;
int g_width = 0;
int g_height = 0;
Dock g_dock;
std::string g_screenName;  // the size and the dock, for the pictures' and the log's names

QRect toQRect(const Area& a) { return QRect(a.x, a.y, a.width, a.height); }

std::string describe(const QRect& r) {
    return std::to_string(r.width()) + " x " + std::to_string(r.height()) + " at (" + std::to_string(r.x()) + ", " +
           std::to_string(r.y()) + ")";
}

std::string describe(const CCRect& r) {
    char text[96];
    std::snprintf(text, sizeof(text), "%.1f x %.1f at (%.1f, %.1f)", r.size.width, r.size.height, r.origin.x,
                  r.origin.y);
    return text;
}

// What the painter reaches with the pointer (a control) or reads (a label) on a bar or panel,
// with its rectangle in the view, the engine's way: origin at the bottom left.
struct Item {
    std::string owner;
    CCNode* node = nullptr;
    CCRect rect;
    bool label = false;

    std::string name() const {
        if (label) {
            return owner + "'s label \"" + static_cast<pel2d::CCLabelTTF*>(node)->getString() + "\"";
        }
        return owner + "'s control tagged " + std::to_string(node->getTag());
    }
};

bool isControl(CCNode* node) {
    return dynamic_cast<pel2d::extension::CCControl*>(node) != nullptr || dynamic_cast<CIColorItem*>(node) != nullptr;
}

CCRect rectInView(CCNode* node) {
    const pel2d::CCSize size = node->getContentSize();
    return CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height), node->nodeToWorldTransform());
}

// The controls and labels that show anywhere below the node (a control's own title is part of
// it).
void collect(CCNode* node, const std::string& owner, std::vector<Item>* found) {
    if (node == nullptr || !node->isVisible()) {
        return;
    }
    const bool control = isControl(node);
    auto* label = dynamic_cast<pel2d::CCLabelTTF*>(node);
    if (control || (label != nullptr && std::strlen(label->getString()) > 0)) {
        found->push_back({owner, node, rectInView(node), !control});
    }
    if (control) {
        return;
    }
    pel2d::CCArray* children = node->getChildren();
    for (unsigned i = 0; children != nullptr && i < children->count(); ++i) {
        collect(static_cast<CCNode*>(children->objectAtIndex(i)), owner, found);
    }
}

bool overlap(const CCRect& a, const CCRect& b) {
    return std::min(a.getMaxX(), b.getMaxX()) - std::max(a.getMinX(), b.getMinX()) > kTolerance &&
           std::min(a.getMaxY(), b.getMaxY()) - std::max(a.getMinY(), b.getMinY()) > kTolerance;
}

CCPoint centre(CCNode* node) {
    const CCRect r = rectInView(node);
    return CCPoint(r.getMidX(), r.getMidY());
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
            shoot(::testing::UnitTest::GetInstance()->current_test_info()->name());
        }
    }

    // A picture of the screen when PELORIN_SCREEN_SHOTS asks for them, to look at the layout.
    static void look(const std::string& what) {
        if (std::getenv("PELORIN_SCREEN_SHOTS") != nullptr) {
            harness().pumpFrames(2);
            shoot(what);
        }
    }

    // A picture of the screen, named for what it shows and the screen.
    static void shoot(const std::string& what) {
        const char* folder = std::getenv("PELORIN_SCREEN_SHOTS");
        const std::string dir = folder != nullptr ? folder : PELORIN_SCREEN_SHOTS_DIR;
        std::filesystem::create_directories(dir);
        const std::string name = what + "-" + screenName() + ".png";
        screen()->grabWindow(0).save(QString::fromStdString(dir + "/" + name));
    }

    static std::string screenName() { return g_screenName; }

    static QScreen* screen() { return QGuiApplication::primaryScreen(); }
    static PelorinHarness& harness() { return *harness_; }
    static MainView* main() { return harness().mainView(); }
    static unsigned long windowId() { return static_cast<unsigned long>(harness().window().winId()); }
    static QRect frame() { return toQRect(g_session->frameArea(windowId())); }
    static QRect client() { return toQRect(g_session->windowArea(windowId())); }
    static QRect workArea() { return toQRect(g_session->workArea()); }
    static pel2d::CCSize visible() { return pel2d::CCDirector::sharedDirector()->getVisibleSize(); }
    // Whether the window's smallest frame fits the work area.
    static bool workAreaHoldsTheSmallestFrame() {
        return workArea().width() >= AppController::kMinWidth && workArea().height() >= AppController::kMinHeight;
    }

    // The window manager framed the window and the frame was placed in the work area; the view
    // and the engine agree on the view's size.
    static bool settled() {
        return frame() != client() && frame() == AppController::placedWindowFrameFor(workArea()) &&
               static_cast<int>(visible().width) == harness().view().width() &&
               static_cast<int>(visible().height) == harness().view().height();
    }

    // The item's rectangle on the screen, as the X server has the window.
    static QRect onScreen(const CCRect& r) {
        const QPoint viewTopLeft = client().topLeft() + harness().view().mapTo(&harness().window(), QPoint(0, 0));
        return QRect(viewTopLeft.x() + static_cast<int>(std::floor(r.getMinX())),
                     viewTopLeft.y() + static_cast<int>(std::floor(visible().height - r.getMaxY())),
                     static_cast<int>(std::ceil(r.size.width)), static_cast<int>(std::ceil(r.size.height)));
    }

    // Every item lies wholly in the view, and so on the screen, inside its work area.
    static void expectWhollyOnScreen(const std::vector<Item>& items) {
        const CCRect inView(-kTolerance, -kTolerance, visible().width + 2 * kTolerance,
                            visible().height + 2 * kTolerance);
        const QRect work = workArea();
        for (const Item& item : items) {
            const CCRect& r = item.rect;
            EXPECT_TRUE(inView.containsPoint(r.origin) && inView.containsPoint(CCPoint(r.getMaxX(), r.getMaxY())))
                << item.name() << ", " << describe(r) << ", reaches beyond the window's edge (the view is "
                << visible().width << " x " << visible().height << ")";
            EXPECT_TRUE(work.contains(onScreen(r)))
                << item.name() << " at " << describe(onScreen(r)) << " on the screen is not wholly in the work area "
                << describe(work);
        }
    }

    // A control that other controls of its bar or panel lie on is the strip they stand on (the
    // background panel's bottom strip), not one a label could hide.
    static bool isBackdrop(const Item& item, const std::vector<Item>& items) {
        return !item.label && std::any_of(items.begin(), items.end(), [&](const Item& other) {
            return &other != &item && !other.label && other.owner == item.owner &&
                   item.rect.containsPoint(other.rect.origin) &&
                   item.rect.containsPoint(CCPoint(other.rect.getMaxX(), other.rect.getMaxY()));
        });
    }

    // No label lies over another control or label of its bar or panel.
    static void expectLabelsClear(const std::vector<Item>& items) {
        for (const Item& label : items) {
            if (!label.label) {
                continue;
            }
            for (const Item& other : items) {
                if (&other != &label && other.owner == label.owner && !isBackdrop(other, items)) {
                    EXPECT_FALSE(overlap(label.rect, other.rect))
                        << label.name() << " at " << describe(label.rect) << " overlaps " << other.name() << " at "
                        << describe(other.rect);
                }
            }
        }
    }

    static void expectWhollyOnScreenAndClear(CCNode* node, const std::string& owner) {
        std::vector<Item> items;
        collect(node, owner, &items);
        EXPECT_FALSE(items.empty()) << "the " << owner << " shows nothing";
        expectWhollyOnScreen(items);
        expectLabelsClear(items);
    }

    // A click on the node's middle, through the window.
    static void click(CCNode* node) {
        harness().press(centre(node));
        harness().release(centre(node));
        harness().pumpFrames(1);
    }

    // A press of the palette's button: the tool's bar is the one that shows.
    static void chooseTool(CCControlButton* button, CCNode* bar) {
        click(button);
        ASSERT_TRUE(harness().waitUntil([&] { return bar->getParent() == main(); })) << "the tool's bar does not show";
    }

    static PelorinHarness* harness_;
};

PelorinHarness* WindowOnScreen::harness_ = nullptr;

TEST_F(WindowOnScreen, TheFrameIsPlacedInTheScreensWorkAreaWithItsTitleBarOnScreen) {
    // the window system's work area is the screen less the dock, and the application sees it so
    ASSERT_EQ(workArea(), toQRect(g_session->screenLessDock()));
    EXPECT_TRUE(harness().waitUntil([] { return screen()->availableGeometry() == workArea(); }))
        << "the application sees " << describe(screen()->availableGeometry());

    harness().waitUntil(settled);
    EXPECT_NE(frame(), client()) << "the window manager put no frame around the window";
    EXPECT_GT(client().y(), frame().y()) << "no title bar above the window";
    // the frame is the work area, as wide and high as the limits let it be; from the work area's
    // top-left corner where the work area is smaller than the smallest frame
    EXPECT_EQ(frame(), AppController::placedWindowFrameFor(workArea()))
        << "frame " << describe(frame()) << " in the work area " << describe(workArea());
    const QRect titleBar(frame().x(), frame().y(), frame().width(), client().y() - frame().y());
    EXPECT_TRUE(workArea().contains(titleBar))
        << "the title bar " << describe(titleBar) << " is not wholly in the work area " << describe(workArea());
    if (workAreaHoldsTheSmallestFrame()) {
        EXPECT_TRUE(workArea().contains(frame()))
            << "frame " << describe(frame()) << " reaches out of the work area " << describe(workArea());
    }
    // it stays there
    harness().pumpFrames(10);
    EXPECT_EQ(frame(), AppController::placedWindowFrameFor(workArea())) << describe(frame());
}

TEST_F(WindowOnScreen, EveryToolsBarHasEveryControlWhollyOnScreenAndNoLabelOverAnother) {
    harness().waitUntil(settled);  // the bars are looked at wherever it ended
    ToolPanel* palette = main()->getToolPanel();

    // brushes: every favourite, and the sliders at the ends of their ranges and between
    BrushesBar* brushes = main()->getBrushesBar();
    chooseTool(palette->getBrushButton(), brushes);
    for (CCControlButton* favourite : brushes->getButtons()) {
        click(favourite);
        SCOPED_TRACE("the favourite " + brushes->getNames()[static_cast<size_t>(favourite->getTag())]);
        EXPECT_EQ(brushes->getSelectedIndex(), favourite->getTag()) << "the click did not reach the favourite";
        expectWhollyOnScreenAndClear(brushes, "brushes bar");
    }
    // values whose texts are the longest a slider's label shows
    auto acrossTheRange = [](CCControlSlider* slider, const std::function<void()>& check) {
        const float low = slider->getMinimumValue();
        const float high = slider->getMaximumValue();
        for (float value : {low, high, low + (high - low) / 7, -0.000123457f, 0.000123457f, -1.23457f}) {
            if (value < low || value > high) {
                continue;
            }
            gl([&] { slider->setValue(value); });
            SCOPED_TRACE("the slider tagged " + std::to_string(slider->getTag()) + " at " + std::to_string(value));
            check();
        }
    };
    for (const BrushSliders::SliderLayout& setting : BrushSliders::kSliderLayouts) {
        acrossTheRange(brushes->getSlider(setting.tag), [&] { expectWhollyOnScreenAndClear(brushes, "brushes bar"); });
    }
    look("brushes-bar");

    EraserBar* erasers = main()->getEraserBar();
    chooseTool(palette->getEraserButton(), erasers);
    for (CCControlButton* eraser : erasers->getButtons()) {
        click(eraser);
        SCOPED_TRACE("the eraser " + erasers->getNames()[static_cast<size_t>(eraser->getTag())]);
        EXPECT_EQ(erasers->getSelectedIndex(), eraser->getTag()) << "the click did not reach the eraser";
        expectWhollyOnScreenAndClear(erasers, "eraser bar");
    }
    for (const BrushSliders::SliderLayout& setting : BrushSliders::kSliderLayouts) {
        acrossTheRange(erasers->getSlider(setting.tag), [&] { expectWhollyOnScreenAndClear(erasers, "eraser bar"); });
    }
    look("eraser-bar");

    // text: the spacing's label at its longest, and either relief button
    TextBar* text = main()->getTextBar();
    chooseTool(palette->getTextButton(), text);
    acrossTheRange(static_cast<CCControlSlider*>(text->getChildByTag(TextBar::kTagSpacingSlider)),
                   [&] { expectWhollyOnScreenAndClear(text, "text bar"); });
    for (int style : {TextBar::kTagPlainStyle, TextBar::kTagReliefStyle}) {
        gl([&] {
            text->getChildByTag(TextBar::kTagPlainStyle)->setVisible(style == TextBar::kTagPlainStyle);
            text->getChildByTag(TextBar::kTagReliefStyle)->setVisible(style == TextBar::kTagReliefStyle);
        });
        expectWhollyOnScreenAndClear(text, "text bar");
    }
    look("text-bar");
    gl([&] {
        text->getChildByTag(TextBar::kTagPlainStyle)->setVisible(true);
        text->getChildByTag(TextBar::kTagReliefStyle)->setVisible(false);
    });

    ZoomBar* zoom = main()->getZoomBar();
    chooseTool(palette->getCanvasZoomButton(), zoom);
    acrossTheRange(zoom->getSlider(), [&] { expectWhollyOnScreenAndClear(zoom, "zoom bar"); });
    look("zoom-bar");
    gl([&] { zoom->setZoomRatio(1.0f); });

    // image filters: the parameters of every filter
    ImageFiltersBar* filters = main()->getImageFiltersBar();
    chooseTool(palette->getImageButton(), filters);
    for (int index = -1; index < ZPD_GetSupportedCount(); ++index) {
        char name[ZPD_FILTER_NAME_MAX] = "none";
        if (index >= 0) {
            ZPD_GetAlgorithmName(index, name);
        }
        SCOPED_TRACE(std::string("the filter ") + name);
        gl([&] {
            pel2d::CCDictionary* broadcast = pel2d::CCDictionary::create();
            broadcast->setObject(pel2d::CCInteger::create(index), "index");
            filters->setImageFiltersBar(broadcast);
        });
        expectWhollyOnScreenAndClear(filters, "image-filter bar");
        look(std::string("image-filter-bar-") + name);
    }

    TransformBar* transform = main()->getTransformBar();
    chooseTool(palette->getTransformButton(), transform);
    expectWhollyOnScreenAndClear(transform, "transform bar");
    look("transform-bar");

    LayerPosBar* move = main()->getLayerPosBar();
    chooseTool(palette->getMoveButton(), move);
    expectWhollyOnScreenAndClear(move, "layer-position bar");
    look("layer-position-bar");

    gl([&] { harness().delegate().play(); });
    ASSERT_TRUE(harness().waitUntil([&] { return main()->getPlayBar()->getParent() == main(); }));
    expectWhollyOnScreenAndClear(main()->getPlayBar(), "replay bar");
    look("replay-bar");
    gl([&] {
        pel2d::CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationPlayExit");
        pel2d::CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationToolBrush");
    });
    EXPECT_TRUE(harness().waitUntil([&] { return main()->getPlayView() == nullptr; }));
}

TEST_F(WindowOnScreen, EveryPanelHasEveryControlWhollyOnScreenAndNoLabelOverAnother) {
    harness().waitUntil(settled);
    if (!workAreaHoldsTheSmallestFrame()) {
        GTEST_SKIP() << "the work area " << describe(workArea())
                     << " is smaller than the window's smallest frame: the window reaches beyond it";
    }
    // every panel open; the favourite-brush panel slides in under the bars
    const float H = visible().height;
    gl([&] {
        MainView* m = main();
        m->openBgImagPanel(nullptr);
        m->openAddBrushPanel(nullptr);
        m->openPointBezierPathPanel(nullptr);
        m->openAdvancedFeaturesPanel(nullptr);
        m->openImageFiltersNamePanel(nullptr);
    });
    ASSERT_NE(main()->getAddBrushPanel(), nullptr);
    ASSERT_TRUE(harness().waitUntil(
        [&] { return main()->getAddBrushPanel()->getPosition().equals(CCPoint(400, H - 50 - 480)); }));
    harness().pumpFrames(2);

    const struct {
        CCNode* panel;
        const char* name;
    } panels[] = {
        {main()->getToolPanel(), "tool palette"},
        {main()->getColorPanel(), "colour panel"},
        {main()->getLayerPanel(), "layer panel"},
        {main()->getBackgroundPanel(), "background panel"},
        {main()->getAddBrushPanel(), "favourite-brush panel"},
        {main()->getPointBezierPathPanel(), "Bezier-path panel"},
        {main()->getTextAdvancedFeaturesPanel(), "advanced text panel"},
        {main()->getImageFiltersNamePanel(), "filter-name panel"},
    };
    for (const auto& p : panels) {
        SCOPED_TRACE(p.name);
        ASSERT_EQ(p.panel->getParent(), main()) << "the panel does not show";
        expectWhollyOnScreenAndClear(p.panel, p.name);
        // and it leaves the bars their strip
        EXPECT_LE(rectInView(p.panel).getMaxY(), H - MainView::kBarHeight + kTolerance)
            << describe(rectInView(p.panel)) << " reaches into the bars' strip";
    }
    std::vector<Item> layerPanel;
    collect(main()->getLayerPanel(), "layer panel", &layerPanel);
    // the layer panel's close button and its clear, add and delete buttons along its bottom
    EXPECT_GE(std::count_if(layerPanel.begin(), layerPanel.end(), [](const Item& i) { return !i.label; }), 4);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    bool understood = true;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--screen=", 0) == 0 &&
            std::sscanf(argument.c_str() + 9, "%dx%d", &g_width, &g_height) != 2) {
            g_width = g_height = 0;
        }
        if (argument.rfind("--dock=", 0) == 0) {
            const std::string dock = argument.substr(7);
            const size_t colon = dock.find(':');
            const std::string edge = dock.substr(0, colon);
            g_dock.edge = edge == "top" ? Dock::Edge::Top : edge == "bottom" ? Dock::Edge::Bottom : Dock::Edge::Left;
            g_dock.thickness = colon != std::string::npos ? std::atoi(dock.c_str() + colon + 1) : 0;
            understood = understood && (edge == "left" || edge == "top" || edge == "bottom") && g_dock.thickness > 0;
        }
    }
    if (g_width <= 0 || g_height <= 0 || !understood) {
        std::fprintf(stderr, "usage: %s --screen=WIDTHxHEIGHT [--dock=left|top|bottom:THICKNESS] [gtest options]\n",
                     argv[0]);
        return 2;
    }
    // The session outlives everything that talks to its X server (Qt's connection ends only when
    // the process does); its programs end with the process.
    g_session = new ScreenSession();
    const char* edges[] = {"left", "top", "bottom"};
    g_screenName = std::to_string(g_width) + "x" + std::to_string(g_height) + "-" +
                   edges[static_cast<int>(g_dock.edge)] + std::to_string(g_dock.thickness);
    const std::string log = std::string(PELORIN_SCREEN_SHOTS_DIR) + "/session-" + g_screenName + ".log";
    std::filesystem::create_directories(PELORIN_SCREEN_SHOTS_DIR);
    if (!g_session->start(g_width, g_height, g_dock, log, pelorin_test::kWaitLimitMs)) {
        std::fprintf(stderr, "no screen to test on: %s\n", g_session->error().c_str());
        return 1;
    }
    setenv("DISPLAY", g_session->display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return RUN_ALL_TESTS();
}
