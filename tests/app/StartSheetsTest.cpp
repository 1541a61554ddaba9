// The sheets of the start stand over the whole workspace: a notice shown at the start and the
// question about the last file open only once the window shows its bars, its panels and the
// drawing, however late its first frames come (as on a loaded machine, where they come after the
// question's delay), and while a sheet is open the window goes on showing them. Each way of
// starting: plain, with a drawing, with an image, and with a damaged drawing, whose notice comes
// before the question.
#include <gtest/gtest.h>

#include <QImage>
#include <QMessageBox>
#include <QRect>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "AppController.h"
#include "DrawView.h"
#include "FrameChecks.h"
#include "ImageFiles.h"
#include "LayerPanel.h"
#include "MainView.h"
#include "MainWindow.h"
#include "PelorinHarness.h"
#include "StoredStrokes.h"
#include "ToolPanel.h"

using pel2d::CCPoint;
using pelorin_test::atRest;
using pelorin_test::differingPixels;
using pelorin_test::EngineTime;
using pelorin_test::HarnessOptions;
using pelorin_test::PelorinHarness;
namespace fs = std::filesystem;

namespace {

class StartSheets;

struct StartWith {
    const char* name;
    // The files named on the command line, made in the harness's folders ({} for none).
    std::function<QStringList(StartSheets&)> files;
    // The start says the drawing is damaged before it asks about the last file.
    bool notice;
};

void PrintTo(const StartWith& start, std::ostream* out) { *out << start.name; }

struct Panel {
    const char* name;
    QRect area;
    int mayLag;
};

class StartSheets : public ::testing::TestWithParam<StartWith> {
public:
    void TearDown() override { harness.stop(); }

    // A drawing of two strokes on two layers, painted in a run of its own.
    fs::path paintedDrawing() {
        const fs::path drawing = harness.root() / "drawing.qvdb";
        EXPECT_EQ(harness.start(), AppController::StartStatus::Running);
        const float y = static_cast<float>(harness.viewHeight()) / 2;
        harness.drag(CCPoint(320, y), CCPoint(560, y), 12);
        pelorin_test::gl([&] { harness.drawView()->addLayer(); });
        harness.drag(CCPoint(320, y + 60), CCPoint(560, y + 60), 12);
        harness.pumpFrames(2);
        harness.stop();
        fs::copy_file(harness.workingFile(), drawing);
        return drawing;
    }

    // The tool palette and the layer panel where the window shows them (Qt's coordinates), each
    // with the pixels of it that may still differ from the window at rest as a sheet opens: none
    // of the palette; of the layer panel, its rows' thumbnails, which follow the refresh of the
    // drawing opened and cover less than a tenth of it.
    std::vector<Panel> panels() {
        MainView* main = harness.mainView();
        auto shownAt = [&](pel2d::CCNode* node) {
            const pel2d::CCRect box = node->boundingBox();
            return QRect(harness.toQt(CCPoint(box.getMinX(), box.getMaxY())),
                         QSize(static_cast<int>(box.size.width), static_cast<int>(box.size.height)));
        };
        const QRect layers = shownAt(main->getLayerPanel());
        return {{"the tool palette", shownAt(main->getToolPanel()), 0},
                {"the layer panel", layers, layers.width() * layers.height() / 10}};
    }

    // What the window shows once it is at rest.
    QImage shownAtRest() {
        EXPECT_TRUE(harness.waitUntil([] { return atRest(); }));
        return harness.grab();
    }

    PelorinHarness harness;
};

const StartWith kStarts[] = {
    {"Plain", [](StartSheets&) { return QStringList(); }, false},
    {"WithADrawing", [](StartSheets& t) { return QStringList(QString::fromStdString(t.paintedDrawing().string())); },
     false},
    {"WithAnImage",
     [](StartSheets& t) {
         // red, green and blue bands of 60 x 180
         std::vector<uint8_t> rgba;
         for (int y = 0; y < 180; ++y)
             for (int x = 0; x < 180; ++x)
                 rgba.insert(rgba.end(), {static_cast<uint8_t>(x < 60 ? 220 : 0),
                                          static_cast<uint8_t>(x >= 60 && x < 120 ? 200 : 0),
                                          static_cast<uint8_t>(x >= 120 ? 210 : 0), 255});
         const fs::path image = t.harness.root() / "bands.png";
         EXPECT_TRUE(pelorin_test::WritePng(image.string(), rgba, 180, 180));
         return QStringList(QString::fromStdString(image.string()));
     },
     false},
    {"WithADamagedDrawing",
     [](StartSheets& t) {
         const fs::path drawing = t.paintedDrawing();
         EXPECT_TRUE(pelorin_test::ChangeDocument(drawing, "CREATE VIEW Extra AS SELECT 1"));
         return QStringList(QString::fromStdString(drawing.string()));
     },
     true},
};

}  // namespace

TEST_P(StartSheets, OpenOverTheWindowShowingItsBarsPanelsAndDrawing) {
    HarnessOptions options;
    options.files = GetParam().files(*this);
    if (HasFailure()) return;

    // the first start on the account asks nothing: what the window shows at rest is the workspace
    // with the files opened; the drawing it began is the next start's last drawing
    harness.forgetLastDrawing();
    ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);
    const QImage workspace = shownAtRest();
    const std::vector<Panel> shownPanels = panels();
    harness.stop();

    // The next start's window shows its first frames only once the question's delay is over.
    // Each sheet, as it opens, finds the window showing the bars and panels.
    std::vector<std::pair<QString, QImage>> underSheets;
    options.beforeSetUp = [&](PelorinHarness& h) {
        QObject::connect(&h.controller(), &AppController::sheetOpened, [&](QMessageBox* sheet) {
            underSheets.emplace_back(sheet->text() + " " + sheet->informativeText(), h.grab());
        });
        h.window().hide();
        const EngineTime questionDelay(AppController::kLastFileQuestionDelayMs / 1000.0f + 0.5f);
        EXPECT_TRUE(h.waitUntil([&] { return questionDelay.passed(); }));
        h.window().show();
    };
    ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);
    QMessageBox* sheet = harness.waitForSheet();
    ASSERT_NE(sheet, nullptr);
    if (GetParam().notice) {
        EXPECT_EQ(sheet->text(), "The drawing is damaged.");
        EXPECT_EQ(differingPixels(shownAtRest(), workspace), 0) << "under the notice";
        ASSERT_TRUE(PelorinHarness::answer(sheet, "OK"));
        ASSERT_TRUE(harness.waitUntil([&] {
            sheet = harness.sheet();
            return sheet != nullptr;
        }));
    }
    EXPECT_EQ(sheet->informativeText(), "Do you want to open the last file?");
    ASSERT_EQ(underSheets.size(), GetParam().notice ? 2u : 1u);
    for (const auto& [said, shown] : underSheets) {
        for (const Panel& panel : shownPanels) {
            EXPECT_LE(differingPixels(shown.copy(panel.area), workspace.copy(panel.area)), panel.mayLag)
                << panel.name << " is not shown as the sheet \"" << said.toStdString() << "\" opens";
        }
    }
    // while the question is open, the window shows the whole workspace: bars, panels, drawing
    EXPECT_EQ(differingPixels(shownAtRest(), workspace), 0) << "under the question";
    EXPECT_EQ(harness.sheet(), sheet);
}

INSTANTIATE_TEST_SUITE_P(EveryStart, StartSheets, ::testing::ValuesIn(kStarts),
                         [](const ::testing::TestParamInfo<StartWith>& info) { return std::string(info.param.name); });
