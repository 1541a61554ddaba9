// The replay view on real canvases, headless: the fitted view, the copy that holds everything the
// document recorded even while its save thread is behind, the steps at each speed to the last
// event, pause, again on a new scratch document, an empty history, editing from an event, the
// plug-ins stopped and unregistered before every close of the playback canvas, and the temporary
// files it makes and deletes. The replay panel the same way: played from the document itself at
// speed 1 in the default view, shown in its content area.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "PlatformHelpers.h"
#include "PlayPanel.h"
#include "PlayView.h"
#include "WorkspaceTestSupport.h"
#include "cocoa/CCInteger.h"
#include "kestrum/PaintCanvas.h"

using namespace pel2d;
using workspace_test::NotificationRecorder;
using workspace_test::WorkspaceTest;

namespace {

// A plug-in that records its instances: each knows the canvas it was made for, and whether that
// canvas was still the replay's open canvas when the instance was stopped and destroyed.
struct PluginLog {
    int created = 0;
    int running = 0;
    int destroyed = 0;
    int stoppedBeforeDestroy = 0;
    int destroyedWhileOpen = 0;
    PlayView* view = nullptr;
};
PluginLog g_log;

struct Instance {
    void* canvas;
    bool running = false;
};

void* fakeCreate(void* context, void*) {
    ++g_log.created;
    return new Instance{context};
}
int fakeDestroy(void* instance) {
    auto* self = static_cast<Instance*>(instance);
    ++g_log.destroyed;
    g_log.stoppedBeforeDestroy += self->running ? 0 : 1;
    g_log.destroyedWhileOpen += g_log.view != nullptr && g_log.view->getPlayback() == self->canvas ? 1 : 0;
    delete self;
    return 0;
}
int fakeRun(void* instance) {
    static_cast<Instance*>(instance)->running = true;
    ++g_log.running;
    return 0;
}
int fakeStop(void* instance) {
    static_cast<Instance*>(instance)->running = false;
    return 0;
}
int fakeEvent(void*, myeventinfo*) { return 0; }
int fakeIsActive(void*) { return 0; }
const char* fakeName() { return "RecordingTool"; }
const char* fakeText() { return ""; }
int fakeLocation() { return 0; }

QV_PLUGIN_MODULE g_module = {fakeCreate,   fakeDestroy, fakeRun,  fakeStop, fakeEvent, fakeEvent, fakeEvent,
                             fakeIsActive, fakeName,    fakeText, fakeText, fakeText,  fakeText,  fakeLocation};

class PlayViewTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        g_log = PluginLog();
        ASSERT_NE(ZPD_Init(getPathForResource("brush", "dat").c_str()), nullptr);
        documentPath = documents() + "/painting.qvdb";
        document = ZPD_OpenDatabaseAndTable2(documentPath.c_str(), nullptr, -1024, -1024, 2048, 2048, 2048, 2048);
        ASSERT_NE(document, nullptr);
        brush = ZPD_CreateBrushFromPackage(document, "brush_1.bru");
        ASSERT_NE(brush, nullptr);
    }
    void TearDown() override {
        if (view != nullptr) {
            view->removeFromParentAndCleanup(true);
            view->release();
            view = nullptr;
        }
        ZPD_DestroyBursh(document, brush);
        ZPD_CloseDatabase(document);
        ZPD_Exit();
        WorkspaceTest::TearDown();
    }

    void stroke(int x, int y) {
        ZPD_BeginOneStroke(document);
        for (int i = 0; i < 6; ++i) {
            ZPD_StrokeTo(document, brush, 0x0000ff, x + 20 * i, y + 7 * i, 0.5f, i == 0 ? 5.1f : (i == 5 ? -1 : 0.02f));
        }
        ZPD_EndOneStroke(document);
    }
    int recordedEvents() { return static_cast<CPaintCanvas*>(document->canvas)->GetMaxEventIndex(); }

    PlayView* open(std::vector<QV_PLUGIN_MODULE*> plugins = {}) {
        view = PlayView::create(document, -100, -100, 200, 200, plugins);
        if (view != nullptr) {
            view->retain();
            scene->addChild(view, 2);
            g_log.view = view;
        }
        return view;
    }
    // Frames until the replay reached its last event; false after the time given.
    bool playToEnd(double seconds = 30) {
        for (double t = 0; t < seconds && view->getProgress() < 1.0f; t += 1.0 / 60) frame(1.0 / 60);
        return view->getProgress() == 1.0f;
    }
    std::set<std::string> temporaryDocuments() {
        std::set<std::string> names;
        // A journal is SQLite's own companion of a document being written, not a document.
        for (const auto& entry : std::filesystem::directory_iterator(temp())) {
            const std::string name = entry.path().string();
            if (name.size() < 8 || name.compare(name.size() - 8, 8, "-journal") != 0) names.insert(name);
        }
        return names;
    }

    std::string documentPath;
    CanvasHandle document = nullptr;
    void* brush = nullptr;
    PlayView* view = nullptr;
};

TEST(PlayViewFit, ThePaintingsLongerSideFillsTheWindowCentred) {
    const struct {
        float W, H;
        int x, y, w, h;
        bool moves;
        ZP_RECT view;
    } cases[] = {
        // 4096 high in 1024 x 768, relatively taller than the window
        {1024, 768, 0, 0, 1000, 4096, true, {500 - 5461, 2048 - 5461, 10923, 10923}},
        // wider than the window and relatively wider
        {1024, 768, -2000, 10, 4000, 100, true, {-4000, -3940, 8000, 8000}},
        // smaller than the window: the default view stays
        {1024, 768, -100, -100, 200, 300, false, {0, 0, 0, 0}},
        // nothing painted
        {1024, 768, 0, 0, 0, 0, false, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        ZP_RECT view = {0, 0, 0, 0};
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        ASSERT_EQ(PlayView::fitView(c.W, c.H, c.x, c.y, c.w, c.h, &view), c.moves);
        if (!c.moves) continue;
        EXPECT_EQ(view.width, static_cast<int>(std::ceil(std::max(c.h * 2048.0 / c.H, c.w * 2048.0 / c.W))));
        EXPECT_EQ(view.width, c.view.width);
        EXPECT_EQ(view.height, view.width);
        EXPECT_EQ(view.x, c.view.x);
        EXPECT_EQ(view.y, c.view.y);
    }
    EXPECT_EQ(PlayView::progressOf(0, 0), 0.0f);
    EXPECT_EQ(PlayView::progressOf(3, 0), 0.0f);
    EXPECT_EQ(PlayView::progressOf(25, 100), 0.25f);
    EXPECT_EQ(PlayView::progressOf(100, 100), 1.0f);
}

TEST_F(PlayViewTest, TheCopyHoldsEveryRecordedEventWhileTheSaveThreadIsStillWriting) {
    for (int i = 0; i < 40; ++i) stroke(-300 + 10 * i, -200 + 5 * i);
    // no wait for the document's save thread: the copy is taken at once
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(view->getLastEvent(), recordedEvents());
    EXPECT_EQ(ZPD_PB_GetMaxEventIndex(view->getPlayback()), recordedEvents());
}

TEST_F(PlayViewTest, StepsOnceAFrameToTheLastEventAndPostsItsProgress) {
    for (int i = 0; i < 3; ++i) stroke(-200 + 60 * i, -50);
    NotificationRecorder posts({"notificationPlayProgressValue", "notificationSetPlayPauseState"});
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(posts.values("notificationSetPlayPauseState"), std::vector<int>{1});
    EXPECT_EQ(view->getSpeed(), 32);
    EXPECT_FLOAT_EQ(view->getStep(), 0.2f / 32);
    ASSERT_TRUE(playToEnd());
    EXPECT_EQ(view->getCurrentEvent(), view->getLastEvent());
    const std::vector<int> progress = posts.values("notificationPlayProgressValue");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_LE(progress[i - 1], progress[i]);
    // the end holds: no more steps are asked
    const size_t count = progress.size();
    run(0.5);
    EXPECT_EQ(posts.values("notificationPlayProgressValue").size(), count);
    // the replayed scratch document has the document's pixels
    int w = 2048, h = 2048;
    std::vector<unsigned char> original(2048 * 2048 * 4), replayed(2048 * 2048 * 4);
    ASSERT_EQ(ZPD_ExportAllToImageBuf(document, original.data(), &w, &h), 0);
    original.resize(size_t(w) * h * 4);
    int w2 = 2048, h2 = 2048;
    ASSERT_EQ(ZPD_ExportAllToImageBuf(view->getPlayback(), replayed.data(), &w2, &h2), 0);
    replayed.resize(size_t(w2) * h2 * 4);
    EXPECT_EQ(w2, w);
    EXPECT_EQ(h2, h);
    EXPECT_TRUE(original == replayed);
}

TEST_F(PlayViewTest, SpeedSetsTheStepPauseHoldsAndAgainStartsOverOnANewScratchDocument) {
    for (int i = 0; i < 4; ++i) stroke(-200 + 60 * i, -50);
    ASSERT_NE(open(), nullptr);
    // speed 1: one event every 0.2 s
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationPlaySpeedValue",
                                                                       CCInteger::create(1));
    EXPECT_EQ(view->getSpeed(), 1);
    EXPECT_FLOAT_EQ(view->getStep(), 0.2f);
    {
        NotificationRecorder steps({"notificationPlayProgressValue"});
        run(1.05);
        EXPECT_GE(steps.posts.size(), 4u);
        EXPECT_LE(steps.posts.size(), 5u);
    }

    // pause holds the replay where it is
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationPlayOrPause");
    EXPECT_TRUE(view->isPaused());
    const int paused = view->getCurrentEvent();
    run(1.0);
    EXPECT_EQ(view->getCurrentEvent(), paused);
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationPlayOrPause");
    run(0.5);
    EXPECT_GT(view->getCurrentEvent(), paused);

    // again: a new scratch document, the old one deleted, from the first event and playing
    const std::string firstScratch = view->getScratchPath();
    const std::string copy = view->getCopyPath();
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationPlayOrPause");
    NotificationRecorder posts({"notificationSetPlayPauseState"});
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationPlayAgain");
    EXPECT_EQ(posts.values("notificationSetPlayPauseState"), std::vector<int>{1});
    EXPECT_FALSE(view->isPaused());
    EXPECT_EQ(view->getCurrentEvent(), 0);
    EXPECT_EQ(view->getProgress(), 0.0f);
    EXPECT_NE(view->getScratchPath(), firstScratch);
    EXPECT_FALSE(std::filesystem::exists(firstScratch));
    EXPECT_TRUE(std::filesystem::exists(view->getScratchPath()));
    EXPECT_EQ(view->getCopyPath(), copy);
    // speeds outside the bar's range are held to it
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationPlaySpeedValue",
                                                                       CCInteger::create(64));
    EXPECT_EQ(view->getSpeed(), 32);
    ASSERT_TRUE(playToEnd());
}

TEST_F(PlayViewTest, AnEmptyHistoryStaysAtProgressZero) {
    // a document nothing was done in
    const std::string path = documents() + "/empty.qvdb";
    CanvasHandle empty = ZPD_OpenDatabaseAndTable2(path.c_str(), nullptr, -1024, -1024, 2048, 2048, 2048, 2048);
    ASSERT_NE(empty, nullptr);
    NotificationRecorder posts({"notificationPlayProgressValue"});
    view = PlayView::create(empty, 0, 0, 0, 0, {});
    ASSERT_NE(view, nullptr);
    view->retain();
    scene->addChild(view, 2);
    run(0.5);
    EXPECT_LE(view->getLastEvent(), 1);
    EXPECT_EQ(view->getCurrentEvent(), 0);
    EXPECT_EQ(view->getProgress(), 0.0f);
    EXPECT_FALSE(posts.values("notificationPlayProgressValue").empty());
    for (int value : posts.values("notificationPlayProgressValue")) EXPECT_EQ(value, 0);
    view->removeFromParentAndCleanup(true);
    view->release();
    view = nullptr;
    ZPD_CloseDatabase(empty);
}

TEST_F(PlayViewTest, PluginsAreStoppedAndUnregisteredBeforeEveryCloseOfThePlaybackCanvas) {
    stroke(-100, 0);
    ASSERT_NE(open({&g_module}), nullptr);
    EXPECT_EQ(g_log.created, 0);
    run(0.1);
    EXPECT_TRUE(view->arePluginsRegistered());
    EXPECT_EQ(g_log.created, 1);
    EXPECT_EQ(g_log.running, 1);

    // again closes the canvas and opens another: the instance of the first goes first
    view->playAgain();
    EXPECT_EQ(g_log.destroyed, 1);
    run(0.1);
    EXPECT_EQ(g_log.created, 2);

    // an again before the registration ran registers once on the new canvas only
    view->playAgain();
    view->playAgain();
    run(0.1);
    EXPECT_EQ(g_log.created, 3);
    EXPECT_EQ(g_log.destroyed, 2);

    // edit closes the canvas too
    std::string scratch;
    ZP_RECT rect = {0, 0, 0, 0};
    BRUSH_INFO info;
    ASSERT_TRUE(view->playEdit(&scratch, &rect, &info));
    EXPECT_EQ(g_log.destroyed, 3);
    EXPECT_EQ(view->getPlayback(), nullptr);
    EXPECT_EQ(rect.width, 2048);
    std::filesystem::remove(scratch);

    // and the view going after an exit unregisters nothing twice
    view->unRegistPlugin();
    view->removeFromParentAndCleanup(true);
    view->release();
    view = nullptr;
    EXPECT_EQ(g_log.created, g_log.destroyed);
    EXPECT_EQ(g_log.stoppedBeforeDestroy, g_log.destroyed);
    EXPECT_EQ(g_log.destroyedWhileOpen, g_log.destroyed);
}

TEST_F(PlayViewTest, TemporaryFilesLieInThePrivateFolderAndGoWithTheViewButTheEditedScratchIsHandedOver) {
    stroke(-100, 0);
    ASSERT_TRUE(std::filesystem::is_empty(temp()));
    ASSERT_NE(open({&g_module}), nullptr);
    const std::string copy = view->getCopyPath();
    const std::string scratch = view->getScratchPath();
    EXPECT_EQ(temporaryDocuments(), (std::set<std::string>{copy, scratch}));
    for (const std::string& file : {copy, scratch}) {
        struct stat info;
        ASSERT_EQ(lstat(file.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << file;
        EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(getTempPath()));
        EXPECT_EQ(std::filesystem::path(file).extension(), ".qvdb");
    }
    run(0.5);

    // the view going (an exit, or the application quitting) deletes both
    view->unRegistPlugin();
    view->removeFromParentAndCleanup(true);
    view->release();
    view = nullptr;
    EXPECT_TRUE(std::filesystem::is_empty(temp()));

    // after Edit the scratch document is the caller's: the view deletes only its copy
    ASSERT_NE(open(), nullptr);
    run(0.2);
    std::string handed;
    ZP_RECT rect = {0, 0, 0, 0};
    ASSERT_TRUE(view->playEdit(&handed, &rect));
    EXPECT_FALSE(view->playEdit(&handed, &rect)) << "a second edit has no canvas to hand out";
    view->removeFromParentAndCleanup(true);
    view->release();
    view = nullptr;
    EXPECT_EQ(temporaryDocuments(), std::set<std::string>{handed});
    // what it holds is the replay up to here, a document of its own
    CanvasHandle edited = ZPD_OpenDatabaseAndTable2(handed.c_str(), nullptr, -1024, -1024, 2048, 2048, 2048, 2048);
    ASSERT_NE(edited, nullptr);
    EXPECT_GT(static_cast<CPaintCanvas*>(edited->canvas)->GetMaxEventIndex(), 0);
    ZPD_CloseDatabase(edited);
    std::filesystem::remove(handed);
}

TEST_F(PlayViewTest, NoReplayAndNothingLeftWhenTheTemporaryFolderIsGoneOrThereIsNone) {
    stroke(-100, 0);
    const struct {
        std::string folder;
        std::string says;
    } cases[] = {
        {temp() + "/missing", "Pelorin: the replay cannot create " + temp() + "/missing/"},
        {"", "Pelorin: no replay can be made: there is no private temporary folder\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        workspace_test::setTempFolder(c.folder);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(open(), nullptr);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
    workspace_test::setTempFolder(temp());
    EXPECT_TRUE(std::filesystem::is_empty(temp()));
}

TEST_F(PlayViewTest, ClaimsEveryTouchOverIt) {
    ASSERT_NE(open(), nullptr);
    auto* below = pel2d_test::TouchCatcher::create(0);
    scene->addChild(below, 0);
    touchDown(500, 400);
    touchUp(500, 400);
    EXPECT_EQ(below->began, 0);
}

// ---- the replay panel ------------------------------------------------------------------------

class PlayPanelTest : public PlayViewTest {
protected:
    void TearDown() override {
        closePanel();
        PlayViewTest::TearDown();
    }
    // The document as saved: everything recorded written, as a document handed to the panel is.
    std::string saved() {
        const std::string path = documents() + "/saved.qvdb";
        EXPECT_EQ(ZPD_SaveCopyTo(document, path.c_str()), ZPD_COPY_OK);
        return path;
    }
    PlayPanel* openPanel(const std::string& path, std::string* why = nullptr) {
        panel = PlayPanel::create(path, why);
        if (panel != nullptr) {
            panel->retain();
            panel->setAnchorPoint(CCPointZero);
            panel->setPosition(CCPointZero);
            panel->setContentSize(CCSize(300, 220));
            scene->addChild(panel, 1);
        }
        return panel;
    }
    void closePanel() {
        if (panel != nullptr) {
            panel->removeFromParentAndCleanup(true);
            panel->release();
            panel = nullptr;
        }
    }
    bool playPanelToEnd(double seconds = 30) {
        for (double t = 0; t < seconds && panel->getProgress() < 1.0f; t += 1.0 / 60) frame(1.0 / 60);
        return panel->getProgress() == 1.0f;
    }
    // Strongly red pixels of the panel's content area (below its title bar) as drawn now.
    int redInContentArea() {
        ZPD_WaitRefreshed2(panel->getPlayback());
        draw();
        const int height = static_cast<int>(220 - panel->getPanelBarHeight());
        const std::vector<uint8_t> pixels = target->read(0, 0, 300, height);
        int red = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            red += pixels[i] > 150 && pixels[i + 1] < 100 && pixels[i + 2] < 100 ? 1 : 0;
        }
        return red;
    }

    PlayPanel* panel = nullptr;
};

TEST_F(PlayPanelTest, ReplaysTheDocumentItselfFromSpeedOneInTheDefaultViewInItsContentArea) {
    // red strokes about the middle, and one far off that a fitted view would take in
    for (int i = 0; i < 3; ++i) stroke(-100 + 30 * i, -20 + 10 * i);
    stroke(1500, 900);
    const std::string path = saved();
    NotificationRecorder posts({"notificationPlayProgressValue", "notificationSetPlayPauseState"});
    ASSERT_NE(openPanel(path), nullptr);
    EXPECT_EQ(panel->getClassName(), "PlayPanel");
    EXPECT_EQ(panel->getDocumentPath(), path);
    EXPECT_EQ(posts.values("notificationSetPlayPauseState"), std::vector<int>{1});
    EXPECT_EQ(panel->getLastEvent(), recordedEvents());
    // played from the document itself: the scratch document is its only temporary file
    EXPECT_EQ(temporaryDocuments(), std::set<std::string>{panel->getScratchPath()});
    int x = 0, y = 0, w = 0, h = 0;
    ZPD_GetPos(panel->getPlayback(), &x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{-1024, -1024, 2048, 2048})) << "nothing is fitted";
    EXPECT_EQ(redInContentArea(), 0) << "no event replayed yet";

    // speed 1: one event every 0.2 s
    EXPECT_EQ(panel->getSpeed(), 1);
    EXPECT_FLOAT_EQ(panel->getStep(), 0.2f);
    run(1.05);
    EXPECT_GE(posts.count("notificationPlayProgressValue"), 4);
    EXPECT_LE(posts.count("notificationPlayProgressValue"), 5);

    // faster through the play bar's speed, to the last event
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationPlaySpeedValue",
                                                                       CCInteger::create(32));
    EXPECT_EQ(panel->getSpeed(), 32);
    EXPECT_FLOAT_EQ(panel->getStep(), 0.2f / 32);
    ASSERT_TRUE(playPanelToEnd());
    EXPECT_EQ(panel->getCurrentEvent(), panel->getLastEvent());
    EXPECT_EQ(posts.values("notificationPlayProgressValue").back(), 100);
    EXPECT_GT(redInContentArea(), 100) << "the replayed strokes show in the content area";
}

