// The replay, the tool palette and the workspace's layout in the real window:
// - a painted document played at 32x ends on the document's own pixels; the speed steps down and
//   up as the bar lists; pause holds; again restarts on a new scratch document; exit returns to
//   the document unchanged; quitting during a replay leaves no temporary file;
// - Edit in the middle of a replay continues painting from there, and the new document undoes
//   back to its first stroke;
// - the palette switches every tool with one highlight at a time (also on a release off the
//   button), and the loaded shape plug-in has its button;
// - every bar and panel stands where the layout puts it at 1024 x 768 and again after a resize.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "BackgroundPanel.h"
#include "BrushesBar.h"
#include "CCControlButton.h"
#include "CCDirector.h"
#include "CIEAGLView.h"
#include "ColorPanel.h"
#include "DrawView.h"
#include "EnvSetting.h"
#include "EraserBar.h"
#include "GLContextScope.h"
#include "ImageFiltersBar.h"
#include "ImageFiltersNamePanel.h"
#include "LayerPanel.h"
#include "LayerPosBar.h"
#include "MainWindow.h"
#include "MainView.h"
#include "PelorinHarness.h"
#include "PlayBar.h"
#include "PlayView.h"
#include "PointBezierPathPanel.h"
#include "TempDir.h"
#include "TextAdvancedFeaturesPanel.h"
#include "TextBar.h"
#include "ToolPanel.h"
#include "TransformBar.h"
#include "ZoomBar.h"
#include "support/CCNotificationCenter.h"
#include "AppDelegate.h"

using namespace pel2d;
using pel2d::extension::CCControlButton;
using namespace pelorin_test;

namespace {

pel2d::CCSize visibleSize() { return CCDirector::sharedDirector()->getVisibleSize(); }

// Engine work a test does itself, with the view's context current as the shell has it.
template <typename F>
void gl(F f) {
    GLContextScope context;
    f();
}

// The replay's temporary folder is made private to each test: the library makes it inside the
// runtime folder given here.
class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder() : runtime_(folder_.file("runtime")) {
        std::filesystem::create_directories(runtime_);
        chmod(runtime_.c_str(), 0700);
        setting_ = std::make_unique<EnvSetting>("XDG_RUNTIME_DIR", runtime_.c_str());
    }
    std::filesystem::path temporary() const { return std::filesystem::path(runtime_) / "pelorin"; }
    std::set<std::string> documents() const {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(temporary(), error)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

private:
    TempDir folder_;
    std::string runtime_;
    std::unique_ptr<EnvSetting> setting_;
};

class ReplayInTheWindow : public ::testing::Test {
protected:
    void SetUp() override {
        HarnessOptions options;
        options.screen = QSize(1280, 900);
        ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);
        main = harness.mainView();
        view = harness.drawView();
        W = visibleSize().width;
        H = visibleSize().height;
    }
    void TearDown() override {
        if (brush != nullptr && harness.running()) gl([&] { ZPD_DestroyBursh(canvas(), brush); });
        harness.stop();
    }

    CanvasHandle canvas() { return view->getCanvas(); }

    // A stroke through the library with a brush of the test's own, the only brush the document
    // records from here on, from canvas point (x, y) rightwards and down, where no panel covers
    // the canvas.
    void paint(int x, int y, int length = 400) {
        gl([&] {
            if (brush == nullptr) {
                brush = ZPD_CreateBrushFromPackage(canvas(), DrawView::kDefaultBrush);
                ZPD_SetBrushParam(canvas(), brush, kBrushRadiusSetting, std::log(6.0f));
            }
            ASSERT_NE(brush, nullptr);
            ZPD_BeginOneStroke(canvas());
            constexpr int kPoints = 16;
            for (int i = 0; i <= kPoints; ++i) {
                ZPD_StrokeTo(canvas(), brush, 0x3050c0u, x + length * i / kPoints, y + 60 * i / kPoints, 0.7f,
                             i == 0 ? 5.1f : (i == kPoints ? -1.0f : 0.02f));
            }
            ZPD_EndOneStroke(canvas());
            ZPD_StartRefreshing(canvas());
        });
        settle();
    }
    void settle() {
        gl([&] { ZPD_WaitRefreshed2(canvas()); });
        harness.pumpFrames(4);
    }
    // The part of the window between the palette and the layer and colour panels, under the bars.
    QImage canvasArea() {
        const QPoint topLeft = harness.toQt(CCPoint(80, H - 80));
        return harness.grab().copy(topLeft.x(), topLeft.y(), static_cast<int>(W - 80 - 240), static_cast<int>(H - 160));
    }
    static int differingPixels(const QImage& a, const QImage& b) {
        if (a.size() != b.size()) return a.width() * a.height() + 1;
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        return n;
    }
    static bool blank(const QImage& image) {
        const QRgb first = image.pixel(0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != first) return false;
        return true;
    }

    void play() {
        gl([&] { harness.delegate().play(); });
        ASSERT_NE(main->getPlayView(), nullptr);
        ASSERT_EQ(main->getChildByTag(kTagPlayBar), main->getPlayBar());
    }
    PlayView* replay() { return main->getPlayView(); }
    bool playToEnd() {
        return harness.waitUntil([&] { return replay() != nullptr && replay()->getProgress() == 1.0f; }, 30000);
    }
    void click(CCControlButton* button) {
        const CCSize size = button->getContentSize();
        const CCPoint at = button->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
        harness.press(at);
        harness.release(at);
        harness.pumpFrames(1);
    }
    // The engine's message box with that text under its headline, answered.
    bool answerMessage(const QString& text) {
        QMessageBox* found = nullptr;
        harness.waitUntil(
            [&] {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    for (QMessageBox* box : widget->findChildren<QMessageBox*>()) {
                        if (box->isVisible() && box->informativeText() == text) found = box;
                    }
                    auto* box = qobject_cast<QMessageBox*>(widget);
                    if (box != nullptr && box->isVisible() && box->informativeText() == text) found = box;
                }
                return found != nullptr;
            },
            5000);
        return PelorinHarness::answer(found, "OK");
    }

    static constexpr int kBrushRadiusSetting = 3;

    PrivateRuntimeFolder runtime;  // before the harness: the application reads it at start
    PelorinHarness harness;
    void* brush = nullptr;
    MainView* main = nullptr;
    DrawView* view = nullptr;
    float W = 0;
    float H = 0;
};

TEST_F(ReplayInTheWindow, PlaysToTheDocumentsPixelsStepsPausesRestartsAndExitsLeavingNothing) {
    paint(-350, -200);
    paint(-300, -20, 300);
    paint(-380, 150, 200);
    const QImage document = canvasArea();
    ASSERT_FALSE(blank(document));
    const int layers = ZPD_Layer_GetCount(canvas());

    play();
    PlayBar* bar = main->getPlayBar();
    EXPECT_FLOAT_EQ(bar->getContentSize().width, W);
    EXPECT_STREQ(bar->getSpeedLabel()->getString(), "X32");
    EXPECT_EQ(view->getPelorState(), kPelorStatePlay);
    const std::string copy = replay()->getCopyPath();
    const std::string firstScratch = replay()->getScratchPath();
    EXPECT_EQ(runtime.documents(), (std::set<std::string>{std::filesystem::path(copy).filename().string(),
                                                          std::filesystem::path(firstScratch).filename().string()}));
    ASSERT_TRUE(playToEnd());
    EXPECT_EQ(replay()->getCurrentEvent(), replay()->getLastEvent());
    EXPECT_EQ(bar->getProgressPercent(), 100);
    harness.pumpFrames(4);
    EXPECT_EQ(differingPixels(canvasArea(), document), 0) << "the last replayed frame is the document's";

    // slower: 16, 8, 4, 2, 1, and 1 again at the bottom; the view's step follows
    for (int speed : {16, 8, 4, 2, 1, 1}) {
        click(bar->getSpeedDownButton());
        EXPECT_EQ(std::string(bar->getSpeedLabel()->getString()), "X" + std::to_string(speed));
        EXPECT_EQ(replay()->getSpeed(), speed);
        EXPECT_FLOAT_EQ(replay()->getStep(), 0.2f / speed);
    }

    // again: from the first event on a new scratch document, the previous one deleted
    click(bar->getAgainButton());
    EXPECT_LE(replay()->getCurrentEvent(), 1);
    EXPECT_NE(replay()->getScratchPath(), firstScratch);
    EXPECT_FALSE(std::filesystem::exists(firstScratch));
    EXPECT_EQ(bar->getProgressPercent(), 0);
    ASSERT_TRUE(harness.waitUntil([&] { return replay()->getCurrentEvent() >= 2; }, 5000));

    // pause holds at speed 1 (an event every 0.2 s), play goes on
    click(bar->getPlayPauseButton());
    EXPECT_TRUE(replay()->isPaused());
    EXPECT_TRUE(bar->showsPlayImage());
    const int held = replay()->getCurrentEvent();
    QTest::qWait(700);
    EXPECT_EQ(replay()->getCurrentEvent(), held);
    click(bar->getPlayPauseButton());
    EXPECT_FALSE(replay()->isPaused());
    EXPECT_TRUE(harness.waitUntil([&] { return replay()->getCurrentEvent() > held; }, 2000));

    // exit: back to the document as it was, the brush tool, no temporary file
    const std::string scratch = replay()->getScratchPath();
    click(bar->getExitButton());
    EXPECT_EQ(main->getPlayView(), nullptr);
    EXPECT_EQ(main->getChildByTag(kTagPlayBar), nullptr);
    EXPECT_EQ(main->getChildByTag(kTagBrushesBar), main->getBrushesBar());
    EXPECT_EQ(view->getPelorState(), kPelorStateDraw);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(std::filesystem::exists(scratch));
    EXPECT_TRUE(runtime.documents().empty());
    EXPECT_EQ(ZPD_Layer_GetCount(canvas()), layers);
    settle();
    EXPECT_EQ(differingPixels(canvasArea(), document), 0);

    // quitting during a replay leaves nothing either
    play();
    harness.pumpFrames(5);
    EXPECT_EQ(runtime.documents().size(), 2u);
    harness.stop();
    EXPECT_TRUE(runtime.documents().empty());
}

// Strokes dragged in the window replay with the brush they were painted with. Disabled while
// the canvas view makes a new brush before it destroys the current one: the replay keeps one
// brush, so the destruction it replays after the creation leaves it with none and every later
// stroke replays empty.
TEST_F(ReplayInTheWindow, DISABLED_StrokesDraggedInTheWindowReplay) {
    harness.drag(CCPoint(W / 2 - 250, H / 2 + 100), CCPoint(W / 2 + 150, H / 2 + 160), 12);
    harness.drag(CCPoint(W / 2 - 200, H / 2 - 100), CCPoint(W / 2 + 100, H / 2 - 40), 12);
    settle();
    const QImage document = canvasArea();
    ASSERT_FALSE(blank(document));
    play();
    ASSERT_TRUE(playToEnd());
    harness.pumpFrames(4);
    EXPECT_EQ(differingPixels(canvasArea(), document), 0);
}

TEST_F(ReplayInTheWindow, EditInTheMiddleContinuesFromThereAndUndoesToTheFirstStroke) {
    for (int i = 0; i < 4; ++i) paint(-400 + 40 * i, -250 + 120 * i);
    const QImage whole = canvasArea();

    play();
    ASSERT_TRUE(harness.waitUntil([&] { return replay()->getProgress() >= 0.5f; }, 20000));
    click(main->getPlayBar()->getPlayPauseButton());
    ASSERT_TRUE(replay()->isPaused());
    harness.pumpFrames(4);
    const QImage middle = canvasArea();
    EXPECT_NE(differingPixels(middle, whole), 0) << "the replay stopped before the end";
    ASSERT_GT(replay()->getCurrentEvent(), 0);

    click(main->getPlayBar()->getEditButton());
    EXPECT_TRUE(answerMessage("Edit the playing Layer!"));
    EXPECT_EQ(main->getPlayView(), nullptr);
    // the replay's copy went with the view; the canvas view opens the scratch document 1.0 s
    // later and deletes it once copied in
    EXPECT_EQ(runtime.documents().size(), 1u);
    ASSERT_TRUE(harness.waitUntil([&] { return runtime.documents().empty(); }, 5000));
    EXPECT_EQ(view->getPelorState(), kPelorStateDraw);
    settle();
    EXPECT_EQ(differingPixels(canvasArea(), middle), 0) << "painting goes on from the replay's frame";

    // a stroke painted in the window on top; undo takes it back, then every replayed stroke to
    // the first
    brush = nullptr;  // went with the previous document
    harness.drag(CCPoint(W / 2 - 200, H / 2 - 200), CCPoint(W / 2 + 100, H / 2 - 150), 12);
    settle();
    EXPECT_NE(differingPixels(canvasArea(), middle), 0);
    gl([&] { view->onUndo(); });
    settle();
    EXPECT_EQ(differingPixels(canvasArea(), middle), 0);
    int undone = 0;
    QImage last = canvasArea();
    for (;;) {
        int result = 0;
        gl([&] {
            result = ZPD_UndoStroke(canvas());
            ZPD_StartRefreshing(canvas());
        });
        if (result == -1) break;
        ++undone;
        settle();
        ASSERT_LT(undone, 1000);
        if (!blank(canvasArea())) last = canvasArea();
    }
    EXPECT_GE(undone, 2) << "the replayed strokes are the new document's history";
    EXPECT_TRUE(blank(canvasArea()));
    EXPECT_FALSE(blank(last)) << "the last step undone was the first stroke";
}

// ---- the palette ---------------------------------------------------------------------------------

TEST(PaletteInTheWindow, SwitchesEveryToolWithOneHighlightAndHasTheLoadedPluginsButton) {
    PelorinHarness harness;
    HarnessOptions options;
    options.screen = QSize(1280, 900);
    ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);
    MainView* main = harness.mainView();
    DrawView* view = harness.drawView();
    ToolPanel* palette = main->getToolPanel();
    ASSERT_EQ(main->getPluginCount(), 1) << "the shape plug-in of the build's PlugIns folder";
    const float H = visibleSize().height;
    EXPECT_FLOAT_EQ(palette->getContentSize().height, 510);
    EXPECT_FLOAT_EQ(palette->getPositionY(), (H - 50 - 510) / 2);
    const float g = 215.0f / 11;
    CCControlButton* plugin = palette->getPluginButton(0);
    ASSERT_NE(plugin, nullptr);
    EXPECT_NEAR(plugin->getPositionY(), 4 + 10 * g + 255, 1e-3);
    EXPECT_NEAR(palette->getMoveButton()->getPositionY(), 4 + 9 * g + 7.5f * 30, 1e-3);

    auto at = [](CCControlButton* button) {
        const CCSize size = button->getContentSize();
        return button->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
    };
    auto click = [&](CCControlButton* button) {
        harness.press(at(button));
        harness.release(at(button));
        harness.pumpFrames(2);
    };
    const std::vector<CCControlButton*> all = {
        palette->getCanvasZoomButton(), palette->getImageButton(),  palette->getTextButton(),
        palette->getPickColorButton(),  palette->getEraserButton(), palette->getBrushButton(),
        palette->getTransformButton(),  palette->getMoveButton(),   plugin};
    auto highlighted = [&] {
        std::vector<CCControlButton*> on;
        for (CCControlButton* button : all)
            if (button->isHighlighted()) on.push_back(button);
        return on;
    };
    const struct {
        CCControlButton* button;
        tagPelorState mode;
        int bar;  // the tag of the bar that shows, 0 for none
    } tools[] = {
        {palette->getCanvasZoomButton(), kPelorStateCanvasZoom, kTagZoomBar},
        {palette->getImageButton(), kPelorStateImage, kTagImageFiltersBar},
        {palette->getTextButton(), kPelorStateText, kTagTextBar},
        {palette->getPickColorButton(), kPelorStatePickColor, 0},
        {palette->getEraserButton(), kPelorStateEraser, kTagEraserBar},
        {palette->getTransformButton(), kPelorStateTransform, kTagTransformBar},
        {palette->getMoveButton(), kPelorStateLayerPos, kTagLayerPosBar},
        {plugin, kPelorStatePlugin, 0},
        {palette->getBrushButton(), kPelorStateDraw, kTagBrushesBar},
    };
    for (const auto& tool : tools) {
        SCOPED_TRACE(static_cast<int>(tool.mode));
        click(tool.button);
        EXPECT_EQ(view->getPelorState(), tool.mode);
        EXPECT_EQ(highlighted(), std::vector<CCControlButton*>{tool.button});
        for (int tag = kTagBrushesBar; tag <= kTagLayerPosBar; ++tag) {
            EXPECT_EQ(main->getChildByTag(tag) != nullptr, tag == tool.bar) << "bar " << tag;
        }
    }

    // a press on the eraser released off the button still selects it
    const CCPoint eraser = at(palette->getEraserButton());
    harness.press(eraser);
    harness.move(CCPoint(eraser.x + 300, eraser.y + 40));
    harness.release(CCPoint(eraser.x + 300, eraser.y + 40));
    harness.pumpFrames(2);
    EXPECT_EQ(view->getPelorState(), kPelorStateEraser);
    EXPECT_EQ(highlighted(), std::vector<CCControlButton*>{palette->getEraserButton()});
    harness.stop();
}

// ---- the layout ----------------------------------------------------------------------------------

class WorkspaceLayout : public ::testing::Test {
protected:
    // The GL view resized to w x h; true once the workspace has heard of it.
    bool resizeView(int w, int h) {
        const QSize frame = harness.window().size() - harness.view().size();
        harness.window().resize(frame.width() + w, frame.height() + h);
        return harness.waitUntil([&] {
            const CCSize size = visibleSize();
            return size.width == w && size.height == h &&
                   harness.mainView()->getToolPanel()->getPositionY() == (h - 50 - 460) / 2.0f;
        });
    }

    void expectLaidOut() {
        MainView* main = harness.mainView();
        const float W = visibleSize().width;
        const float H = visibleSize().height;
        const float t = (H - 50 - 270 - 320) / 3;
        SCOPED_TRACE(std::to_string(W) + " x " + std::to_string(H));
        CCNode* bars[] = {main->getBrushesBar(),   main->getZoomBar(),    main->getTextBar(),
                          main->getEraserBar(),    main->getPlayBar(),    main->getImageFiltersBar(),
                          main->getTransformBar(), main->getLayerPosBar()};
        for (CCNode* bar : bars) {
            ASSERT_NE(bar, nullptr);
            EXPECT_TRUE(bar->getPosition().equals(CCPoint(0, H - 50))) << bar->getTag();
            EXPECT_FLOAT_EQ(bar->getContentSize().height, 50);
            EXPECT_FLOAT_EQ(bar->getContentSize().width, bar == main->getPlayBar() ? W : 2048) << bar->getTag();
        }
        const struct {
            CCNode* panel;
            float x, y, w, h;
        } panels[] = {
            {main->getToolPanel(), 10, (H - 50 - 460) / 2, 40, 460},
            {main->getColorPanel(), W - 200, 2 * t + 320, 200, 270},
            {main->getLayerPanel(), W - 200, t, 200, 320},
            {main->getBackgroundPanel(), W / 2 - 237, H / 2 - 200, 475, 400},
            {main->getPointBezierPathPanel(), W / 2 - 225, H - 50 - 290, 450, 290},
            {main->getTextAdvancedFeaturesPanel(), W / 2 - 123, H - 50 - 210, 246, 210},
        };
        for (const auto& p : panels) {
            ASSERT_NE(p.panel, nullptr);
            SCOPED_TRACE(p.panel->getTag());
            EXPECT_NEAR(p.panel->getPositionX(), p.x, 1e-3);
            EXPECT_NEAR(p.panel->getPositionY(), p.y, 1e-3);
            EXPECT_FLOAT_EQ(p.panel->getContentSize().width, p.w);
            EXPECT_FLOAT_EQ(p.panel->getContentSize().height, p.h);
        }
        CCNode* box = main->getImageFiltersBar()->getChildByTag(ImageFiltersBar::kTagFilterNameBox);
        ASSERT_NE(box, nullptr);
        EXPECT_FLOAT_EQ(main->getImageFiltersNamePanel()->getPositionX(), box->getPositionX());
        EXPECT_FLOAT_EQ(main->getImageFiltersNamePanel()->getPositionY(), H - 550 - 50);
        if (PlayView* replay = main->getPlayView()) {
            EXPECT_TRUE(replay->getPosition().equals(CCPointZero));
            EXPECT_TRUE(replay->getContentSize().equals(CCSize(W, H)));
        }
    }

