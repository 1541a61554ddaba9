// The replay, the tool palette and the workspace's layout in the real window:
// - strokes dragged in the window, played at 32x, end on the document's own pixels; the speed
//   steps down and up as the bar lists; again restarts on a new scratch document; pause holds;
//   exit returns to the document unchanged; Edit in the middle of a second replay continues
//   painting from there, and the new document undoes back to its first stroke; no temporary
//   file is left at any point;
// - Edit over unsaved changes asks "Do you want to save?" first, the replay held still: Cancel,
//   Escape, a cancelled or failed save keep the drawing whole and the replay paused; Don't save,
//   and a save that went through, edit from the pause; with nothing unsaved Edit asks nothing;
// - the palette switches every tool with one highlight at a time (also on a release off the
//   button), and the loaded shape plug-in has its button;
// - every bar and panel stands where the layout puts it at 1024 x 768 and again after resizes
//   during a replay; quitting during a replay leaves no temporary file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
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
#include "FrameChecks.h"
#include "ImageFiltersBar.h"
#include "ImageFiltersNamePanel.h"
#include "LayerPanel.h"
#include "LayerPosBar.h"
#include "MainWindow.h"
#include "MainView.h"
#include "PelorinHarness.h"
#include "PlatformHelpers.h"
#include "PlayBar.h"
#include "PlayView.h"
#include "PointBezierPathPanel.h"
#include "StoredStrokes.h"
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
namespace fs = std::filesystem;

namespace {

pel2d::CCSize visibleSize() { return CCDirector::sharedDirector()->getVisibleSize(); }

// The replay's temporary folder, private to this test program: the library makes it inside the
// runtime folder given here, and the application keeps the first one it was given for the rest
// of the process.
class PrivateRuntimeFolder {
public:
    static PrivateRuntimeFolder& instance() {
        static PrivateRuntimeFolder folder;
        return folder;
    }
    // The documents in the application's temporary folder. A side file that SQLite keeps beside
    // a document while it writes it ("-journal", "-wal", "-shm") counts as that document: the
    // replay's own files are listed whatever instant they are looked at, and one left behind
    // once the replay is done (a side file too) is still seen.
    std::set<std::string> documents() const {
        static const std::string kSideFiles[] = {"-journal", "-wal", "-shm"};
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(getTempPath(), error)) {
            std::string name = entry.path().filename().string();
            for (const std::string& side : kSideFiles) {
                if (name.size() > side.size() && name.compare(name.size() - side.size(), side.size(), side) == 0) {
                    name.resize(name.size() - side.size());
                    break;
                }
            }
            names.insert(name);
        }
        return names;
    }

private:
    PrivateRuntimeFolder() : runtime_(folder_.file("runtime")) {
        std::filesystem::create_directories(runtime_);
        chmod(runtime_.c_str(), 0700);
        setting_ = std::make_unique<EnvSetting>("XDG_RUNTIME_DIR", runtime_.c_str());
    }

    TempDir folder_;
    std::string runtime_;
    std::unique_ptr<EnvSetting> setting_;
};

// The application in a window on a screen of the given size, with its temporary folder private
// to the test program.
class WindowTest : public ::testing::Test {
protected:
    explicit WindowTest(QSize screen) : screen_(screen) {}
    void SetUp() override {
        HarnessOptions options;
        options.screen = screen_;
        ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);
        main = harness.mainView();
        view = harness.drawView();
        W = visibleSize().width;
        H = visibleSize().height;
    }
    void TearDown() override { harness.stop(); }

    CanvasHandle canvas() { return view->getCanvas(); }
    void settle() {
        gl([&] { ZPD_WaitRefreshed2(canvas()); });
        harness.pumpFrames(4);
    }
    // The part of the window between the palette and the layer and colour panels, under the bars.
    QImage canvasArea() {
        const QPoint topLeft = harness.toQt(CCPoint(80, H - 80));
        return harness.grab().copy(topLeft.x(), topLeft.y(), static_cast<int>(W - 80 - 240), static_cast<int>(H - 160));
    }
    static bool blank(const QImage& image) {
        const QRgb first = image.pixel(0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != first) return false;
        return true;
    }
    static CCPoint centre(CCControlButton* button) {
        const CCSize size = button->getContentSize();
        return button->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
    }
    void click(CCControlButton* button) {
        harness.press(centre(button));
        harness.release(centre(button));
        harness.pumpFrames(1);
    }

    void play() {
        gl([&] { harness.delegate().play(); });
        ASSERT_NE(main->getPlayView(), nullptr);
        ASSERT_EQ(main->getChildByTag(kTagPlayBar), main->getPlayBar());
    }
    PlayView* replay() { return main->getPlayView(); }
    std::set<std::string> namesOf(std::initializer_list<std::string> paths) {
        std::set<std::string> names;
        for (const std::string& path : paths) names.insert(std::filesystem::path(path).filename().string());
        return names;
    }
    // The engine's message box with that headline, once it shows; null when none came.
    QMessageBox* waitForMessage(const std::function<bool(QMessageBox*)>& match) {
        QMessageBox* found = nullptr;
        harness.waitUntil([&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                for (QMessageBox* box : widget->findChildren<QMessageBox*>()) {
                    if (box->isVisible() && match(box)) found = box;
                }
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box != nullptr && box->isVisible() && match(box)) found = box;
            }
            return found != nullptr;
        });
        return found;
    }
    // The engine's message box with that text under its headline, answered.
    bool answerMessage(const QString& text) {
        return PelorinHarness::answer(waitForMessage([&](QMessageBox* box) { return box->informativeText() == text; }),
                                      "OK");
    }

    QSize screen_;
    PrivateRuntimeFolder& runtime = PrivateRuntimeFolder::instance();  // before the harness starts
    PelorinHarness harness;
    MainView* main = nullptr;
    DrawView* view = nullptr;
    float W = 0;
    float H = 0;
};

// ---- the replay ----------------------------------------------------------------------------------

// A small window: the fewer pixels each frame, the faster the replay goes in the test.
class ReplayInTheWindow : public WindowTest {
protected:
    ReplayInTheWindow() : WindowTest(QSize(1024, 768)) {}
};

TEST_F(ReplayInTheWindow, PlaysToTheDocumentsPixelsExitsUnchangedAndEditsFromTheMiddleBackToTheFirstStroke) {
    // strokes dragged in the window: with the brush the application starts with, with another
    // brush, and with that brush still after a name the brush package lacks
    const char* const brushes[] = {nullptr, "brush_2", "no such brush"};
    for (int i = 0; i < 3; ++i) {
        if (brushes[i] != nullptr) gl([&] { view->setBrush(brushes[i]); });
        const QImage before = canvasArea();
        harness.drag(CCPoint(W / 2 - 300 + 40 * i, H / 2 - 200 + 160 * i),
                     CCPoint(W / 2 + 100 + 30 * i, H / 2 - 150 + 160 * i), 6);
        settle();
        ASSERT_NE(differingPixels(canvasArea(), before), 0) << "stroke " << i << " painted nothing";
    }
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
    EXPECT_EQ(runtime.documents(), namesOf({copy, firstScratch}));
    ASSERT_TRUE(harness.waitUntil([&] { return replay()->getProgress() == 1.0f; }));
    EXPECT_EQ(replay()->getCurrentEvent(), replay()->getLastEvent());
    EXPECT_EQ(bar->getProgressPercent(), 100);
    harness.pumpFrames(4);
    EXPECT_EQ(differingPixels(canvasArea(), document), 0) << "the last replayed frame is the document's";

    // down 16, 8, 4, 2, 1 and 1 again at the bottom, up by doubling to 32 and 32 again at the top;
    // the view's step follows
    const struct {
        bool up;
        int speed;
    } steps[] = {{false, 16}, {false, 8}, {false, 4}, {false, 2}, {false, 1}, {false, 1},
                 {true, 2},   {true, 4},  {true, 8},  {true, 16}, {true, 32}, {true, 32}};
    for (const auto& step : steps) {
        click(step.up ? bar->getSpeedUpButton() : bar->getSpeedDownButton());
        EXPECT_EQ(std::string(bar->getSpeedLabel()->getString()), "X" + std::to_string(step.speed));
        EXPECT_EQ(replay()->getSpeed(), step.speed);
        EXPECT_FLOAT_EQ(replay()->getStep(), 0.2f / step.speed);
    }

    // again: from the first event on a new scratch document, the previous one deleted
    click(bar->getAgainButton());
    EXPECT_LE(replay()->getCurrentEvent(), 1);
    EXPECT_NE(replay()->getScratchPath(), firstScratch);
    EXPECT_EQ(runtime.documents(), namesOf({copy, replay()->getScratchPath()}));
    EXPECT_EQ(bar->getProgressPercent(), 0);

    // pause holds in the middle, play goes on
    ASSERT_TRUE(harness.waitUntil([&] { return replay()->getProgress() >= 0.3f; }));
    click(bar->getPlayPauseButton());
    EXPECT_TRUE(replay()->isPaused());
    EXPECT_TRUE(bar->showsPlayImage());
    const int held = replay()->getCurrentEvent();
    ASSERT_LT(held, replay()->getLastEvent());
    QTest::qWait(300);
    EXPECT_EQ(replay()->getCurrentEvent(), held);
    click(bar->getPlayPauseButton());
    EXPECT_FALSE(replay()->isPaused());
    EXPECT_FALSE(bar->showsPlayImage());
    EXPECT_TRUE(harness.waitUntil([&] { return replay()->getCurrentEvent() > held; }));

    // exit: back to the document as it was, the brush tool, no temporary file
    click(bar->getExitButton());
    EXPECT_EQ(main->getPlayView(), nullptr);
    EXPECT_EQ(main->getChildByTag(kTagPlayBar), nullptr);
    EXPECT_EQ(main->getChildByTag(kTagBrushesBar), main->getBrushesBar());
    EXPECT_EQ(view->getPelorState(), kPelorStateDraw);
    EXPECT_TRUE(runtime.documents().empty());
    EXPECT_EQ(ZPD_Layer_GetCount(canvas()), layers);
    settle();
    EXPECT_EQ(differingPixels(canvasArea(), document), 0);

    // a second replay, paused in the middle, edited from there
    play();
    ASSERT_TRUE(harness.waitUntil([&] { return replay()->getProgress() >= 0.5f; }));
    click(main->getPlayBar()->getPlayPauseButton());
    ASSERT_TRUE(replay()->isPaused());
    harness.pumpFrames(4);
    const QImage middle = canvasArea();
    EXPECT_NE(differingPixels(middle, document), 0) << "the replay stopped before the end";
    EXPECT_FALSE(blank(middle)) << "the replay stopped after the first stroke";

    click(main->getPlayBar()->getEditButton());
    // the strokes were never saved: let go
    ASSERT_TRUE(PelorinHarness::answer(harness.waitForSheet(), "Don't save"));
    EXPECT_TRUE(answerMessage("Edit the playing Layer!"));
    EXPECT_EQ(main->getPlayView(), nullptr);
    // the replay's copy went with the view; the canvas view opens the scratch document 1.0 s
    // later and deletes it once copied in
    EXPECT_EQ(runtime.documents().size(), 1u);
    ASSERT_TRUE(harness.waitUntil([&] { return runtime.documents().empty(); }));
    EXPECT_EQ(view->getPelorState(), kPelorStateDraw);
    // the reopened document's layers show over the next frames
    EXPECT_TRUE(harness.waitUntil([&] { return differingPixels(canvasArea(), middle) == 0; }))
        << "painting goes on from the replay's frame";

    // a stroke painted in the window on top; undo takes it back, then every replayed stroke to
    // the first
    harness.drag(CCPoint(W / 2 - 200, H / 2 + 250), CCPoint(W / 2 + 100, H / 2 + 200), 12);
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

TEST_F(ReplayInTheWindow, AReplayThatCannotOpenSaysWhyAndLeavesTheBarTheModeAndTheCanvasAsTheyWere) {
    // a file where the temporary folder was: the replay finds no place for its copy of the
    // drawing (a missing folder would be made again)
    const std::string folder = getTempPath();
    const std::string away = folder + ".away";
    std::filesystem::rename(folder, away);
    std::ofstream(folder) << "not a folder";
    harness.controller().play();
    std::filesystem::remove(folder);
    std::filesystem::rename(away, folder);

    QMessageBox* message =
        waitForMessage([](QMessageBox* box) { return box->text() == "The replay cannot be opened"; });
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->informativeText().contains("temporary folder")) << message->informativeText().toStdString();
    ASSERT_TRUE(PelorinHarness::answer(message, "OK"));

    EXPECT_EQ(main->getPlayView(), nullptr);
    EXPECT_EQ(main->getChildByTag(kTagPlayBar), nullptr);
    EXPECT_EQ(main->getChildByTag(kTagBrushesBar), main->getBrushesBar());
    EXPECT_EQ(view->getPelorState(), kPelorStateDraw);
    // the canvas takes strokes
    const QImage before = canvasArea();
    harness.drag(CCPoint(W / 2 - 200, H / 2), CCPoint(W / 2 + 100, H / 2), 6);
    settle();
    EXPECT_NE(differingPixels(canvasArea(), before), 0) << "the canvas ignores the pointer";
}

// ---- Edit over unsaved changes --------------------------------------------------------------------

class EditOverUnsavedChanges;

// What the drawing's file is when the replay starts, the answer to the question Edit asks, and
// whether the replay's state then takes the drawing's place.
struct EditCase {
    const char* name;
    // After the strokes (nothing: the drawing was never saved).
    std::function<void(EditOverUnsavedChanges&)> prepare;
    // The question answered; null when no question may come.
    std::function<void(EditOverUnsavedChanges&, QMessageBox*)> answer;
    bool edits;
    // The answer saved the drawing, every stroke, into kept().
    bool keeps;
    // Edit is pressed while the replay plays (else once it is paused).
    bool playing = false;
};

class EditOverUnsavedChanges : public ReplayInTheWindow, public ::testing::WithParamInterface<EditCase> {
public:
    static constexpr int kStrokes = 3;

    fs::path kept() { return harness.documentsFolder() / "kept.qvdb"; }
    void saveAs(const fs::path& path) {
        harness.controller().saveAsButtonPressed();
        ASSERT_TRUE(PelorinHarness::choose(harness.waitForPanel("SavePanel"), path));
    }
    void answerWith(QMessageBox* question, const char* button) {
        ASSERT_TRUE(PelorinHarness::answer(question, button));
    }
    void addLayer() {
        gl([&] { view->addLayer(); });
    }
    QFileDialog* savePanel() { return harness.waitForPanel("SavePanel"); }
    // The notice that the save failed, read and closed.
    void dismissSaveFailure() {
        QMessageBox* notice = harness.waitForSheet(
            [](const QMessageBox& sheet) { return sheet.text() == "The drawing could not be saved."; });
        ASSERT_TRUE(PelorinHarness::answer(notice, "OK"));
    }
    // A notice that painting goes on from the replay shows.
    bool editNoticeShows() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            for (QMessageBox* box : widget->findChildren<QMessageBox*>())
                if (box->isVisible() && box->informativeText() == "Edit the playing Layer!") return true;
        return false;
    }
};

const EditCase kEditCases[] = {
    {"Cancel", nullptr, [](EditOverUnsavedChanges& t, QMessageBox* q) { t.answerWith(q, "Cancel"); }, false, false},
    {"Escape", nullptr, [](EditOverUnsavedChanges&, QMessageBox* q) { QTest::keyClick(q, Qt::Key_Escape); }, false,
     false},
    {"DontSave", nullptr, [](EditOverUnsavedChanges& t, QMessageBox* q) { t.answerWith(q, "Don't save"); }, true,
     false},
    {"DontSaveWhilePlaying", nullptr, [](EditOverUnsavedChanges& t, QMessageBox* q) { t.answerWith(q, "Don't save"); },
     true, false, true},
    {"SaveIntoAChosenFile", nullptr,
     [](EditOverUnsavedChanges& t, QMessageBox* q) {
         t.answerWith(q, "Save");
         ASSERT_TRUE(PelorinHarness::choose(t.savePanel(), t.kept()));
     },
     true, true},
    {"SaveWithThePanelCancelled", nullptr,
     [](EditOverUnsavedChanges& t, QMessageBox* q) {
         t.answerWith(q, "Save");
         QFileDialog* panel = t.savePanel();
         ASSERT_NE(panel, nullptr);
         panel->reject();
     },
     false, false},
    {"SaveThatFails",
     [](EditOverUnsavedChanges& t) {
         // saved, changed since, and a folder now stands at the drawing's name
         t.saveAs(t.kept());
         t.addLayer();
         fs::remove(t.kept());
         fs::create_directory(t.kept());
     },
     [](EditOverUnsavedChanges& t, QMessageBox* q) {
         t.answerWith(q, "Save");
         t.dismissSaveFailure();
     },
     false, false},
    {"NothingUnsaved", [](EditOverUnsavedChanges& t) { t.saveAs(t.kept()); }, nullptr, true, true},
};

TEST_P(EditOverUnsavedChanges, AsksFirstAndReplacesTheDrawingOnlyOnceItsChangesAreSavedOrLetGo) {
    const EditCase& c = GetParam();
    // a short stroke, a long one for the replay to pause in, a short one
    const struct {
        float y;
        int steps;
    } strokes[kStrokes] = {{H / 2 - 150, 6}, {H / 2, 80}, {H / 2 + 150, 6}};
    for (const auto& stroke : strokes)
        harness.drag(CCPoint(W / 2 - 250, stroke.y), CCPoint(W / 2 + 150, stroke.y), stroke.steps);
    settle();
    ASSERT_TRUE(harness.waitUntil([&] { return StoredStrokeCount(harness.workingFile()) == kStrokes; }));
    if (c.prepare) c.prepare(*this);
    if (HasFatalFailure()) return;
    ASSERT_EQ(view->doesNeedSave(), c.answer != nullptr);
    const QImage document = canvasArea();
    const int layers = ZPD_Layer_GetCount(canvas());

    // the event the replay holds still at, in the long stroke, and what it shows there
    int held = 0;
    QImage paused;
    auto holdsStill = [&] {
        ASSERT_TRUE(replay()->isPaused());
        EXPECT_TRUE(main->getPlayBar()->showsPlayImage());
        held = replay()->getCurrentEvent();
        ASSERT_LT(held, replay()->getLastEvent());
        harness.pumpFrames(4);
        paused = canvasArea();
        ASSERT_NE(differingPixels(paused, document), 0) << "the replay stopped after the last stroke";
    };
    play();
    ASSERT_TRUE(harness.waitUntil([&] { return replay()->getProgress() >= 0.3f; }));
    if (!c.playing) {
        click(main->getPlayBar()->getPlayPauseButton());
        holdsStill();
        if (HasFatalFailure()) return;
    }

    click(main->getPlayBar()->getEditButton());
    if (c.answer != nullptr) {
        QMessageBox* question = harness.waitForSheet();
        ASSERT_NE(question, nullptr) << "Edit over unsaved changes asked nothing";
        // a replay that played holds still while it is asked
        if (c.playing) holdsStill();
        if (HasFatalFailure()) return;
        EXPECT_EQ(question->informativeText(), "Do you want to save?");
        QStringList buttons;
        for (QAbstractButton* button : question->buttons()) buttons << button->text();
        buttons.sort();
        EXPECT_EQ(buttons, QStringList({"Cancel", "Don't save", "Save"}));
        EXPECT_FALSE(editNoticeShows()) << "the edit was told before the answer";
        c.answer(*this, question);
        if (HasFatalFailure()) return;
    } else {
        EXPECT_EQ(harness.sheet(), nullptr) << "nothing unsaved, yet a question";
    }
    if (c.keeps) {
        EXPECT_EQ(StoredStrokeCount(kept()), kStrokes) << "the save left strokes out";
    }

    if (c.edits) {
        // painting goes on from the pause, in an untitled drawing with no file to save into
        ASSERT_TRUE(answerMessage("Edit the playing Layer!"));
        EXPECT_EQ(main->getPlayView(), nullptr);
        ASSERT_TRUE(harness.waitUntil([&] { return !view->isPlayEditPending(); }));
        EXPECT_TRUE(harness.waitUntil([&] { return differingPixels(canvasArea(), paused) == 0; }))
            << "the drawing is not the replay's at the pause";
        EXPECT_LT(StoredStrokeCount(harness.workingFile()), kStrokes);
        EXPECT_EQ(harness.window().windowTitle(), "Untitled");
        EXPECT_TRUE(view->getSaveFilePath().empty());
        if (c.keeps) {
            EXPECT_EQ(StoredStrokeCount(kept()), kStrokes) << "the edit touched the saved file";
        }
        return;
    }
    // still the paused replay, at the same event, and the drawing whole under it
    EXPECT_EQ(harness.sheet(), nullptr);
    EXPECT_FALSE(editNoticeShows());
    ASSERT_NE(main->getPlayView(), nullptr) << "the replay ended";
    EXPECT_TRUE(replay()->isPaused());
    EXPECT_TRUE(main->getPlayBar()->showsPlayImage());
    EXPECT_EQ(replay()->getCurrentEvent(), held);
    EXPECT_FALSE(view->isPlayEditPending());
    EXPECT_TRUE(view->doesNeedSave());
    EXPECT_EQ(StoredStrokeCount(harness.workingFile()), kStrokes);
    EXPECT_EQ(differingPixels(canvasArea(), paused), 0);
    click(main->getPlayBar()->getExitButton());
    EXPECT_EQ(main->getPlayView(), nullptr);
    EXPECT_EQ(ZPD_Layer_GetCount(canvas()), layers);
    settle();
    EXPECT_EQ(differingPixels(canvasArea(), document), 0) << "the drawing lost what the replay had not reached";
}