TEST_F(PlayPanelTest, PauseHoldsAgainStartsOverAndTheScratchGoesWithThePanel) {
    for (int i = 0; i < 4; ++i) stroke(-200 + 60 * i, -50);
    const std::string path = saved();
    const std::string bytes = readText(path);
    ASSERT_NE(openPanel(path), nullptr);
    run(0.5);
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationPlayOrPause");
    EXPECT_TRUE(panel->isPaused());
    const int paused = panel->getCurrentEvent();
    ASSERT_GT(paused, 0);
    run(1.0);
    EXPECT_EQ(panel->getCurrentEvent(), paused);

    const std::string firstScratch = panel->getScratchPath();
    NotificationRecorder posts({"notificationSetPlayPauseState"});
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationPlayAgain");
    EXPECT_EQ(posts.values("notificationSetPlayPauseState"), std::vector<int>{1});
    EXPECT_FALSE(panel->isPaused());
    EXPECT_EQ(panel->getCurrentEvent(), 0);
    EXPECT_EQ(panel->getProgress(), 0.0f);
    EXPECT_NE(panel->getScratchPath(), firstScratch);
    EXPECT_EQ(temporaryDocuments(), std::set<std::string>{panel->getScratchPath()});
    run(0.5);
    EXPECT_GT(panel->getCurrentEvent(), 0);

    closePanel();
    EXPECT_TRUE(std::filesystem::is_empty(temp()));
    EXPECT_EQ(readText(path), bytes) << "the document played is left as it was";
}

TEST_F(PlayPanelTest, WhatCannotBePlayedMakesNoPanelAndLeavesNothing) {
    const std::string notes = documents() + "/notes.qvdb";
    writeText(notes, "a shopping list");
    for (const std::string& path : {notes, documents() + "/missing.qvdb"}) {
        SCOPED_TRACE(path);
        std::string why;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(openPanel(path, &why), nullptr);
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(std::filesystem::is_empty(temp()));
    }
}

}  // namespace
