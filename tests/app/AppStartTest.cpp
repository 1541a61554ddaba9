// Starting Pelorin: the window's frame on the screen, a first and a later launch on one account
// (the working file, the favourites, the recovery copy and the question about the last file, the
// recovered drawing counted as unsaved), a second instance, a recovery copy that cannot be made,
// and files named on the command line, judged by what they hold.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "AppController.h"
#include "BrushesBar.h"
#include "CCDirector.h"
#include "CCDisplayChanges.h"
#include "EnvSetting.h"
#include "FileSizeLimit.h"
#include "FrameChecks.h"
#include "GLContextScope.h"
#include "GuardedFifo.h"
#include "PlatformHelpers.h"
#include "TempDir.h"
#include "kestrum/kestrum.h"
#include "CCEGLView.h"
#include "CIEAGLView.h"
#include "DrawView.h"
#include "ImageFiles.h"
#include "MainView.h"
#include "MainWindow.h"
#include "PelorinHarness.h"
#include "StoredStrokes.h"

using pel2d::CCPoint;
using pelorin_test::EnvSetting;
using pelorin_test::FileBytes;
using pelorin_test::HarnessOptions;
using pelorin_test::PelorinHarness;
using pelorin_test::StoredStrokeCount;
namespace fs = std::filesystem;

namespace {

// A stroke across the middle of the view.
void paintAStroke(PelorinHarness& harness, float dy = 0) {
    const float y = static_cast<float>(harness.viewHeight()) / 2 + dy;
    harness.drag(CCPoint(320, y), CCPoint(560, y), 12);
    harness.pumpFrames(2);
}

// A stroke made through the library, as the canvas view makes one (a sheet may be open).
void paintThroughTheLibrary(PelorinHarness& harness) {
    GLContextScope context;
    CanvasHandle canvas = harness.drawView()->getCanvas();
    void* brush = ZPD_CreateBrushFromPackage(canvas, "brush_1.bru");
    ZPD_BeginOneStroke(canvas);
    ZPD_StrokeTo(canvas, brush, 0, 0, 0, 1.0f, 0.01f);
    ZPD_StrokeTo(canvas, brush, 0, 40, 0, 1.0f, -1.0f);
    ZPD_EndOneStroke(canvas);
    ZPD_DestroyBursh(canvas, brush);
}

// The layers a document file holds; -1 when it cannot be read.
int storedLayerCount(const fs::path& document) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(document.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM Layer", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            count = sqlite3_column_int(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

QStringList buttonTitles(QMessageBox* box) {
    QStringList titles;
    for (QAbstractButton* button : box->buttons()) titles << button->text();
    titles.sort();
    return titles;
}

// The application-modal box a failed start opened, or null.
QMessageBox* startFailureBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) return box;
    }
    return nullptr;
}

}  // namespace

struct FrameCase {
    QRect visible;
    QRect frame;
    QPoint placedAt;  // the frame's corner once centred on the visible frame, or at its start
                      // across a visible frame smaller than the smallest frame
};

class WindowFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(WindowFrame, KeepsWithinTheLimitsAtTheVisibleFramesOrigin) {
    EXPECT_EQ(AppController::windowFrameFor(GetParam().visible), GetParam().frame);
}

TEST_P(WindowFrame, IsCentredOnTheVisibleFrameOrStartsWithItWhereItIsTheLarger) {
    EXPECT_EQ(AppController::placedWindowFrameFor(GetParam().visible),
              QRect(GetParam().placedAt, GetParam().frame.size()));
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowFrame,
                         ::testing::Values(FrameCase{QRect(0, 0, 2560, 1400), QRect(0, 0, 2048, 1400), QPoint(256, 0)},
                                           FrameCase{QRect(0, 0, 700, 600), QRect(0, 0, 800, 700), QPoint(0, 0)},
                                           // a 1280 x 720 screen less a panel 32 high along its top,
                                           // then along its bottom
                                           FrameCase{QRect(0, 32, 1280, 688), QRect(0, 32, 1280, 700), QPoint(0, 32)},
                                           FrameCase{QRect(0, 0, 1280, 688), QRect(0, 0, 1280, 700), QPoint(0, 0)},
                                           FrameCase{QRect(60, 0, 740, 900), QRect(60, 0, 800, 900), QPoint(60, 0)},
                                           FrameCase{QRect(0, 25, 1280, 875), QRect(0, 25, 1280, 875), QPoint(0, 25)},
                                           FrameCase{QRect(100, 0, 3000, 3000), QRect(100, 0, 2048, 2048),
                                                     QPoint(576, 476)},
                                           FrameCase{QRect(), QRect(0, 0, 800, 700), QPoint(0, 0)}));

TEST(AppStart, FirstRunOnAWideScreenMakesItsWindowAndFilesAndAsksNothing) {
    PelorinHarness harness;
    HarnessOptions options;
    options.screen = QSize(2560, 1400);
    ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);

    MainWindow& window = harness.window();
    EXPECT_EQ(window.size(), QSize(2048, 1400));
    EXPECT_EQ(window.minimumSize(), QSize(800, 700));
    EXPECT_EQ(window.maximumSize(), QSize(2048, 2048));
    EXPECT_EQ(window.windowTitle(), "Untitled");
    EXPECT_FALSE(window.windowIcon().isNull()) << "the window has no icon";
    ASSERT_NE(harness.controller().toolBar(), nullptr);
    EXPECT_EQ(harness.controller().toolBar()->objectName(), "Pelorin Toolbar Identifier");
    EXPECT_EQ(harness.window().centralWidget(), &harness.view());

    // the engine draws at 30 frames a second into a design the size of the view
    pel2d::CCDirector* director = pel2d::CCDirector::sharedDirector();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
    const pel2d::CCSize design = pel2d::CCEGLView::sharedOpenGLView()->getDesignResolutionSize();
    EXPECT_EQ(design.width, harness.view().width());
    EXPECT_EQ(design.height, harness.view().height());

    EXPECT_TRUE(fs::is_regular_file(harness.workingFile()));
    EXPECT_FALSE(fs::exists(harness.recoveryFile()));
    EXPECT_TRUE(fs::is_regular_file(harness.favouritesFile()));
    EXPECT_EQ(FileBytes(harness.favouritesFile()),
              FileBytes(fs::path(PELORIN_RESOURCE_DIR) / "favouritebrushconfig.txt"));
    EXPECT_EQ(fs::status(harness.cachesFolder()).permissions() & fs::perms::all, fs::perms::owner_all);

    // nothing is asked, not even after the last-file question's delay
    QTest::qWait(AppController::kLastFileQuestionDelayMs + 500);
    EXPECT_EQ(harness.sheet(), nullptr);
}

TEST(AppStart, LaterRunsAskAboutTheLastFileAfterTwoSecondsAndActOnTheAnswer) {
    PelorinHarness harness;
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    paintAStroke(harness);
    harness.stop();

    // second run: the first run's drawing is the recovery copy; Escape answers Cancel
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    EXPECT_EQ(StoredStrokeCount(harness.recoveryFile()), 1);
    QMessageBox* sheet = harness.waitForSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_GE(clock.elapsed(), AppController::kLastFileQuestionDelayMs);
    EXPECT_EQ(sheet->text(), "Alert");
    EXPECT_EQ(sheet->informativeText(), "Do you want to open the last file?");
    EXPECT_EQ(sheet->icon(), QMessageBox::Question) << "a question shows the question's sign";
    EXPECT_EQ(buttonTitles(sheet), QStringList({"Cancel", "Open"}));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(harness.waitUntil([&] { return harness.sheet() == nullptr; }));
    EXPECT_FALSE(fs::exists(harness.recoveryFile()));
    EXPECT_TRUE(harness.controller().sourcePath().empty());
    paintAStroke(harness);
    paintAStroke(harness, 60);
    harness.stop();

    // third run: "Open" brings the second run's drawing (two strokes) back, untitled
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    sheet = harness.waitForSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(PelorinHarness::answer(sheet, "Open"));
    EXPECT_TRUE(harness.drawView()->lastError().empty()) << harness.drawView()->lastError();
    EXPECT_FALSE(fs::exists(harness.recoveryFile()));
    EXPECT_EQ(harness.window().windowTitle(), "Untitled");
    EXPECT_EQ(harness.drawView()->getSaveFilePath(), "");
    harness.stop();
    EXPECT_EQ(StoredStrokeCount(harness.workingFile()), 2);
}

TEST(AppStart, ASecondInstanceSaysSoAndLeavesTheFirstOnesFilesAlone) {
    PelorinHarness harness;
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    paintAStroke(harness);
    harness.stop();
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);  // keeps a recovery copy
    paintAStroke(harness);
    harness.pumpFrames(3);
    const std::string working = FileBytes(harness.workingFile());
    const std::string recovery = FileBytes(harness.recoveryFile());
    ASSERT_FALSE(recovery.empty());

    AppControllerOptions options;
    options.resourceFolder = PELORIN_RESOURCE_DIR;
    options.pluginFolder = PELORIN_PLUGIN_DIR;
    AppController second(options);
    EXPECT_EQ(second.start(), AppController::StartStatus::AnotherInstance);
    EXPECT_NE(AppController::exitCode(AppController::StartStatus::AnotherInstance), 0);
    QMessageBox* box = startFailureBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains("already open")) << box->text().toStdString();
    delete box;
    second.shutdown();

    EXPECT_EQ(FileBytes(harness.workingFile()), working);
    EXPECT_EQ(FileBytes(harness.recoveryFile()), recovery);
    EXPECT_EQ(AppController::sharedAppController(), &harness.controller());
    // the first instance goes on painting
    EXPECT_TRUE(harness.running());
    paintAStroke(harness, 80);
    harness.stop();
    EXPECT_EQ(StoredStrokeCount(harness.workingFile()), 2);
}

TEST(AppStart, ARunStoppedBeforeTheLastFileQuestionWasAnsweredLeavesItToBeAskedAgainAndKeepsItsOwnDrawing) {
    PelorinHarness harness;
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    paintAStroke(harness);
    harness.stop();

    // second run: asked about the one-stroke drawing, it paints and stops without an answer
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    ASSERT_NE(harness.waitForSheet(), nullptr);
    paintThroughTheLibrary(harness);
    harness.stop();
    ASSERT_EQ(StoredStrokeCount(harness.recoveryFile()), 1);

    // third run: the same drawing is offered again, never the second run's new one over it
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    EXPECT_EQ(StoredStrokeCount(harness.recoveryFile()), 1);
    QMessageBox* notice = harness.waitForSheet();
    ASSERT_NE(notice, nullptr);
    const std::string said = notice->text().toStdString();
    EXPECT_NE(said.find("asked again"), std::string::npos) << said;
    // the question waits for the notice to be closed: one sheet at a time
    QTest::qWait(AppController::kLastFileQuestionDelayMs + 300);
    EXPECT_EQ(harness.sheet(), notice);
    PelorinHarness::answer(notice, "OK");
    QMessageBox* question = harness.waitForSheet(
        [](const QMessageBox& sheet) { return sheet.informativeText() == "Do you want to open the last file?"; });
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(PelorinHarness::answer(question, "Open"));
    harness.stop();
    EXPECT_EQ(StoredStrokeCount(harness.workingFile()), 1);
    EXPECT_FALSE(fs::exists(harness.recoveryFile()));
    // the drawing the second run began is kept, named in the notice
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(harness.cachesFolder())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("unanswered-", 0) == 0) {
            ++kept;
            EXPECT_NE(said.find(name), std::string::npos) << said;
            EXPECT_GE(StoredStrokeCount(entry.path()), 0) << name << " is no readable drawing";
        }
    }
    EXPECT_EQ(kept, 1);
}

TEST(AppStart, ARunStoppedBeforeTheLastFileQuestionWithNothingDrawnSetsNothingAside) {
    PelorinHarness harness;
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    paintAStroke(harness);
    harness.stop();
    // second run: asked, nothing drawn, stopped without an answer
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    ASSERT_NE(harness.waitForSheet(), nullptr);
    harness.stop();

    // third run: asked again, and no empty drawing is kept
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    QMessageBox* notice = harness.waitForSheet();
    ASSERT_NE(notice, nullptr);
    const std::string said = notice->text().toStdString();
    EXPECT_NE(said.find("asked again"), std::string::npos) << said;
    EXPECT_EQ(said.find("kept as"), std::string::npos) << said;
    harness.stop();
    EXPECT_EQ(StoredStrokeCount(harness.recoveryFile()), 1);
    for (const auto& entry : fs::directory_iterator(harness.cachesFolder())) {
        EXPECT_NE(entry.path().filename().string().rfind("unanswered-", 0), 0u) << entry.path();
    }
}

TEST(AppStart, WhatKilledRunsLeftInTheTemporaryFolderGoesAtTheNextStartButACopiedLayerStays) {
    // the temporary folder of this test alone: the library makes it in the runtime folder
    pelorin_test::TempDir runtime;
    chmod(runtime.path().c_str(), 0700);
    EnvSetting runtimeFolder("XDG_RUNTIME_DIR", runtime.path().c_str());
    const fs::path temporary = runtime.path() / "pelorin";
    fs::create_directory(temporary);
    chmod(temporary.c_str(), 0700);
    // two replay copies and a copy of the clipboard file, left by runs that were killed
    const char* const leftovers[] = {"1765780000.000001.qvdb", "1765780000.000002.qvdb",
                                     "1765780000.000002.qvdb-journal", "copy.png.partial"};
    for (const char* name : leftovers) std::ofstream(temporary / name) << "left";
    std::ofstream(temporary / "copy.png") << "the copied layer";

    PelorinHarness harness;
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    ASSERT_EQ(getTempPath(), temporary.string());
    for (const char* name : leftovers) EXPECT_FALSE(fs::exists(temporary / name)) << name;
    EXPECT_EQ(FileBytes(temporary / "copy.png"), "the copied layer");
}

struct HostileFile {
    const char* name;
    // puts the file in place for the harness's account; gives the guard of a FIFO it put there,
    // under which the application starts
    std::function<std::unique_ptr<pelorin_test::GuardedFifo>(PelorinHarness& harness)> plant;
    const char* says;
};

void PrintTo(const HostileFile& f, std::ostream* os) { *os << f.name; }

class HostileListsAndSettings : public ::testing::TestWithParam<HostileFile> {};

TEST_P(HostileListsAndSettings, AreSkippedWithALineAndTheStartGoesOn) {
    PelorinHarness harness;
    const std::unique_ptr<pelorin_test::GuardedFifo> fifo = GetParam().plant(harness);
    if (fifo) {
        ASSERT_TRUE(fifo->made());
    }
    AppController::StartStatus status = AppController::StartStatus::Running;
    ::testing::internal::CaptureStderr();
    // the start reads the lists and settings before it returns, with the window set up
    const bool waited = pelorin_test::ReaderWaitedOn(fifo.get(), [&] { status = harness.start(); });
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(waited) << "a reader waited on the FIFO";
    ASSERT_EQ(status, AppController::StartStatus::Running);
    EXPECT_NE(log.find(GetParam().says), std::string::npos) << log.substr(0, 2000);
    // the bounds hold: the favourites are no more than a list holds, the recent documents no
    // more than the menu shows
    EXPECT_LE(harness.mainView()->getBrushesBar()->getNames().size(), 100u);
    EXPECT_LE(harness.controller().recentDocuments().size(), AppController::kMaxRecentDocuments);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileListsAndSettings,
    ::testing::Values(HostileFile{"FavouritesAsAFifo",
                                  [](PelorinHarness& h) {
                                      return std::make_unique<pelorin_test::GuardedFifo>(h.favouritesFile().string());
                                  },
                                  "favouritebrushconfig.txt is not read: it is a FIFO"},
                      HostileFile{"FavouritesOfTwoMillionNames",
                                  [](PelorinHarness& h) -> std::unique_ptr<pelorin_test::GuardedFifo> {
                                      std::ofstream out(h.favouritesFile());
                                      for (int i = 0; i < 2000000; ++i) out << "brush_1\n";
                                      return nullptr;
                                  },
                                  "favouritebrushconfig.txt: only its first 100 entries are read"},
                      HostileFile{"AHundredThousandRecentDocuments",
                                  [](PelorinHarness& h) -> std::unique_ptr<pelorin_test::GuardedFifo> {
                                      fs::create_directories(h.root() / "config" / "Pelorin");
                                      std::ofstream out(h.root() / "config" / "Pelorin" / "Pelorin.conf");
                                      out << "[General]\nRecentDocuments=";
                                      for (int i = 0; i < 100000; ++i) {
                                          out << (i > 0 ? ", " : "") << "/home/someone/drawing-" << i << ".qvdb";
                                      }
                                      out << "\n";
                                      return nullptr;
                                  },
                                  "Pelorin.conf are not read: it holds"}),
    [](const ::testing::TestParamInfo<HostileFile>& info) { return std::string(info.param.name); });

TEST(AppStart, ALastFileThatCannotBeOpenedIsSaidAndKeptAsideAndNotOfferedAgain) {
    PelorinHarness harness;
    fs::create_directories(harness.cachesFolder());
    {
        // a sound SQLite file that is no drawing, left as the copy to ask about
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(harness.recoveryFile().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE Notes(x); INSERT INTO Notes VALUES (1);", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    QMessageBox* question = harness.waitForSheet();
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(PelorinHarness::answer(question, "Open"));
    QMessageBox* notice = harness.waitForSheet();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), "The last drawing cannot be opened.");
    EXPECT_TRUE(notice->informativeText().contains("kept as")) << notice->informativeText().toStdString();
    PelorinHarness::answer(notice, "OK");
    ASSERT_NE(harness.drawView()->getCanvas(), nullptr);
    harness.stop();
    EXPECT_FALSE(fs::exists(harness.recoveryFile()));

    // kept aside, it is not offered again as never answered: the next start sets nothing aside
    int unopened = 0;
    for (const auto& entry : fs::directory_iterator(harness.cachesFolder())) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name.rfind("unanswered-", 0), 0u) << name;
        if (name.rfind("unopened-", 0) == 0) ++unopened;
    }
    EXPECT_EQ(unopened, 1);
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    harness.stop();
    for (const auto& entry : fs::directory_iterator(harness.cachesFolder())) {
        EXPECT_NE(entry.path().filename().string().rfind("unanswered-", 0), 0u) << entry.path();
    }
}

// Why the recovery copy cannot be made at the next start; what makes it so lives as long as that
// run.
struct RefusedRecoveryCopy {
    const char* name;
    std::function<std::unique_ptr<FileSizeLimit>(PelorinHarness&)> refuse;
    // the working file takes strokes still; one that does not is said as well, with the offer
    // of Save As
    bool writable;
    // a folder at the copy's name is set aside, kept
    bool folderKept;
    // what the one notice says of the copy: that it failed, or the limit that kept it from
    // being made, said with the drawing that can no longer be written
    const char* says;
};

void PrintTo(const RefusedRecoveryCopy& c, std::ostream* os) { *os << c.name; }

class RecoveryCopyRefused : public ::testing::TestWithParam<RefusedRecoveryCopy> {};

TEST_P(RecoveryCopyRefused, IsSaidAndTheLastDrawingIsShownAsItIs) {
    PelorinHarness harness;
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    paintAStroke(harness);
    harness.stop();
    std::unique_ptr<FileSizeLimit> limit = GetParam().refuse(harness);

    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    QMessageBox* sheet = harness.waitForSheet();
    ASSERT_NE(sheet, nullptr);
    const QString said = sheet->text() + "\n" + sheet->informativeText();
    ASSERT_TRUE(PelorinHarness::answer(sheet, "OK") || PelorinHarness::answer(sheet, "Cancel"));
    EXPECT_TRUE(said.contains(GetParam().says)) << said.toStdString();
    EXPECT_TRUE(said.contains("opened as it is")) << said.toStdString();
    EXPECT_EQ(said.contains("can no longer be written"), !GetParam().writable) << said.toStdString();
    // the stroke shows once the canvas has read its layers, before the window comes to rest
    const CCPoint stroke(440, static_cast<float>(harness.viewHeight()) / 2);
    auto shown = [&] { return !pelorin_test::isWhite(harness.pixel(stroke)); };
    harness.waitUntil([&] { return shown() || !pel2d::CCDisplayChanges::frameIsDue(false); });
    EXPECT_TRUE(shown()) << "the drawing opened as it is is not shown";
    // no question about the last file: it is open already; and no second notice
    QTest::qWait(AppController::kLastFileQuestionDelayMs + 300);
    EXPECT_EQ(harness.sheet(), nullptr);
    EXPECT_TRUE(harness.controller().sourcePath().empty());
    harness.stop();
    limit.reset();
    // nothing was deleted: the last drawing is still the working file
    EXPECT_EQ(StoredStrokeCount(harness.workingFile()), 1);
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(harness.cachesFolder())) {
        if (entry.path().filename().string().rfind("recovery-kept-", 0) == 0 && fs::exists(entry.path() / "inside")) {
            ++kept;
        }
    }
    EXPECT_EQ(kept, GetParam().folderKept ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(AtTheNextStart, RecoveryCopyRefused,
                         ::testing::Values(RefusedRecoveryCopy{"ItsNameTakenByAFolder",
                                                               [](PelorinHarness& h) {
                                                                   // the copy cannot be renamed into place
                                                                   fs::create_directories(h.recoveryFile() / "inside");
                                                                   return std::unique_ptr<FileSizeLimit>();
                                                               },
                                                               true, true, "could not be copied for recovery"},
                                           RefusedRecoveryCopy{"AFileSizeLimitBelowTheDrawingsSize",
                                                               [](PelorinHarness& h) {
                                                                   return std::make_unique<FileSizeLimit>(
                                                                       true, fs::file_size(h.workingFile()) / 2);
                                                               },
                                                               false, false, "file-size limit"}),
                         [](const ::testing::TestParamInfo<RefusedRecoveryCopy>& info) {
                             return std::string(info.param.name);
                         });

struct BadWorkingFile {
    const char* name;
    std::string bytes;
};

void PrintTo(const BadWorkingFile& c, std::ostream* os) { *os << c.name; }

class BadWorkingFiles : public ::testing::TestWithParam<BadWorkingFile> {};

TEST_P(BadWorkingFiles, AreKeptAsideAndANewDrawingBegins) {
    PelorinHarness harness;
    fs::create_directories(harness.cachesFolder());
    { std::ofstream(harness.workingFile(), std::ios::binary) << GetParam().bytes; }
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    QMessageBox* notice = harness.waitForSheet();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().contains("no sound drawing")) << notice->text().toStdString();
    ASSERT_NE(harness.drawView()->getCanvas(), nullptr);
    harness.stop();
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(harness.cachesFolder())) {
        if (entry.path().filename().string().rfind("damaged-", 0) == 0 && FileBytes(entry.path()) == GetParam().bytes) {
            ++kept;
        }
    }
    EXPECT_EQ(kept, 1);
}

INSTANTIATE_TEST_SUITE_P(WorkingFiles, BadWorkingFiles,
                         ::testing::Values(BadWorkingFile{"NotADrawing", "not a drawing"},
                                           BadWorkingFile{"DamagedDrawing", std::string("SQLite format 3\0", 16) +
                                                                                std::string(4080, '\x5a')}),
                         [](const ::testing::TestParamInfo<BadWorkingFile>& info) {
                             return std::string(info.param.name);
                         });

TEST(AppStart, AnEngineThatCannotStartIsSaidAndTheStartFails) {
    // a resources folder without the brush package
    PelorinHarness harness;
    const fs::path resources = harness.root() / "resources";
    fs::create_directories(resources);
    for (const auto& entry : fs::directory_iterator(PELORIN_RESOURCE_DIR)) {
        if (entry.path().filename() != "brush.dat") {
            fs::copy(entry.path(), resources / entry.path().filename(), fs::copy_options::recursive);
        }
    }
    HarnessOptions options;
    options.resourceFolder = resources.string();
    EXPECT_EQ(harness.start(options), AppController::StartStatus::EngineFailed);
    const QString failure = harness.controller().startFailure();
    EXPECT_TRUE(failure.contains("brush")) << failure.toStdString();
    EXPECT_NE(startFailureBox(), nullptr);
    EXPECT_NE(AppController::exitCode(AppController::StartStatus::EngineFailed), 0);
    harness.stop();
}

TEST(AppStart, AnImageNamedOnTheCommandLineIsCentredInTheView) {
    PelorinHarness harness;
    const fs::path photo = harness.root() / "photo.png";
    std::vector<unsigned char> red;
    for (int i = 0; i < 64 * 32; ++i) red.insert(red.end(), {255, 0, 0, 255});
    ASSERT_TRUE(pelorin_test::WritePng(photo.string(), red, 64, 32));
    HarnessOptions options;
    options.files = {QString::fromStdString(photo.string())};
    ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);
    ASSERT_EQ(ZPD_Layer_GetCount(harness.drawView()->getCanvas()), 2);

    // the image, 64 x 32, over the view's centre and nowhere else around it
    const float cx = harness.view().width() / 2.0f;
    const float cy = static_cast<float>(harness.viewHeight()) / 2;
    auto isRed = [&](float x, float y) {
        const QColor c = harness.pixel(CCPoint(x, y));
        return c.red() > 200 && c.green() < 60 && c.blue() < 60;
    };
    EXPECT_TRUE(harness.waitUntil([&] { return isRed(cx, cy); })) << "the view's centre shows no image";
    for (const auto& at : {CCPoint(cx - 24, cy - 10), CCPoint(cx + 24, cy + 10)}) EXPECT_TRUE(isRed(at.x, at.y));
    for (const auto& at : {CCPoint(cx - 48, cy), CCPoint(cx + 48, cy), CCPoint(cx, cy - 28), CCPoint(cx, cy + 28)}) {
        EXPECT_FALSE(isRed(at.x, at.y)) << at.x - cx << ", " << at.y - cy;
    }
}

TEST(AppStart, ADrawingNamedOnTheCommandLineOpensUntitledByItsName) {
    PelorinHarness harness;
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    paintAStroke(harness);
    harness.stop();
    const fs::path sketch = harness.documentsFolder() / "sketch.v2.qvdb";
    fs::copy_file(harness.workingFile(), sketch);

    HarnessOptions options;
    options.files = {QString::fromStdString(sketch.string()), "/no/such/drawing.qvdb"};
    ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);
    EXPECT_EQ(harness.window().windowTitle(), "sketch");
    // opened from outside the application: the next Save asks where
    EXPECT_EQ(harness.drawView()->getSaveFilePath(), "");
    harness.stop();
    EXPECT_EQ(StoredStrokeCount(harness.workingFile()), 1);
    EXPECT_EQ(StoredStrokeCount(sketch), 1);
}

TEST(AppStart, ARecoveredDrawingCountsAsChangedSoNewAsksFirst) {
    const struct {
        const char* name;
        bool copyRefused;  // the recovery copy cannot be made: the last drawing opens as it is
    } routes[] = {{"the last file opened", false}, {"the working file opened as it is", true}};
    for (const auto& route : routes) {
        SCOPED_TRACE(route.name);
        PelorinHarness harness;
        ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
        paintAStroke(harness);
        harness.stop();
        if (route.copyRefused) fs::create_directories(harness.recoveryFile() / "inside");

        ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
        QMessageBox* sheet = harness.waitForSheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(PelorinHarness::answer(sheet, route.copyRefused ? "OK" : "Open"));
        ASSERT_TRUE(harness.waitUntil([&] { return harness.sheet() == nullptr; }));
        harness.key(Qt::Key_N, Qt::ControlModifier);
        QMessageBox* question = harness.waitForSheet();
        ASSERT_NE(question, nullptr) << "the recovered drawing was replaced without a question";
        EXPECT_EQ(question->informativeText(), "Do you want to save?");
        ASSERT_TRUE(PelorinHarness::answer(question, "Cancel"));
        harness.stop();
        EXPECT_EQ(StoredStrokeCount(harness.workingFile()), 1);
    }
}

TEST(AppStart, AnImageNamedOnTheCommandLineIsAskedAboutBeforeTheLastDrawingReplacesIt) {
    PelorinHarness harness;
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    paintAStroke(harness);
    harness.stop();
    const fs::path photo = harness.root() / "photo.png";
    ASSERT_TRUE(pelorin_test::WritePng(photo.string(), std::vector<unsigned char>(32 * 16 * 4, 200), 32, 16));
    HarnessOptions options;
    options.files = {QString::fromStdString(photo.string())};
    ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);
    auto layers = [&] { return ZPD_Layer_GetCount(harness.drawView()->getCanvas()); };
    ASSERT_EQ(layers(), 2);

    // The sheet asking the question, once it shows; null after the wait.
    auto asked = [&](const char* question) {
        return harness.waitForSheet(
            [&](const QMessageBox& sheet) { return sheet.isVisible() && sheet.informativeText() == question; });
    };
    const char* const kLastFile = "Do you want to open the last file?";
    const char* const kSave = "Do you want to save?";

    // Open, then Cancel about the picture: back to the question, the picture kept
    ASSERT_TRUE(PelorinHarness::answer(asked(kLastFile), "Open"));
    ASSERT_TRUE(PelorinHarness::answer(asked(kSave), "Cancel"));
    ASSERT_NE(asked(kLastFile), nullptr);
    EXPECT_EQ(layers(), 2);
    // Save with its panel cancelled: nothing was saved, so the question comes again
    ASSERT_TRUE(PelorinHarness::answer(asked(kLastFile), "Open"));
    ASSERT_TRUE(PelorinHarness::answer(asked(kSave), "Save"));
    QFileDialog* panel = harness.waitForPanel("SavePanel");
    ASSERT_NE(panel, nullptr);
    panel->reject();
    ASSERT_NE(asked(kLastFile), nullptr);
    EXPECT_EQ(layers(), 2);
    // Save into a file: the picture's drawing is kept there, then the last drawing opens
    ASSERT_TRUE(PelorinHarness::answer(asked(kLastFile), "Open"));
    ASSERT_TRUE(PelorinHarness::answer(asked(kSave), "Save"));
    const fs::path kept = harness.documentsFolder() / "with-photo.qvdb";
    ASSERT_TRUE(PelorinHarness::choose(harness.waitForPanel("SavePanel"), kept));
    EXPECT_TRUE(harness.waitUntil([&] { return layers() == 1; })) << "the last drawing did not open";
    EXPECT_EQ(harness.window().windowTitle(), "Untitled");
    EXPECT_EQ(harness.sheet(), nullptr);
    harness.stop();
    EXPECT_EQ(storedLayerCount(harness.workingFile()), 1);
    EXPECT_EQ(StoredStrokeCount(harness.workingFile()), 1);
    EXPECT_EQ(storedLayerCount(kept), 2) << "the picture's layer was not saved";
    EXPECT_FALSE(fs::exists(harness.recoveryFile()));
}

TEST(AppStart, FilesNamedOnTheCommandLineAreJudgedByWhatTheyHold) {
    pelorin_test::TempDir folder;
    // a drawing named as a picture, made by a run of its own
    const fs::path drawing = folder.path() / "sketch.png";
    {
        PelorinHarness maker;
        ASSERT_EQ(maker.start(), AppController::StartStatus::Running);
        paintAStroke(maker);
        maker.stop();
        fs::copy_file(maker.workingFile(), drawing);
    }
    const fs::path picture = folder.path() / "picture.dat";
    ASSERT_TRUE(pelorin_test::WritePng(picture.string(), std::vector<unsigned char>(32 * 16 * 4, 200), 32, 16));
    const fs::path notes = folder.path() / "notes.dat";
    std::ofstream(notes) << "a shopping list";
    const fs::path pipe = folder.path() / "pipe.dat";
    pelorin_test::GuardedFifo fifo(pipe.string());
    ASSERT_TRUE(fifo.made());

    const struct {
        fs::path file;
        int layers;
        const char* title;
        const char* notice;                // what the notice in the window says; null: none
        pelorin_test::GuardedFifo* guard;  // the file's guard when it is a FIFO
    } cases[] = {
        {picture, 2, "Untitled", nullptr, nullptr},
        {drawing, 1, "sketch", nullptr, nullptr},
        {notes, 1, "Untitled", "it is neither a Pelorin drawing nor an image Pelorin can read", nullptr},
        {pipe, 1, "Untitled", "it is a FIFO, not a regular file", &fifo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        PelorinHarness harness;
        HarnessOptions options;
        options.files = {QString::fromStdString(c.file.string())};
        AppController::StartStatus status = AppController::StartStatus::Running;
        QMessageBox* notice = nullptr;
        // the file is judged once the window runs, or has said why it is not opened
        const bool waited = pelorin_test::ReaderWaitedOn(c.guard, [&] {
            status = harness.start(options);
            if (status == AppController::StartStatus::Running && c.notice != nullptr) notice = harness.waitForSheet();
        });
        EXPECT_FALSE(waited) << "a reader waited on the FIFO";
        ASSERT_EQ(status, AppController::StartStatus::Running);
        EXPECT_EQ(ZPD_Layer_GetCount(harness.drawView()->getCanvas()), c.layers);
        EXPECT_EQ(harness.window().windowTitle(), c.title);
        if (c.notice == nullptr) {
            EXPECT_EQ(harness.sheet(), nullptr);
            continue;
        }
        ASSERT_NE(notice, nullptr) << "nothing was said in the window";
        EXPECT_EQ(notice->text(), "The file cannot be opened.");
        EXPECT_EQ(notice->informativeText(), QString::fromStdString(c.file.string()) + ": " + c.notice + ".");
    }
}