INSTANTIATE_TEST_SUITE_P(EveryAnswer, EditOverUnsavedChanges, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// ---- the palette and the layout ------------------------------------------------------------------

// A screen big enough to resize the view to 1024 x 768 and more.
class WorkspaceInTheWindow : public WindowTest {
protected:
    WorkspaceInTheWindow() : WindowTest(QSize(1600, 1200)) {}

    // The GL view resized to w x h; true once the workspace has heard of it.
    bool resizeView(int w, int h) {
        const QSize frame = harness.window().size() - harness.view().size();
        harness.window().resize(frame.width() + w, frame.height() + h);
        const bool done = harness.waitUntil([&] {
            const CCSize size = visibleSize();
            return size.width == w && size.height == h &&
                   main->getToolPanel()->getPositionY() == (h - 50 - kPaletteHeight) / 2.0f;
        });
        W = visibleSize().width;
        H = visibleSize().height;
        return done;
    }

    void expectLaidOut() {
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
            {main->getToolPanel(), 10, (H - 50 - kPaletteHeight) / 2, 40, kPaletteHeight},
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
        if (PlayView* playing = main->getPlayView()) {
            EXPECT_TRUE(playing->getPosition().equals(CCPointZero));
            EXPECT_TRUE(playing->getContentSize().equals(CCSize(W, H)));
            CCControlButton* exit = main->getPlayBar()->getExitButton();
            EXPECT_LE(exit->getPositionX() + exit->getContentSize().width / 2, W) << "the replay bar fits the window";
        }
    }

    // 460 + 50 for the shape plug-in of the build's PlugIns folder.
    static constexpr float kPaletteHeight = 510;
};

TEST_F(WorkspaceInTheWindow, ThePaletteSwitchesEveryToolAndEveryBarAndPanelIsPlacedAgainAfterAResize) {
    // only the brushes bar after set-up; the palette, colour and layer panels shown
    for (int tag = kTagBrushesBar; tag <= kTagLayerPosBar; ++tag) {
        EXPECT_EQ(main->getChildByTag(tag) != nullptr, tag == kTagBrushesBar) << tag;
    }
    for (int tag : {kTagToolPanel, kTagColorPanel, kTagLayerPanel}) EXPECT_NE(main->getChildByTag(tag), nullptr);
    for (int tag : {kTagBackgroundPanel, kTagBezierPathPanel, kTagAdvancedTextPanel, kTagFiltersNamePanel}) {
        EXPECT_EQ(main->getChildByTag(tag), nullptr) << tag;
    }

    // the palette with the loaded plug-in's button above the move button
    ToolPanel* palette = main->getToolPanel();
    ASSERT_EQ(main->getPluginCount(), 1) << "the shape plug-in of the build's PlugIns folder";
    const float g = 215.0f / 11;
    CCControlButton* plugin = palette->getPluginButton(0);
    ASSERT_NE(plugin, nullptr);
    EXPECT_NEAR(plugin->getPositionY(), 4 + 10 * g + 255, 1e-3);
    EXPECT_NEAR(palette->getMoveButton()->getPositionY(), 4 + 9 * g + 7.5f * 30, 1e-3);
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
        harness.pumpFrames(1);
        EXPECT_EQ(view->getPelorState(), tool.mode);
        EXPECT_EQ(highlighted(), std::vector<CCControlButton*>{tool.button});
        for (int tag = kTagBrushesBar; tag <= kTagLayerPosBar; ++tag) {
            EXPECT_EQ(main->getChildByTag(tag) != nullptr, tag == tool.bar) << "bar " << tag;
        }
    }
    // a press on the eraser released off the button still selects it
    const CCPoint eraser = centre(palette->getEraserButton());
    harness.press(eraser);
    harness.move(CCPoint(eraser.x + 300, eraser.y + 40));
    harness.release(CCPoint(eraser.x + 300, eraser.y + 40));
    harness.pumpFrames(2);
    EXPECT_EQ(view->getPelorState(), kPelorStateEraser);
    EXPECT_EQ(highlighted(), std::vector<CCControlButton*>{palette->getEraserButton()});

    // at 1024 x 768 the values of the layout; the palette 25 lower for the plug-in's button
    ASSERT_TRUE(resizeView(1024, 768));
    EXPECT_TRUE(main->getToolPanel()->getPosition().equals(CCPoint(10, 129 - 25)));
    EXPECT_NEAR(main->getColorPanel()->getPositionX(), 824, 1e-3);
    EXPECT_NEAR(main->getColorPanel()->getPositionY(), 405.33, 0.005);
    EXPECT_NEAR(main->getLayerPanel()->getPositionX(), 824, 1e-3);
    EXPECT_NEAR(main->getLayerPanel()->getPositionY(), 42.67, 0.005);
    EXPECT_TRUE(main->getBackgroundPanel()->getPosition().equals(CCPoint(275, 184)));
    expectLaidOut();

    // during a replay, with the background panel open, at other sizes
    gl([&] {
        harness.delegate().play();
        CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationBackgroundPanelOpen");
    });
    ASSERT_NE(main->getPlayView(), nullptr);
    ASSERT_TRUE(resizeView(1300, 900));
    expectLaidOut();
    ASSERT_TRUE(resizeView(1100, 700));
    expectLaidOut();

    // quitting during the replay leaves no temporary file
    EXPECT_EQ(runtime.documents().size(), 2u);
    harness.stop();
    EXPECT_TRUE(runtime.documents().empty());
}

}  // namespace