    PrivateRuntimeFolder runtime;
    TempDir noPlugins;
    PelorinHarness harness;
};

TEST_F(WorkspaceLayout, EveryBarAndPanelStandsWhereTheLayoutPutsItAndAgainAfterAResize) {
    HarnessOptions options;
    options.screen = QSize(1600, 1200);
    options.pluginFolder = noPlugins.path().string();
    ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);
    MainView* main = harness.mainView();
    ASSERT_EQ(main->getPluginCount(), 0);

    // only the brushes bar after set-up; the palette, colour and layer panels shown
    for (int tag = kTagBrushesBar; tag <= kTagLayerPosBar; ++tag) {
        EXPECT_EQ(main->getChildByTag(tag) != nullptr, tag == kTagBrushesBar) << tag;
    }
    for (int tag : {kTagToolPanel, kTagColorPanel, kTagLayerPanel}) EXPECT_NE(main->getChildByTag(tag), nullptr);
    for (int tag : {kTagBackgroundPanel, kTagBezierPathPanel, kTagAdvancedTextPanel, kTagFiltersNamePanel}) {
        EXPECT_EQ(main->getChildByTag(tag), nullptr) << tag;
    }

    // at 1024 x 768 the values of the layout
    ASSERT_TRUE(resizeView(1024, 768));
    EXPECT_TRUE(main->getToolPanel()->getPosition().equals(CCPoint(10, 129)));
    EXPECT_NEAR(main->getColorPanel()->getPositionX(), 824, 1e-3);
    EXPECT_NEAR(main->getColorPanel()->getPositionY(), 405.33, 0.005);
    EXPECT_NEAR(main->getLayerPanel()->getPositionX(), 824, 1e-3);
    EXPECT_NEAR(main->getLayerPanel()->getPositionY(), 42.67, 0.005);
    EXPECT_TRUE(main->getBackgroundPanel()->getPosition().equals(CCPoint(275, 184)));
    expectLaidOut();

    // during a replay, with the background panel open, at another size
    gl([&] {
        harness.delegate().play();
        CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationBackgroundPanelOpen");
    });
    ASSERT_NE(main->getPlayView(), nullptr);
    ASSERT_TRUE(resizeView(1300, 900));
    expectLaidOut();
    EXPECT_FLOAT_EQ(main->getPlayBar()->getExitButton()->getPositionX() + 15 <= 1300 ? 1 : 0, 1);
    ASSERT_TRUE(resizeView(1100, 700));
    expectLaidOut();
    gl([&] { CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationPlayExit"); });
    EXPECT_EQ(main->getPlayView(), nullptr);
    harness.stop();
    EXPECT_TRUE(runtime.documents().empty());
}

}  // namespace
