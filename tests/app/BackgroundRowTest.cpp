// The layer panel's background row in the real window shows the drawing's background however the
// drawing came to be open: given on the command line at start, opened with Open, or continued
// from a replay with Edit. A plain background shows the row's empty frame, an image background
// its thumbnail over it; the row looks the same by every route.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>

#include <filesystem>
#include <ostream>
#include <string>

#include "AppDelegate.h"
#include "CCControlButton.h"
#include "DrawView.h"
#include "FrameChecks.h"
#include "LayerPanel.h"
#include "MainView.h"
#include "MainWindow.h"
#include "PelorinHarness.h"
#include "PlayBar.h"
#include "PlayView.h"

using pel2d::CCPoint;
using pel2d::extension::CCControlButton;
using namespace pelorin_test;

namespace {

struct Background {
    const char* name;
    const char* image;  // a bundle image; null for a plain background
};

void PrintTo(const Background& background, std::ostream* out) { *out << background.name; }

class BackgroundRow : public ::testing::TestWithParam<Background> {
protected:
    void TearDown() override { harness.stop(); }

    void start(const HarnessOptions& options = HarnessOptions()) {
        ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);
    }
    MainView* main() { return harness.mainView(); }
    DrawView* draw() { return harness.drawView(); }

    // The background row as the window shows it, once the canvas has refreshed.
    QImage row() {
        gl([&] { ZPD_WaitRefreshed2(draw()->getCanvas()); });
        harness.pumpFrames(3);
        pel2d::CCNode* cell = main()->getLayerPanel()->getBackgroundCell();
        const pel2d::CCSize size = cell->getContentSize();
        const CCPoint low = cell->convertToWorldSpace(CCPoint(0, 0));
        const CCPoint high = cell->convertToWorldSpace(CCPoint(size.width, size.height));
        return harness.grab().copy(QRect(harness.toQt(CCPoint(low.x, high.y)), harness.toQt(CCPoint(high.x, low.y))));
    }
    void click(CCControlButton* button) {
        const pel2d::CCSize size = button->getContentSize();
        const CCPoint centre = button->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
        harness.press(centre);
        harness.release(centre);
        harness.pumpFrames(1);
    }
    // Answers the engine's message box that asks to edit from the replay.
    bool answerEditMessage() {
        QMessageBox* found = nullptr;
        harness.waitUntil([&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box != nullptr && box->isVisible()) found = box;
                for (QMessageBox* child : widget->findChildren<QMessageBox*>())
                    if (child->isVisible()) found = child;
            }
            return found != nullptr;
        });
        return PelorinHarness::answer(found, "OK");
    }

    PelorinHarness harness;
};

}  // namespace

TEST_P(BackgroundRow, ShowsTheBackgroundAfterAStartAnOpenAndAnEditFromAReplay) {
    start();
    const QImage newDrawing = row();
    if (GetParam().image != nullptr) {
        gl([&] { draw()->setBackgroundImage(GetParam().image, true, true); });
    }
    harness.drag(CCPoint(300, 300), CCPoint(500, 300));
    harness.drag(CCPoint(300, 360), CCPoint(500, 360));
    const std::string saved = (harness.documentsFolder() / "drawing.qvdb").string();
    gl([&] { ASSERT_EQ(ZPD_SaveCopyTo(draw()->getCanvas(), saved.c_str()), ZPD_COPY_OK); });

    // continued from the middle of its replay
    gl([&] { harness.delegate().play(); });
    ASSERT_NE(main()->getPlayView(), nullptr);
    ASSERT_TRUE(harness.waitUntil([&] { return main()->getPlayView()->getProgress() >= 0.5f; }));
    click(main()->getPlayBar()->getPlayPauseButton());
    click(main()->getPlayBar()->getEditButton());
    ASSERT_TRUE(answerEditMessage());
    ASSERT_TRUE(harness.waitUntil([&] { return main()->getPlayView() == nullptr && !draw()->isPlayEditPending(); }));
    const QImage edited = row();

    // opened with Open
    gl([&] { harness.delegate().openImage(saved.c_str()); });
    ASSERT_TRUE(draw()->lastError().empty()) << draw()->lastError();
    const QImage opened = row();

    // given on the command line at start
    harness.stop();
    HarnessOptions options;
    options.files = {QString::fromStdString(saved)};
    start(options);
    ASSERT_EQ(draw()->getBackgroundName(), GetParam().image != nullptr ? GetParam().image : "null");
    const QImage started = row();

    EXPECT_EQ(differingPixels(edited, started), 0) << "after Edit from a replay";
    EXPECT_EQ(differingPixels(opened, started), 0) << "after Open";
    if (GetParam().image != nullptr) {
        EXPECT_NE(differingPixels(started, newDrawing), 0) << "the image shows in the row";
    } else {
        EXPECT_EQ(differingPixels(started, newDrawing), 0) << "a plain background shows as a new drawing's";
    }
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, BackgroundRow,
                         ::testing::Values(Background{"Plain", nullptr}, Background{"Image", "grid.png"}),
                         [](const ::testing::TestParamInfo<Background>& info) { return info.param.name; });
