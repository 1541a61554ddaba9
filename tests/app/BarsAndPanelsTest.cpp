// The brushes, eraser and zoom bars and the colour, layer, background and favourite-brush panels
// in the real window: where the workspace puts them at two screen sizes (their nodes and the
// pixels the window shows there), and what their controls change in the canvas view, with the
// inputs that used to break them (an empty eraser list, a background copy that was deleted).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QColor>
#include <QImage>

#include "AddBrushPanel.h"
#include "BackgroundPanel.h"
#include "BrushConfig.h"
#include "BrushesBar.h"
#include "CCDirector.h"
#include "ColorPanel.h"
#include "DrawView.h"
#include "EraserBar.h"
#include "FrameChecks.h"
#include "ImageFiles.h"
#include "LayerPanel.h"
#include "MainView.h"
#include "PelorinHarness.h"
#include "ZoomBar.h"
#include "cocoa/CCString.h"
#include "support/CCNotificationCenter.h"

using pel2d::CCPoint;
using pelorin_test::gl;
using pelorin_test::HarnessOptions;
using pelorin_test::isWhite;
using pelorin_test::PelorinHarness;

namespace {

// Summed channel difference above which a pixel counts as painted: more than the rounding of
// blending one picture over another.
constexpr int kPaintedDifference = 12;

pel2d::CCSize visibleSize() { return pel2d::CCDirector::sharedDirector()->getVisibleSize(); }

// Rows of the painted column x (view coordinates) between y0 and y1 that show something else than
// the unpainted column clear (whatever the background is there).
int paintedRows(PelorinHarness& harness, float x, float clear, float y0, float y1) {
    const QImage shot = harness.grab();
    int rows = 0;
    for (float y = y0; y <= y1; y += 1) {
        const QColor painted = shot.pixelColor(harness.toQt(CCPoint(x, y)));
        const QColor unpainted = shot.pixelColor(harness.toQt(CCPoint(clear, y)));
        const int difference = std::abs(painted.red() - unpainted.red()) +
                               std::abs(painted.green() - unpainted.green()) +
                               std::abs(painted.blue() - unpainted.blue());
        rows += difference > kPaintedDifference ? 1 : 0;
    }
    return rows;
}

class BarsAndPanelsTest : public ::testing::TestWithParam<QSize> {};

TEST_P(BarsAndPanelsTest, StandWhereTheWorkspacePutsThem) {
    PelorinHarness harness;
    HarnessOptions options;
    options.screen = GetParam();
    ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);
    MainView* main = harness.mainView();
    const float W = visibleSize().width;
    const float H = visibleSize().height;
    const float t = (H - 640) / 3;

    EXPECT_EQ(main->getChildByTag(201), main->getBrushesBar());
    EXPECT_FLOAT_EQ(main->getBrushesBar()->getPositionY(), H - 50);
    EXPECT_FLOAT_EQ(main->getColorPanel()->getPositionX(), W - 200);
    EXPECT_NEAR(main->getColorPanel()->getPositionY(), 2 * t + 320, 1e-3);
    EXPECT_FLOAT_EQ(main->getLayerPanel()->getPositionX(), W - 200);
    EXPECT_NEAR(main->getLayerPanel()->getPositionY(), t, 1e-3);
    ASSERT_TRUE(harness.pumpFrames(2));
    // the layer panel covers the canvas from its left edge; the canvas shows just left of it
    const QImage shot = harness.grab();
    EXPECT_TRUE(isWhite(shot.pixelColor(harness.toQt(CCPoint(W - 210, t + 150)))));
    // the title bar is a very light grey: anything but the canvas's own white
    EXPECT_NE(shot.pixelColor(harness.toQt(CCPoint(W - 100, t + 320 - 10))),
              shot.pixelColor(harness.toQt(CCPoint(W - 210, t + 310))))
        << "no title bar where the layer panel's should be";
    EXPECT_FALSE(isWhite(shot.pixelColor(harness.toQt(CCPoint(W / 2, H - 25))))) << "no bar along the top";

    // the background row opens the background panel
    harness.press(CCPoint(W - 100, t + 50));
    harness.release(CCPoint(W - 100, t + 50));
    ASSERT_TRUE(harness.waitUntil([&] { return main->getChildByTag(101) != nullptr; }));
    EXPECT_FLOAT_EQ(main->getBackgroundPanel()->getPositionX(), W / 2 - 237);
    EXPECT_FLOAT_EQ(main->getBackgroundPanel()->getPositionY(), H / 2 - 200);

    // the replace button's notification slides the favourite-brush panel in under the bars
    pel2d::CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationActiveAddBrushPanel");
    ASSERT_NE(main->getAddBrushPanel(), nullptr);
    EXPECT_TRUE(
        harness.waitUntil([&] { return main->getAddBrushPanel()->getPosition().equals(CCPoint(400, H - 530)); }));
    harness.stop();
}

INSTANTIATE_TEST_SUITE_P(Screens, BarsAndPanelsTest, ::testing::Values(QSize(1024, 768), QSize(2048, 1400)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

// Each control is worked the way the shell's input reaches it, with the view's GL context current.
TEST(BarsAndPanelsInTheWindow, EachControlChangesTheCanvasView) {
    PelorinHarness harness;
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    MainView* main = harness.mainView();
    DrawView* view = harness.drawView();

    // zoom bar: one step in is 150 %, the view shows two thirds of the canvas
    int x = 0, y = 0, w100 = 0, h100 = 0, w = 0, h = 0;
    view->getPos(&x, &y, &w100, &h100);
    gl([&] { main->getZoomBar()->onZoomIn(nullptr, pel2d::extension::CCControlEventTouchUpInside); });
    view->getPos(&x, &y, &w, &h);
    EXPECT_NEAR(static_cast<double>(w100) / w, 1.5, 0.01);
    gl([&] { main->getZoomBar()->setUIValue(); });

    // colour panel: the canvas view paints with exactly the colour set
    gl([&] { main->getColorPanel()->setRGBColor(200, 100, 51); });
    EXPECT_EQ(view->getCurrentColor(), 200u | 100u << 8 | 51u << 16);

    // layer panel: the add button adds a layer, and the table shows it once the canvas refreshed
    const int layers = view->getLayerCount();
    gl([&] { main->getLayerPanel()->onAddLayer(nullptr, pel2d::extension::CCControlEventTouchUpInside); });
    EXPECT_EQ(view->getLayerCount(), layers + 1);
    EXPECT_TRUE(harness.waitUntil([&] {
        CITableView* table = main->getLayerPanel()->getTable();
        return table->cellAtIndex(static_cast<unsigned>(layers)) != nullptr;
    }));

    // background: an imported image shows in the background row; once its copy is deleted the
    // row shows its empty frame instead of garbage
    const std::string copy = (harness.root() / "imported.png").string();
    std::vector<uint8_t> pixels(64 * 32 * 4, 0x80);
    ASSERT_TRUE(pelorin_test::WritePng(copy, pixels, 64, 32));
    gl([&] { view->setBackgroundImage(copy.c_str(), false, true); });
    EXPECT_EQ(main->getLayerPanel()->getBackgroundThumbnailSource(), copy);
    std::filesystem::remove(copy);
    gl([&] { view->setBackgroundImage(copy.c_str(), false, true); });
    EXPECT_EQ(main->getLayerPanel()->getBackgroundThumbnailSource(), "");
    EXPECT_EQ(main->getLayerPanel()->getBackgroundThumbnail(), nullptr);
    gl([&] { main->getBackgroundPanel()->getRatioSlider()->setValue(1.5f); });
    EXPECT_FLOAT_EQ(view->getBackgroundRatio(), 1.5f);

    // eraser bar: the eraser becomes the canvas view's brush and its sliders show its record
    gl([&] { main->getEraserBar()->setCurrentEraser(); });
    ASSERT_FALSE(main->getEraserBar()->getNames().empty()) << "the shipped eraser list is empty";
    EXPECT_TRUE(BrushConfig::sharedBrushConfig()->doesHaveRecord(main->getEraserBar()->getNames()[0].c_str()));

    // brushes bar: back to the selected favourite, whose radius slider changes the width the
    // canvas view paints with
    gl([&] { main->getBrushesBar()->setCurrentBrush(); });
    ASSERT_FALSE(main->getBrushesBar()->getNames().empty()) << "the shipped favourites are empty";
    EXPECT_TRUE(BrushConfig::sharedBrushConfig()->doesHaveRecord(main->getBrushesBar()->getNames()[0].c_str()));
    const float midY = static_cast<float>(harness.viewHeight()) / 2;
    gl([&] { main->getBrushesBar()->getSlider(kBrushSettingRadius)->setValue(0.0f); });
    harness.drag(CCPoint(200, midY - 100), CCPoint(500, midY - 100), 20);
    gl([&] { main->getBrushesBar()->getSlider(kBrushSettingRadius)->setValue(3.0f); });
    harness.drag(CCPoint(200, midY + 100), CCPoint(500, midY + 100), 20);
    // both bands shown in one frame: the thin one painted, the thick one well over ten rows wider
    int thin = 0, thick = 0;
    const bool shown = harness.waitUntil([&] {
        thin = paintedRows(harness, 350, 100, midY - 150, midY - 50);
        thick = paintedRows(harness, 350, 100, midY + 50, midY + 150);
        return thin > 0 && thick > thin + 10;
    });
    EXPECT_TRUE(shown) << thin << " rows against " << thick;
    harness.stop();
}

// Nine favourites; the replace button selects the replace slot and opens the panel; favourite 3
// is chosen on the bar while the panel is open; Done rebuilds the row with the replace slot
// selected: only that button shows selected, favourite 3 looks as it did before it was chosen.
TEST(BarsAndPanelsInTheWindow, DoneAfterChoosingAnotherFavouriteLeavesOnlyTheReplaceSlotSelected) {
    PelorinHarness harness;
    std::ofstream(harness.favouritesFile())
        << "brush_1\npen_3\nbrush_5\nbrush_3\nbrush_6\nBlur_1\nDeco_1\nbrush_2\npen_1\n";
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    MainView* main = harness.mainView();
    BrushesBar* bar = main->getBrushesBar();
    ASSERT_EQ(bar->getNames().size(), 9u);
    ASSERT_EQ(bar->getButtons().size(), 8u);
    auto click = [&](pel2d::CCNode* node) {
        const pel2d::CCSize size = node->getContentSize();
        const CCPoint at = node->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
        harness.press(at);
        harness.release(at);
        harness.pumpFrames(2);
    };
    // what favourite 3 looks like while another is selected
    auto pictureOf = [&](pel2d::CCNode* button) {
        const pel2d::CCSize size = button->getContentSize();
        const QPoint topLeft = harness.toQt(button->convertToWorldSpace(CCPoint(0, size.height)));
        return harness.grab().copy(topLeft.x(), topLeft.y(), static_cast<int>(size.width),
                                   static_cast<int>(size.height));
    };
    harness.pumpFrames(2);
    const QImage unselected = pictureOf(bar->getButtons()[3]);

    click(bar->getReplaceButton());
    ASSERT_EQ(bar->getSelectedIndex(), BrushesBar::kReplaceSlot);
    ASSERT_NE(main->getAddBrushPanel(), nullptr);
    const float H = visibleSize().height;
    ASSERT_TRUE(
        harness.waitUntil([&] { return main->getAddBrushPanel()->getPosition().equals(CCPoint(400, H - 530)); }));
    click(bar->getButtons()[3]);
    ASSERT_EQ(bar->getSelectedIndex(), 3);
    click(main->getAddBrushPanel()->getDoneButton());
    ASSERT_TRUE(harness.waitUntil([&] { return main->getChildByTag(102) == nullptr; })) << "the panel stays";

    ASSERT_EQ(bar->getButtons().size(), 8u);
    EXPECT_EQ(bar->getSelectedIndex(), BrushesBar::kReplaceSlot);
    for (int i = 0; i < 8; ++i) {
        const pel2d::ccColor3B tint = bar->getButtons()[static_cast<size_t>(i)]->getBackgroundSprite()->getColor();
        const pel2d::ccColor3B expected = i == BrushesBar::kReplaceSlot ? pel2d::ccGRAY : pel2d::ccWHITE;
        EXPECT_EQ(tint.r, expected.r) << "button " << i;
    }
    harness.pumpFrames(2);
    EXPECT_TRUE(pictureOf(bar->getButtons()[3]) == unselected) << "favourite 3 still shows selected";
    harness.stop();
}

}  // namespace
