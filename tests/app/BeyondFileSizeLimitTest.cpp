// A drawing larger than the process may write to a file (its file-size limit, `ulimit -f`, lies
// below the drawing's size) opens on every route the window offers: no working copy of it can be
// written, and it is shown as it is, as a drawing that can no longer be written, the file left as
// it was, with one notice that names the limit.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>

#include "AppController.h"
#include "DrawView.h"
#include "FileSizeLimit.h"
#include "FrameChecks.h"
#include "MainWindow.h"
#include "PelorinHarness.h"
#include "kestrum/kestrum.h"

using pel2d::CCPoint;
using pelorin_test::HarnessOptions;
using pelorin_test::PelorinHarness;
namespace fs = std::filesystem;

namespace {

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
    // the drawing is one the painter named, not the last run's: the application's title says it
    bool named;
};

void PrintTo(const Route& route, std::ostream* out) { *out << route.name; }

class OpenBeyondTheLimit : public ::testing::TestWithParam<Route>, public BeyondTheLimit {
public:
    void TearDown() override { harness.stop(); }

    QFileDialog* waitForPanel(const char* name) {
        QFileDialog* panel = nullptr;
        harness.waitUntil([&] {
            panel = harness.window().findChild<QFileDialog*>(name);
            return panel != nullptr && panel->isVisible();
        });
        return panel;
    }
};

const Route kRoutes[] = {
    {"CommandLine",
     [](OpenBeyondTheLimit& t, const fs::path& drawing) {
         HarnessOptions options;
         options.files = {QString::fromStdString(drawing.string())};
         ASSERT_EQ(t.harness.start(options), AppController::StartStatus::Running);
     },
     true},
    {"OpenPanel",
     [](OpenBeyondTheLimit& t, const fs::path& drawing) {
         ASSERT_EQ(t.harness.start(), AppController::StartStatus::Running);
         t.harness.controller().openButtonPressed();
         QFileDialog* panel = t.waitForPanel("OpenPanel");
         ASSERT_NE(panel, nullptr);
         auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
         ASSERT_NE(name, nullptr);
         name->setText(QString::fromStdString(drawing.string()));
         static_cast<QDialog*>(panel)->accept();
     },
     true},
    {"LastDrawing",
     [](OpenBeyondTheLimit& t, const fs::path&) { ASSERT_EQ(t.harness.start(), AppController::StartStatus::Running); },
     false},
};

}  // namespace

TEST_P(OpenBeyondTheLimit, ShowsTheDrawingUnwritableAndTheNoticeNamesTheLimit) {
    paintARun();
    fs::path drawing = harness.workingFile();
    if (GetParam().named) {
        drawing = harness.root() / "large.qvdb";
        fs::copy_file(harness.workingFile(), drawing);
        harness.forgetLastDrawing();
    }
    const std::string before = bytesOf(drawing);
    std::unique_ptr<FileSizeLimit> limit = limitBelow(drawing);

    GetParam().open(*this, drawing);
    if (HasFatalFailure()) return;
    QMessageBox* notice = harness.waitForSheet();
    ASSERT_NE(notice, nullptr) << "nothing was said";
    const QString said = notice->text() + "\n" + notice->informativeText();
    EXPECT_TRUE(said.contains("file-size limit")) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::number(limitBytes) + " bytes")) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::number(before.size()) + " bytes")) << said.toStdString();
    EXPECT_TRUE(said.contains("opened as it is")) << said.toStdString();
    EXPECT_FALSE(said.contains("cannot be opened")) << said.toStdString();
    ASSERT_TRUE(PelorinHarness::answer(notice, "Cancel") || PelorinHarness::answer(notice, "OK"));

    EXPECT_TRUE(drawingShown()) << "the drawing is not shown";
    EXPECT_EQ(ZPD_GetStoreState(harness.drawView()->getCanvas()), ZPD_STORE_WRITE_FAILED);
    if (GetParam().named) {
        EXPECT_EQ(harness.window().windowTitle(), "large");
    }
    harness.stop();
    limit.reset();
    EXPECT_TRUE(bytesOf(drawing) == before) << "the drawing's file was changed";
}

INSTANTIATE_TEST_SUITE_P(Routes, OpenBeyondTheLimit, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });
