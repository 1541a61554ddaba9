// A drawing opened by any way is on screen once the window comes to rest, with no input after
// the open: when nothing is left for a frame to show (no refresh runs, nothing changed since the
// last frame), the frame the view holds equals the document drawn afresh. Each way: the start,
// Open, the recovered drawing, the command line (also with the question about the last file
// open), Edit from a replay and an undo back to the start.
#include <gtest/gtest.h>

#include <QImage>
#include <QMessageBox>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "AppDelegate.h"
#include "CCControlButton.h"
#include "CCDirector.h"
#include "CCDisplayChanges.h"
#include "DrawView.h"
#include "FrameChecks.h"
#include "MainView.h"
#include "MainWindow.h"
#include "PelorinHarness.h"
#include "PlayBar.h"
#include "PlayView.h"

using pel2d::CCDisplayChanges;
using pel2d::CCPoint;
using pelorin_test::atRest;
using pelorin_test::differingPixels;
using pelorin_test::gl;
using pelorin_test::HarnessOptions;
using pelorin_test::isWhite;
using pelorin_test::PelorinHarness;
namespace fs = std::filesystem;

namespace {

class OpenedDrawing;

struct Route {
    const char* name;
    // Opens the drawing (a fatal failure when it cannot).
    std::function<void(OpenedDrawing&)> open;
    // Whether the opened drawing holds the strokes.
    bool painted;
};

void PrintTo(const Route& route, std::ostream* out) { *out << route.name; }

class OpenedDrawing : public ::testing::TestWithParam<Route> {
public:
    void TearDown() override { harness.stop(); }

    float midY() { return static_cast<float>(harness.viewHeight()) / 2; }
    fs::path saved() { return harness.documentsFolder() / "drawing.qvdb"; }
    DrawView* draw() { return harness.drawView(); }

    // Two strokes on two layers in the running application.
    void paint() {
        harness.drag(CCPoint(320, midY()), CCPoint(560, midY()), 12);
        gl([&] { draw()->addLayer(); });
        harness.drag(CCPoint(320, midY() + 60), CCPoint(560, midY() + 60), 12);
        gl([&] { ZPD_WaitRefreshed2(draw()->getCanvas()); });
    }
    // A run that paints, saves the drawing as drawing.qvdb and stops: its working file is the
    // next run's recovery copy.
    void paintInARunBefore() {
        ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
        paint();
        gl([&] { ASSERT_EQ(ZPD_SaveCopyTo(draw()->getCanvas(), saved().c_str()), ZPD_COPY_OK); });
        harness.stop();
    }
    void answerTheQuestion(const char* answer) { ASSERT_TRUE(PelorinHarness::answer(harness.waitForSheet(), answer)); }
    HarnessOptions withTheDrawing() {
        HarnessOptions options;
        options.files = {QString::fromStdString(saved().string())};
        return options;
    }
    void openThroughThePanel() {
        harness.controller().openButtonPressed();
        ASSERT_TRUE(PelorinHarness::choose(harness.waitForPanel("OpenPanel"), saved()));
    }
    void click(pel2d::extension::CCControlButton* button) {
        const pel2d::CCSize size = button->getContentSize();
        const CCPoint centre = button->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
        harness.press(centre);
        harness.release(centre);
    }
    // Replays the drawing (its strokes unsaved) to its end and goes on painting from there, its
    // strokes let go; the canvas view opens the replay's document a moment later.
    void editFromTheReplay() {
        MainView* main = harness.mainView();
        gl([&] { harness.delegate().play(); });
        ASSERT_NE(main->getPlayView(), nullptr);
        ASSERT_TRUE(harness.waitUntil([&] { return main->getPlayView()->getProgress() == 1.0f; }));
        const CanvasHandle before = draw()->getCanvas();
        click(main->getPlayBar()->getEditButton());
        // the strokes were never saved: let go
        ASSERT_TRUE(PelorinHarness::answer(harness.waitForSheet(), "Don't save"));
        QMessageBox* notice = nullptr;
        harness.waitUntil([&] {
            for (QMessageBox* box : harness.window().findChildren<QMessageBox*>())
                if (box->isVisible() && box->informativeText() == "Edit the playing Layer!") notice = box;
            return notice != nullptr;
        });
        ASSERT_TRUE(PelorinHarness::answer(notice, "OK"));
        ASSERT_TRUE(harness.waitUntil([&] { return draw()->getCanvas() != before; }));
    }

    // What drawing the document afresh shows: every layer refreshed from the document, then a
    // frame drawn.
    QImage drawnAfresh() {
        gl([&] { ZPD_StartRefreshing(draw()->getCanvas()); });
        EXPECT_TRUE(harness.waitUntil([&] { return atRest(); }));
        const unsigned long long before = CCDisplayChanges::drawnFrames();
        CCDisplayChanges::setNeedsDisplay();
        EXPECT_TRUE(harness.waitUntil([&] { return CCDisplayChanges::drawnFrames() > before; }));
        return harness.grab();
    }

    PelorinHarness harness;
};

const Route kRoutes[] = {
    {"TheStart", [](OpenedDrawing& t) { ASSERT_EQ(t.harness.start(), AppController::StartStatus::Running); }, false},
    {"Open",
     [](OpenedDrawing& t) {
         t.paintInARunBefore();
         ASSERT_EQ(t.harness.start(), AppController::StartStatus::Running);
         t.answerTheQuestion("Cancel");
         t.openThroughThePanel();
     },
     true},
    {"TheRecoveredDrawing",
     [](OpenedDrawing& t) {
         t.paintInARunBefore();
         ASSERT_EQ(t.harness.start(), AppController::StartStatus::Running);
         t.answerTheQuestion("Open");
     },
     true},
    {"TheCommandLine",
     [](OpenedDrawing& t) {
         t.paintInARunBefore();
         ASSERT_EQ(t.harness.start(t.withTheDrawing()), AppController::StartStatus::Running);
     },
     true},
    {"TheCommandLineWithTheQuestionOpen",
     [](OpenedDrawing& t) {
         t.paintInARunBefore();
         ASSERT_EQ(t.harness.start(t.withTheDrawing()), AppController::StartStatus::Running);
         ASSERT_NE(t.harness.waitForSheet(), nullptr);
     },
     true},
    {"EditFromAReplay",
     [](OpenedDrawing& t) {
         ASSERT_EQ(t.harness.start(), AppController::StartStatus::Running);
         t.paint();
         t.editFromTheReplay();
     },
     true},
    {"AnUndoToTheStart",
     [](OpenedDrawing& t) {
         t.paintInARunBefore();
         ASSERT_EQ(t.harness.start(t.withTheDrawing()), AppController::StartStatus::Running);
         t.answerTheQuestion("Cancel");
         int undone = 0;
         gl([&] {
             while (ZPD_UndoStroke(t.draw()->getCanvas()) != -1 && undone < 100) ++undone;
             ZPD_StartRefreshing(t.draw()->getCanvas());
         });
         ASSERT_GT(undone, 0);
     },
     false},
};

}  // namespace

TEST_P(OpenedDrawing, IsShownOnceTheWindowIsAtRest) {
    GetParam().open(*this);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(harness.waitUntil([&] { return atRest(); }));
    const QImage shown = harness.grab();
    const QImage fresh = drawnAfresh();
    EXPECT_EQ(differingPixels(shown, fresh), 0);
    // the drawing afresh is the document's: the strokes are there when it holds them
    EXPECT_EQ(!isWhite(fresh.pixelColor(harness.toQt(CCPoint(440, midY() + 60)))), GetParam().painted);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, OpenedDrawing, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });
