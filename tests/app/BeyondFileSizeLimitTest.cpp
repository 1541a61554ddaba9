// A drawing larger than the process may write to a file (its file-size limit, `ulimit -f`, lies
// below the drawing's size) opens on every route the window offers: no working copy of it can be
// written, and it is shown as it is, as a drawing that can no longer be written, the file left as
// it was, with one notice that names the limit. The notices of such a start each take the
// keyboard when they come: Return, Space or Escape, typed into whatever window the window system
// gives the keyboard to, answers them without a click.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "AppController.h"
#include "CITableView.h"
#include "CITableViewCell.h"
#include "DrawView.h"
#include "GLContextScope.h"
#include "LayerPanel.h"
#include "LayerPosBar.h"
#include "MainView.h"
#include "FileSizeLimit.h"
#include "FrameChecks.h"
#include "ImageFiles.h"
#include "MainWindow.h"
#include "PelorinHarness.h"
#include "SaidLine.h"
#include "kestrum/kestrum.h"

using pel2d::CCPoint;
using pelorin_test::FileBytes;
using pelorin_test::HarnessOptions;
using pelorin_test::PelorinHarness;
namespace fs = std::filesystem;

namespace {

// The rows of strokes a drawing gets, each across most of the view: enough cells that the
// drawing is several times the size of a new one.
constexpr int kStrokeRows = 6;
constexpr float kRowStep = 40;

class BeyondTheLimit {
public:
    // Paints a drawing in a run of its own; the working file holds it when the run stops.
    void paintARun() {
        ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
        const float y = firstRow();
        for (int row = 0; row < kStrokeRows; ++row) {
            harness.drag(CCPoint(200, y + row * kRowStep), CCPoint(900, y + row * kRowStep), 20);
        }
        harness.pumpFrames(2);
        harness.stop();
    }
    float firstRow() { return static_cast<float>(harness.viewHeight()) / 2 - 100; }
    // The drawing shows once the canvas has read its layers.
    bool drawingShown() {
        const CCPoint stroke(550, firstRow());
        return harness.waitUntil([&] { return !pelorin_test::isWhite(harness.pixel(stroke)); });
    }
    // A limit half the drawing's size, which a new drawing keeps well below.
    std::unique_ptr<FileSizeLimit> limitBelow(const fs::path& drawing) {
        limitBytes = fs::file_size(drawing) / 2;
        return std::make_unique<FileSizeLimit>(true, limitBytes);
    }

    PelorinHarness harness;
    uintmax_t limitBytes = 0;
};

// ---- every route that opens a drawing ----------------------------------------------------------

class OpenBeyondTheLimit;

struct Route {
    const char* name;
    // Opens the drawing at path (a copy of the last run's drawing) under the limit; the last
    // drawing's route opens the last run's drawing itself.
    std::function<void(OpenBeyondTheLimit&, const fs::path&)> open;
    // The name of the file the painter names (the application's title says it), or null for the
    // last run's drawing.
    const char* named;
};

// A name a hostile author chose: escape sequences, a bell and a line break forging a line.
const char kHostileName[] = "large\x1b]0;owned\x07\nFORGED by the name.qvdb";
const char kForged[] = "FORGED by the name";

void PrintTo(const Route& route, std::ostream* out) { *out << route.name; }

class OpenBeyondTheLimit : public ::testing::TestWithParam<Route>, public BeyondTheLimit {
public:
    void TearDown() override { harness.stop(); }
};

const Route kRoutes[] = {
    {"CommandLine",
     [](OpenBeyondTheLimit& t, const fs::path& drawing) {
         HarnessOptions options;
         options.files = {QString::fromStdString(drawing.string())};
         ASSERT_EQ(t.harness.start(options), AppController::StartStatus::Running);
     },
     kHostileName},
    {"OpenPanel",
     [](OpenBeyondTheLimit& t, const fs::path& drawing) {
         ASSERT_EQ(t.harness.start(), AppController::StartStatus::Running);
         t.harness.controller().openButtonPressed();
         ASSERT_TRUE(PelorinHarness::choose(t.harness.waitForPanel("OpenPanel"), drawing));
     },
     "large.qvdb"},
    {"LastDrawing",
     [](OpenBeyondTheLimit& t, const fs::path&) { ASSERT_EQ(t.harness.start(), AppController::StartStatus::Running); },
     nullptr},
};

}  // namespace

TEST_P(OpenBeyondTheLimit, ShowsTheDrawingUnwritableAndTheNoticeNamesTheLimitAndTheFile) {
    paintARun();
    fs::path drawing = harness.workingFile();
    if (GetParam().named != nullptr) {
        drawing = harness.root() / GetParam().named;
        fs::copy_file(harness.workingFile(), drawing);
        harness.forgetLastDrawing();
    }
    const std::string before = FileBytes(drawing);
    std::unique_ptr<FileSizeLimit> limit = limitBelow(drawing);

    testing::internal::CaptureStderr();
    GetParam().open(*this, drawing);
    QMessageBox* notice = HasFatalFailure() ? nullptr : harness.waitForSheet();
    const std::string stderrSaid = testing::internal::GetCapturedStderr();
    if (HasFatalFailure()) return;
    ASSERT_NE(notice, nullptr) << "nothing was said";
    const QString said = notice->text() + "\n" + notice->informativeText();
    EXPECT_TRUE(said.contains("file-size limit")) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::number(limitBytes) + " bytes")) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::number(before.size()) + " bytes")) << said.toStdString();
    EXPECT_TRUE(said.contains("opened as it is")) << said.toStdString();
    EXPECT_FALSE(said.contains("cannot be opened")) << said.toStdString();
    // The window's own sentences keep their line breaks, on the window and on standard error;
    // the file's name is quoted, its own line break escaped.
    const QString quoted = QString::fromStdString(said_line::windowLine(drawing.string()));
    for (const std::string& text : {said.toStdString(), stderrSaid}) {
        EXPECT_NE(text.find(".\nTo paint on it"), std::string::npos) << text;
        EXPECT_EQ(text.find("\\x0aTo paint on it"), std::string::npos) << text;
        EXPECT_EQ(text.find(std::string("\n") + kForged), std::string::npos) << text;
        EXPECT_NE(text.find(quoted.toStdString()), std::string::npos) << text;
    }
    ASSERT_TRUE(PelorinHarness::answer(notice, "Cancel") || PelorinHarness::answer(notice, "OK"));

    EXPECT_TRUE(drawingShown()) << "the drawing is not shown";
    EXPECT_EQ(ZPD_GetStoreState(harness.drawView()->getCanvas()), ZPD_STORE_WRITE_FAILED);
    if (GetParam().named != nullptr) {
        EXPECT_EQ(
            harness.window().windowTitle().toStdString(),
            said_line::windowLine(std::string(GetParam().named).substr(0, std::string(GetParam().named).find('.'))));
    }
    harness.stop();
    limit.reset();
    EXPECT_TRUE(FileBytes(drawing) == before) << "the drawing's file was changed";
}

INSTANTIATE_TEST_SUITE_P(Routes, OpenBeyondTheLimit, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

// ---- a drawing that would have to be changed to be opened ---------------------------------------

namespace {

// The entries of a folder, with their bytes.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(folder))
        entries.push_back(e.path().filename().string() + " " + FileBytes(e.path()));
    std::sort(entries.begin(), entries.end());
    return entries;
}

class ChangedToBeOpenedBeyondTheLimit : public ::testing::Test, public BeyondTheLimit {
public:
    void TearDown() override { harness.stop(); }
};

}  // namespace

TEST_F(ChangedToBeOpenedBeyondTheLimit, IsRefusedNamingTheLimitAndItsFolderIsLeftAsItWas) {
    // a drawing of an older schema: opening it to write would add the columns it lacks
    paintARun();
    const fs::path folder = harness.root() / "drawings";
    fs::create_directory(folder);
    const fs::path drawing = folder / "older.qvdb";
    fs::copy_file(harness.workingFile(), drawing);
    harness.forgetLastDrawing();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(drawing.c_str(), &db), SQLITE_OK);
        const int rc =
            sqlite3_exec(db, "ALTER TABLE EventDataInfo DROP COLUMN FileNameFrom", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK);
    }
    const std::vector<std::string> before = entriesOf(folder);
    std::unique_ptr<FileSizeLimit> limit = limitBelow(drawing);

    HarnessOptions options;
    options.files = {QString::fromStdString(drawing.string())};
    ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);
    QMessageBox* notice = harness.waitForSheet();
    ASSERT_NE(notice, nullptr) << "nothing was said";
    const QString said = notice->text() + "\n" + notice->informativeText();
    EXPECT_TRUE(said.contains("cannot be opened")) << said.toStdString();
    EXPECT_TRUE(said.contains("file-size limit")) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::number(limitBytes) + " bytes")) << said.toStdString();
    harness.stop();
    limit.reset();
    EXPECT_TRUE(entriesOf(folder) == before) << "the drawing or its folder was changed";
}

// ---- the notices of a start answer the keyboard ----------------------------------------------------

namespace {

struct AnswerKey {
    const char* name;
    Qt::Key key;
};

void PrintTo(const AnswerKey& key, std::ostream* out) { *out << key.name; }

class StartNoticesBeyondTheLimit : public ::testing::TestWithParam<AnswerKey>, public BeyondTheLimit {
public:
    void TearDown() override { harness.stop(); }

    // The dialog the window system gives the keyboard to, when it is one of the application's that
    // is open; null otherwise.
    static QWidget* dialogWithTheKeyboard() {
        QWidget* active = QApplication::activeWindow();
        QWindow* focus = QGuiApplication::focusWindow();
        const bool dialog = qobject_cast<QDialog*>(active) != nullptr && active->isVisible();
        return dialog && focus != nullptr && focus == active->windowHandle() ? active : nullptr;
    }
};

const AnswerKey kAnswerKeys[] = {{"Return", Qt::Key_Return}, {"Space", Qt::Key_Space}, {"Escape", Qt::Key_Escape}};

}  // namespace

TEST_P(StartNoticesBeyondTheLimit, EachAnswersTheKeyboardWithoutAClick) {
    // the last drawing beyond the limit, and a file on the command line that cannot be opened:
    // two notices at the start
    paintARun();
    std::unique_ptr<FileSizeLimit> limit = limitBelow(harness.workingFile());
    HarnessOptions options;
    options.files = {QString::fromStdString((harness.root() / "absent.qvdb").string())};
    ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);
    ASSERT_NE(harness.waitForSheet(), nullptr);

    // Each key goes where the window system sends the keyboard. A notice's "Save As..." opens the
    // save panel, which Escape closes.
    int noticesAnswered = 0;
    int panelsToClose = 0;
    for (int round = 0; round < 6 && (noticesAnswered < 2 || panelsToClose > 0); ++round) {
        QWidget* dialog = nullptr;
        harness.waitUntil([&] { return (dialog = dialogWithTheKeyboard()) != nullptr; });
        ASSERT_NE(dialog, nullptr) << "no notice has the keyboard (" << noticesAnswered << " answered)";
        auto* notice = qobject_cast<QMessageBox*>(dialog);
        QString pressed;
        if (notice != nullptr) {
            QObject::connect(notice, &QMessageBox::buttonClicked, [&](QAbstractButton* b) { pressed = b->text(); });
        }
        const QPointer<QWidget> answered(dialog);
        QTest::keyClick(QGuiApplication::focusWindow(), notice != nullptr ? GetParam().key : Qt::Key_Escape);
        ASSERT_TRUE(harness.waitUntil([&] { return answered.isNull() || !answered->isVisible(); }))
            << "the key did not answer " << dialog->windowTitle().toStdString();
        if (notice == nullptr) {
            --panelsToClose;
            continue;
        }
        ++noticesAnswered;
        if (pressed == "Save As...") ++panelsToClose;
    }
    EXPECT_EQ(noticesAnswered, 2);
    EXPECT_EQ(panelsToClose, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, StartNoticesBeyondTheLimit, ::testing::ValuesIn(kAnswerKeys),
                         [](const ::testing::TestParamInfo<AnswerKey>& info) { return std::string(info.param.name); });

// ---- a limit the drawing reaches while it is painted ---------------------------------------------

namespace {

// The room the working file has once the limit is set: a few pages, none for a picture's cells.
constexpr uintmax_t kRoom = 4 * 4096;
// The sides of the pictures imported: noise, which no encoding makes smaller. The first makes the
// working file larger than the second's file, so that the second can be copied under the limit.
constexpr int kFirstPicture = 320;
constexpr int kSecondPicture = 192;

class ReachedWhilePainted;

// What the painter does once the limit stopped the import, and what the window then shows.
struct AfterTheLimit {
    const char* name;
    std::function<void(ReachedWhilePainted&)> check;
};

void PrintTo(const AfterTheLimit& after, std::ostream* out) { *out << after.name; }

// A stroke on the bottom layer, away from the pictures; a picture imported above it; the limit
// set with room for a few pages; a second picture imported, whose cells the file cannot take: the
// window says the file can no longer be written, the picture shown.
class ReachedWhilePainted : public ::testing::TestWithParam<AfterTheLimit>, public BeyondTheLimit {
public:
    void SetUp() override {
        ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
        stroke = CCPoint(550, static_cast<float>(harness.viewHeight()) / 2 + 260);
        harness.drag(CCPoint(400, stroke.y), CCPoint(700, stroke.y), 20);
        ASSERT_TRUE(harness.waitUntil([&] { return !pelorin_test::isWhite(harness.pixel(stroke)); }));
        strokeLayer = ZPD_Layer_GetActive(canvas());
        ASSERT_TRUE(importNoise(kFirstPicture, "first.png"));
        ASSERT_EQ(waitForWrites(), ZPD_STORE_WRITABLE);
        fileLayers = layerRows();
        shownLayers = ZPD_Layer_GetCount(canvas());

        limitBytes = fs::file_size(harness.workingFile()) + kRoom;
        limit = std::make_unique<FileSizeLimit>(true, limitBytes);
        testing::internal::CaptureStderr();
        const bool imported = importNoise(kSecondPicture, "second.png");
        waitForWrites();
        notice = harness.waitForSheet(
            [](const QMessageBox& sheet) { return sheet.informativeText().contains("can no longer be written"); });
        said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(imported) << "the picture was refused";
        ASSERT_NE(notice, nullptr) << "the window said nothing of the limit";
        ASSERT_EQ(ZPD_GetStoreState(canvas()), ZPD_STORE_WRITE_FAILED);
    }
    void TearDown() override {
        harness.stop();
        limit.reset();
    }

    CanvasHandle canvas() { return harness.drawView()->getCanvas(); }
    int waitForWrites() {
        GLContextScope context;
        return ZPD_WaitForWrites(canvas());
    }
    // Engine work done as the shell does it, then frames to show it.
    template <class F>
    void gl(F f) {
        pelorin_test::gl(f);
        harness.pumpFrames(2);
    }
    // Imports a picture of noise of that side, written to a file of that name.
    bool importNoise(int side, const char* name) {
        std::vector<unsigned char> rgba(size_t(side) * side * 4);
        std::mt19937 noise{static_cast<std::mt19937::result_type>(side)};
        for (unsigned char& byte : rgba) byte = static_cast<unsigned char>(noise());
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0xFF;
        const fs::path picture = harness.root() / name;
        return pelorin_test::WritePng(picture.string(), rgba, side, side) &&
               harness.controller().openFile(QString::fromStdString(picture.string()));
    }
    // The working file's layers, not deleted: id, visibility, opacity, order.
    std::vector<std::string> layerRows() {
        sqlite3* db = nullptr;
        std::vector<std::string> rows;
        if (sqlite3_open_v2(harness.workingFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT layerID, bVisible, nAlpha, dOrder FROM Layer WHERE bDelete = 0 ORDER BY 1",
                               -1, &st, nullptr);
            while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
                std::string row;
                for (int i = 0; i < 4; ++i)
                    row += std::string(i > 0 ? " " : "") + (const char*)sqlite3_column_text(st, i);
                rows.push_back(row);
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return rows;
    }
    // The notice answered: the window is the painter's again.
    void answerTheNotice() {
        ASSERT_TRUE(PelorinHarness::answer(notice, "Cancel"));
        ASSERT_TRUE(harness.waitUntil([&] { return harness.sheet() == nullptr; }));
    }
    // The layer panel's row of a layer.
    CITableViewCell* rowOf(int layer) {
        harness.pumpFrames(2);
        CITableView* table = harness.mainView()->getLayerPanel()->getTable();
        const int row = ZPD_Layer_GetCount(canvas()) - 1 - ZPD_Layer_GetOrder(canvas(), layer);
        return dynamic_cast<CITableViewCell*>(table->cellAtIndex(static_cast<unsigned>(row)));
    }

    std::unique_ptr<FileSizeLimit> limit;
    QMessageBox* notice = nullptr;
    std::string said;  // standard error, from the second import to the notice
    CCPoint stroke;
    int strokeLayer = 0;
    std::vector<std::string> fileLayers;  // before the second import
    int shownLayers = 0;
};

// The tag of a row's eye (DrawViewLayers.cpp).
constexpr int kEyeTag = 456;

const AfterTheLimit kAfterTheLimit[] = {
    {"TheNoticeKeepsItsLineBreaksAndNamesTheLimit",
     [](ReachedWhilePainted& t) {
         const std::string shown = t.notice->informativeText().toStdString();
         const std::string limit = "file-size limit (ulimit -f) of " + std::to_string(t.limitBytes) + " bytes";
         for (const std::string& text : {shown, t.said}) {
             EXPECT_NE(text.find("taken away).\nNothing more is recorded"), std::string::npos) << text;
             EXPECT_EQ(text.find("\\x0a"), std::string::npos) << text;
             EXPECT_NE(text.find(limit), std::string::npos) << text;
         }
     }},
    {"TheImportLeavesNoLayerInTheFile",
     [](ReachedWhilePainted& t) {
         EXPECT_EQ(ZPD_Layer_GetCount(t.canvas()), t.shownLayers + 1) << "the picture is not shown";
         EXPECT_EQ(t.layerRows(), t.fileLayers) << "the file holds a layer of the import it lacks";
     }},
    {"AnEyeClickedLeavesThePanelTheCanvasAndTheFileAgreeing",
     [](ReachedWhilePainted& t) {
         t.answerTheNotice();
         CITableViewCell* row = t.rowOf(t.strokeLayer);
         ASSERT_NE(row, nullptr);
         auto* eye = dynamic_cast<pel2d::extension::CCControlButton*>(row->getChildByTag(kEyeTag));
         ASSERT_NE(eye, nullptr);
         t.gl([&] { t.harness.drawView()->onLayerVisible(eye, 0); });
         const bool shown = ZPD_Layer_IsVisible(t.canvas(), t.strokeLayer);
         EXPECT_TRUE(shown) << "the canvas took a change the file cannot";
         row = t.rowOf(t.strokeLayer);
         ASSERT_NE(row, nullptr);
         eye = dynamic_cast<pel2d::extension::CCControlButton*>(row->getChildByTag(kEyeTag));
         ASSERT_NE(eye, nullptr);
         EXPECT_EQ(eye->isHighlighted(), !shown) << "the eye does not show what the canvas shows";
         t.harness.pumpFrames(4);
         EXPECT_FALSE(pelorin_test::isWhite(t.harness.pixel(t.stroke))) << "the layer is not shown";
         EXPECT_EQ(t.layerRows(), t.fileLayers) << "the file's layers changed";
         EXPECT_EQ(ZPD_GetUnrecordedEdits(t.canvas()), 1) << "the file lacks more than the import";
     }},
    {"AnOpacityLeavesTheSliderTheCanvasAndTheFileAgreeing",
     [](ReachedWhilePainted& t) {
         t.answerTheNotice();
         const int active = ZPD_Layer_GetActive(t.canvas());
         const int alpha = ZPD_Layer_GetAlpha(t.canvas(), active);
         CCMyControlSlider* slider = t.harness.mainView()->getLayerPosBar()->getAlphaSlider();
         ASSERT_NE(slider, nullptr);
         t.gl([&] {
             slider->setValue(0.4f);
             slider->sendActionsForControlEvents(pel2d::extension::CCControlEventTouchUpInside);
         });
         EXPECT_EQ(ZPD_Layer_GetAlpha(t.canvas(), active), alpha) << "the canvas took a change the file cannot";
         EXPECT_EQ(LayerPosBar::alphaForSliderValue(slider->getValue()), alpha)
             << "the slider does not show the canvas's opacity";
         EXPECT_EQ(t.layerRows(), t.fileLayers) << "the file's layers changed";
     }},
    {"AnOrderLeavesThePanelTheCanvasAndTheFileAgreeing",
     [](ReachedWhilePainted& t) {
         t.answerTheNotice();
         const int order = ZPD_Layer_GetOrder(t.canvas(), t.strokeLayer);
         t.gl([&] { t.harness.drawView()->tableCellMoved(ZPD_Layer_GetCount(t.canvas()) - 1 - order, 0); });
         EXPECT_EQ(ZPD_Layer_GetOrder(t.canvas(), t.strokeLayer), order) << "the canvas took a change the file cannot";
         CITableViewCell* row = t.rowOf(t.strokeLayer);
         ASSERT_NE(row, nullptr);
         EXPECT_EQ(row->getTag(), order) << "the panel does not show the canvas's order";
         EXPECT_EQ(t.layerRows(), t.fileLayers) << "the file's layers changed";
     }},
    {"SaveAsNamesTheLimit",
     [](ReachedWhilePainted& t) {
         t.answerTheNotice();
         const fs::path target = t.harness.documentsFolder() / "kept.qvdb";
         t.harness.controller().saveAsButtonPressed();
         ASSERT_TRUE(PelorinHarness::choose(t.harness.waitForPanel("SavePanel"), target));
         QMessageBox* failed = t.harness.waitForSheet(
             [](const QMessageBox& sheet) { return sheet.text() == "The drawing could not be saved."; });
         ASSERT_NE(failed, nullptr);
         const std::string text = failed->informativeText().toStdString();
         EXPECT_NE(text.find("file-size limit (ulimit -f) of " + std::to_string(t.limitBytes) + " bytes"),
                   std::string::npos)
             << text;
         EXPECT_EQ(text.find("could not be read whole"), std::string::npos) << text;
         EXPECT_FALSE(fs::exists(target)) << "something was left at the name";
     }},
    {"TheQuitNoticeCountsTheChangesTheFileLacks",
     [](ReachedWhilePainted& t) {
         t.answerTheNotice();
         const int lacked = ZPD_GetUnrecordedEdits(t.canvas());
         ASSERT_GE(lacked, 1);
         QAction* quit = nullptr;
         for (QAction* action : t.harness.controller().fileMenu()->actions())
             if (action->shortcut() == QKeySequence(QKeySequence::Quit)) quit = action;
         ASSERT_NE(quit, nullptr);
         quit->trigger();
         QMessageBox* asked = t.harness.waitForSheet(
             [](const QMessageBox& sheet) { return sheet.informativeText().contains("not in it"); });
         ASSERT_NE(asked, nullptr) << "Quit said nothing of what the file lacks";
         const std::string text = asked->informativeText().toStdString();
         const std::string count = lacked == 1 ? std::string("1 stroke or other change you see is not in it")
                                               : std::to_string(lacked) + " strokes or other changes you see are";
         EXPECT_NE(text.find(count), std::string::npos) << text;
         EXPECT_TRUE(t.harness.window().isVisible());
         ASSERT_TRUE(PelorinHarness::answer(asked, "Cancel"));
     }},
};

}  // namespace

TEST_P(ReachedWhilePainted, WhatTheWindowShowsIsWhatTheCanvasAndTheFileHold) { GetParam().check(*this); }

INSTANTIATE_TEST_SUITE_P(Steps, ReachedWhilePainted, ::testing::ValuesIn(kAfterTheLimit),
                         [](const ::testing::TestParamInfo<AfterTheLimit>& info) {
                             return std::string(info.param.name);
                         });
