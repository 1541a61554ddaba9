// The layer panel's background row in the real window shows the drawing's background however the
// drawing came to be open: given on the command line at start, opened with Open, or continued
// from a replay with Edit. A plain background shows the row's empty frame, an image background
// its thumbnail over it; the row looks the same by every route.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <time.h>

#include "AppDelegate.h"
#include "BytesRead.h"
#include "CCControlButton.h"
#include "DrawView.h"
#include "FrameChecks.h"
#include "ImageFiles.h"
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
    // the strokes were never saved: let go
    ASSERT_TRUE(PelorinHarness::answer(harness.waitForSheet(), "Don't save"));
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

namespace {

// The thread's processor time, in seconds: what the start costs, however busy the machine is.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

class BackgroundRowBeyondBounds : public BackgroundRow {};

}  // namespace

// A drawing names its background by a path read at every open: a picture put there since, beyond
// what a background needs (16000 x 16000 pixels packed in a few megabytes, a file of a gigabyte),
// is neither read whole nor decoded, by the canvas or by the row. The drawing opens without it,
// its row a plain background's, and what was left out is said once.
TEST_F(BackgroundRowBeyondBounds, ADrawingNamingAPictureBeyondWhatABackgroundNeedsOpensWithoutIt) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        unsigned long long fileRead;  // of that file, by the start: a small one is read whole
    } cases[] = {
        {"a 16000 x 16000 picture", [](const std::string& path) { ASSERT_TRUE(WriteBlankPng(path, 16000)); },
         3 * (16ull << 20)},
        {"a file of a gigabyte",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary | std::ios::trunc) << "\x89PNG\r\n\x1a\n";
             std::filesystem::resize_file(path, (uint64_t(1) << 30) - 1);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        const QImage plainRow = row();
        // a drawing whose background is an ordinary picture, which is replaced once it is saved
        const std::string picture = (harness.documentsFolder() / "background.png").string();
        ASSERT_TRUE(WritePng(picture, std::vector<uint8_t>(64 * 64 * 4, 0x80), 64, 64));
        const std::string saved = (harness.documentsFolder() / "drawing.qvdb").string();
        std::filesystem::remove(saved);
        gl([&] {
            draw()->setBackgroundImage(picture.c_str(), false, false);
            ASSERT_EQ(ZPD_SaveCopyTo(draw()->getCanvas(), saved.c_str()), ZPD_COPY_OK);
        });
        harness.stop();
        harness.forgetLastDrawing();
        c.make(picture);
        ASSERT_FALSE(testing::Test::HasFatalFailure());

        HarnessOptions options;
        options.files = {QString::fromStdString(saved)};
        testing::internal::CaptureStderr();
        const unsigned long long readBefore = BytesReadByThisThread();
        const double before = ThreadSeconds();
        start(options);
        ASSERT_TRUE(harness.waitUntil([&] { return harness.window().windowTitle() == "drawing"; }));
        const QImage opened = row();
        const double took = ThreadSeconds() - before;
        const unsigned long long read = BytesReadByThisThread() - readBefore;
        const std::string said = testing::internal::GetCapturedStderr();

        EXPECT_EQ(draw()->getBackgroundName(), picture) << "the drawing still names it";
        EXPECT_EQ(differingPixels(opened, plainRow), 0) << "the row shows a plain background";
        // (the start reads its resources and the drawing, far less than the gigabyte)
        EXPECT_LT(read, c.fileRead + (256ull << 20)) << "the start read that much";
        EXPECT_LT(took, 10.0) << "the start took that long on its own thread";
        const std::string line = "the background picture \"" + picture + "\" is not shown";
        const size_t at = said.find(line);
        EXPECT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.find(line, at + 1), std::string::npos) << said;
        harness.stop();
        harness.forgetLastDrawing();
    }
}
