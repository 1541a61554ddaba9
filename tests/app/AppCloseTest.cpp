// Closing and quitting: the question about unsaved changes, a save panel that is cancelled (the
// window stays), a save that goes through (the window closes once the drawing is written), and
// "Don't save"; a drawing whose file lacks strokes it shows is said to lack them before the window
// ends, in a notice that answers the keyboard and whose Save As keeps them.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include "AppController.h"
#include "DrawView.h"
#include "FileSizeLimit.h"
#include "GLContextScope.h"
#include "MainWindow.h"
#include "PelorinHarness.h"
#include "StoredStrokes.h"

using pel2d::CCPoint;
using pelorin_test::PelorinHarness;
using pelorin_test::StoredStrokeCount;
namespace fs = std::filesystem;

namespace {

QAction* quitAction(AppController& controller) {
    for (QAction* action : controller.fileMenu()->actions()) {
        if (action->shortcut() == QKeySequence(QKeySequence::Quit)) return action;
    }
    return nullptr;
}

}  // namespace

TEST(AppClose, QuitAsksFirstACancelledSavePanelKeepsTheWindowAndASaveClosesIt) {
    PelorinHarness harness;
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    harness.drag(CCPoint(300, 400), CCPoint(500, 420));
    ASSERT_TRUE(harness.drawView()->doesNeedSave());

    // Quit (Ctrl+Q) closes the window, which asks first
    QAction* quit = quitAction(harness.controller());
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->shortcut(), QKeySequence("Ctrl+Q"));
    quit->trigger();
    QMessageBox* sheet = harness.waitForSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->text(), "Alert");
    EXPECT_EQ(sheet->informativeText(), "Do you want to save?");
    EXPECT_TRUE(harness.window().isVisible());

    // "Save", then the save panel is cancelled: the close is cancelled with it
    ASSERT_TRUE(PelorinHarness::answer(sheet, "Save"));
    QFileDialog* panel = harness.waitForPanel("SavePanel");
    ASSERT_NE(panel, nullptr);
    panel->reject();
    harness.pumpFrames(15);  // longer than the pause before the save
    EXPECT_TRUE(harness.window().isVisible());
    EXPECT_TRUE(harness.drawView()->doesNeedSave());

    // Escape answers Cancel: nothing happens
    harness.window().close();
    sheet = harness.waitForSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet, Qt::Key_Escape);
    harness.pumpFrames(15);
    EXPECT_TRUE(harness.window().isVisible());
    EXPECT_EQ(harness.sheet(), nullptr);

    // "Save" and a name: the drawing is written, then the window closes
    harness.window().close();
    ASSERT_TRUE(PelorinHarness::answer(harness.waitForSheet(), "Save"));
    panel = harness.waitForPanel("SavePanel");
    ASSERT_NE(panel, nullptr);
    const fs::path saved = harness.documentsFolder() / "a.b.qvdb";
    // the panel opens in the documents folder; the name is typed
    EXPECT_EQ(panel->directory().absolutePath().toStdString(), harness.documentsFolder().string());
    ASSERT_TRUE(PelorinHarness::choose(panel, "a.b.qvdb"));
    EXPECT_TRUE(harness.waitUntil([&] { return !harness.window().isVisible(); }));
    EXPECT_EQ(harness.window().windowTitle(), "a");
    EXPECT_EQ(harness.drawView()->getSaveFilePath(), saved.string());
    EXPECT_FALSE(harness.drawView()->doesNeedSave());
    harness.stop();
    EXPECT_EQ(StoredStrokeCount(saved), 1);
}

TEST(AppClose, DontSaveClosesTheWindowAndAnUnchangedDrawingClosesWithoutAsking) {
    PelorinHarness harness;
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    harness.window().close();
    EXPECT_FALSE(harness.window().isVisible());
    EXPECT_EQ(harness.sheet(), nullptr);
    harness.stop();
    harness.forgetLastDrawing();

    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    harness.drag(CCPoint(300, 400), CCPoint(500, 420));
    harness.window().close();
    ASSERT_TRUE(PelorinHarness::answer(harness.waitForSheet(), "Don't save"));
    EXPECT_TRUE(harness.waitUntil([&] { return !harness.window().isVisible(); }));
}

TEST(AppClose, QuittingWhileTheFileLacksAStrokeSaysSoBeforeTheWindowEndsAndSaveAsKeepsIt) {
    PelorinHarness harness;
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    harness.drag(CCPoint(300, 400), CCPoint(500, 420));
    {
        GLContextScope context;
        ASSERT_EQ(ZPD_WaitForWrites(harness.drawView()->getCanvas()), ZPD_STORE_WRITABLE);
    }
    QAction* quit = quitAction(harness.controller());
    ASSERT_NE(quit, nullptr);
    const auto waitForNotice = [&harness] {
        return harness.waitForSheet(
            [](const QMessageBox& sheet) { return sheet.informativeText().contains("not in it"); });
    };
    const fs::path saved = harness.documentsFolder() / "kept.qvdb";
    {
        // no file of this process may grow: the second stroke's rows cannot be written, and Quit
        // follows it at once
        FileSizeLimit full;
        harness.drag(CCPoint(300, 300), CCPoint(500, 320));
        quit->trigger();
        QMessageBox* notice = waitForNotice();
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->text(), "Attention");
        EXPECT_TRUE(notice->informativeText().contains("1 stroke or other change you see is not in it"))
            << notice->informativeText().toStdString();
        EXPECT_TRUE(harness.window().isVisible());

        // Escape answers Cancel: the window stays, with the drawing as it is shown
        QTest::keyClick(notice, Qt::Key_Escape);
        harness.pumpFrames(15);
        EXPECT_TRUE(harness.window().isVisible());
        EXPECT_EQ(harness.sheet(), nullptr);

        // Quit says it again; Return answers Save As, which keeps the whole drawing elsewhere
        quit->trigger();
        notice = waitForNotice();
        ASSERT_NE(notice, nullptr);
        full.lift();
        QTest::keyClick(notice, Qt::Key_Return);
    }
    ASSERT_TRUE(PelorinHarness::choose(harness.waitForPanel("SavePanel"), saved));
    // then the window ends
    EXPECT_TRUE(harness.waitUntil([&] { return !harness.window().isVisible(); }));
    harness.stop();
    EXPECT_EQ(StoredStrokeCount(saved), 2);
}
