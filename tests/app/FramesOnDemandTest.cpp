// Frames drawn only when they would differ, in the real window: a window left idle swaps no
// buffer, one unmapped draws nothing and shows what changed when it is mapped again; a running
// action, the caret's blink, a canvas refresh and a replay still reach the screen, each ending on
// the pixels a fresh draw gives; and a drag's ink reaches the pointer in the next frame after
// each motion.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "AppDelegate.h"
#include "CCDirector.h"
#include "CCDisplayChanges.h"
#include "CIEAGLView.h"
#include "DrawView.h"
#include "FrameChecks.h"
#include "MainView.h"
#include "MainWindow.h"
#include "PelorinHarness.h"
#include "PlayView.h"
#include "actions/CCActionTransform.h"
#include "cocoa/CCInteger.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCNotificationCenter.h"

using pel2d::CCDirector;
using pel2d::CCDisplayChanges;
using pel2d::CCPoint;
using pelorin_test::differingPixels;
using pelorin_test::gl;
using pelorin_test::isWhite;
using pelorin_test::PelorinHarness;

namespace {

bool isRed(const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }

class FramesOnDemand : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
        main = harness.mainView();
        view = harness.drawView();
        ASSERT_NE(view, nullptr);
        QObject::connect(&harness.view(), &QOpenGLWidget::frameSwapped, [this] { ++swaps; });
        W = CCDirector::sharedDirector()->getVisibleSize().width;
        H = CCDirector::sharedDirector()->getVisibleSize().height;
    }
    void TearDown() override { harness.stop(); }

    static unsigned long long drawn() { return CCDisplayChanges::drawnFrames(); }

    // Waits until no frame was drawn for a second; false when frames never stop.
    bool waitQuiet() {
        unsigned long long last = drawn();
        QElapsedTimer still;
        still.start();
        return harness.waitUntil([&] {
            if (drawn() != last) {
                last = drawn();
                still.restart();
            }
            return still.elapsed() >= 1000;
        });
    }
    // Waits for the next drawn frame.
    bool nextDrawnFrame() {
        const unsigned long long before = drawn();
        return harness.waitUntil([&] { return drawn() > before; });
    }
    // What a fresh draw of everything shows now.
    QImage freshDraw() {
        CCDisplayChanges::setNeedsDisplay();
        EXPECT_TRUE(nextDrawnFrame());
        return harness.grab();
    }
    // Once the window is at rest, what it shows is what a fresh draw gives.
    void expectAtRestAsFreshlyDrawn() {
        ASSERT_TRUE(waitQuiet());
        const QImage shown = harness.grab();
        EXPECT_EQ(differingPixels(shown, freshDraw()), 0);
    }
    // A red square of 40 points at the point, on top of the workspace.
    pel2d::CCLayerColor* redSquare(const CCPoint& at) {
        pel2d::CCLayerColor* square = nullptr;
        gl([&] {
            square = pel2d::CCLayerColor::create(pel2d::ccc4(255, 0, 0, 255), 40, 40);
            square->setPosition(at);
            main->addChild(square, 10000);
        });
        return square;
    }

    PelorinHarness harness;
    MainView* main = nullptr;
    DrawView* view = nullptr;
    int swaps = 0;
    float W = 0;
    float H = 0;
};

}  // namespace

TEST_F(FramesOnDemand, AWindowLeftIdleSwapsNoBufferForTwoSecondsWhileTheFrameTimerGoesOn) {
    ASSERT_TRUE(waitQuiet());
    const unsigned long long drawnBefore = drawn();
    const unsigned ticksBefore = CCDirector::sharedDirector()->getTotalFrames();
    swaps = 0;
    QTest::qWait(2000);
    EXPECT_EQ(swaps, 0);
    EXPECT_EQ(drawn(), drawnBefore);
    // the frame timer keeps its interval: the scheduler still steps about 30 times a second
    EXPECT_GE(CCDirector::sharedDirector()->getTotalFrames() - ticksBefore, 10u);
}

TEST_F(FramesOnDemand, AnUnmappedWindowDrawsNothingAndShowsWhatChangedOnceMappedAgain) {
    ASSERT_TRUE(waitQuiet());
    harness.window().hide();
    ASSERT_TRUE(harness.waitUntil([&] { return !harness.view().isShownOnScreen(); }));
    const unsigned long long drawnBefore = drawn();
    const unsigned ticksBefore = CCDirector::sharedDirector()->getTotalFrames();
    swaps = 0;
    const CCPoint at(W / 2, H / 2);
    redSquare(at);
    QTest::qWait(1000);
    EXPECT_EQ(drawn(), drawnBefore);
    EXPECT_EQ(swaps, 0);
    EXPECT_GT(CCDirector::sharedDirector()->getTotalFrames(), ticksBefore);

    harness.window().show();
    ASSERT_TRUE(harness.waitUntil([&] { return harness.view().isShownOnScreen(); }));
    EXPECT_TRUE(harness.waitUntil([&] { return isRed(harness.pixel(CCPoint(at.x + 20, at.y + 20))); }));
    expectAtRestAsFreshlyDrawn();
}

TEST_F(FramesOnDemand, ARunningActionIsShownToItsLastStep) {
    ASSERT_TRUE(waitQuiet());
    const CCPoint from(W / 2 - 200, H / 2), to(W / 2 + 200, H / 2);
    pel2d::CCLayerColor* square = redSquare(from);
    ASSERT_TRUE(harness.waitUntil([&] { return isRed(harness.pixel(CCPoint(from.x + 20, from.y + 20))); }));
    const unsigned long long before = drawn();
    gl([&] { square->runAction(pel2d::CCMoveTo::create(0.5f, to)); });
    // drawn step by step on the way, and at its end where it ended
    EXPECT_TRUE(harness.waitUntil([&] { return isRed(harness.pixel(CCPoint(to.x + 20, to.y + 20))); }));
    EXPECT_GE(drawn() - before, 5u);
    EXPECT_FALSE(isRed(harness.pixel(CCPoint(from.x + 20, from.y + 20))));
    expectAtRestAsFreshlyDrawn();
}

TEST_F(FramesOnDemand, TheCaretBlinksOnScreen) {
    ASSERT_TRUE(waitQuiet());
    const CCPoint at(W / 2, H / 2);
    const QImage before = harness.grab();
    gl([&] { main->addFocusOnCanvas(at); });
    // shown, hidden and shown again by its blink, each time on screen
    int changes = 0;
    QImage last = harness.grab();
    harness.waitUntil([&] {
        const QImage now = harness.grab();
        if (differingPixels(now, last) != 0) {
            ++changes;
            last = now;
        }
        return changes >= 3;
    });
    EXPECT_GE(changes, 3);
    // between two blinks nothing is drawn: no frame while the caret stays as it is, and one frame
    // for the next blink (a blink changes the caret and draws in the same frame)
    pel2d::CCSprite* caret = main->getFocusSprite();
    ASSERT_NE(caret, nullptr);
    const bool shown = caret->isVisible();
    const unsigned long long drawnBefore = drawn();
    unsigned long long drawnUnchanged = 0;
    EXPECT_TRUE(harness.waitUntil([&] {
        if (caret->isVisible() != shown) return true;
        drawnUnchanged = drawn() - drawnBefore;
        return false;
    })) << "the caret blinks no more";
    EXPECT_EQ(drawnUnchanged, 0u);
    EXPECT_EQ(drawn() - drawnBefore, 1u);
    gl([&] { main->removeFocusOnCanvas(); });
    ASSERT_TRUE(waitQuiet());
    EXPECT_EQ(differingPixels(harness.grab(), before), 0);
}

TEST_F(FramesOnDemand, ACanvasRefreshReachesTheScreen) {
    const CCPoint from(W / 2 - 100, H / 2), to(W / 2 + 100, H / 2);
    harness.drag(from, to, 10);
    ASSERT_TRUE(waitQuiet());
    const QImage painted = harness.grab();
    // the zoom moves the view and refreshes every layer a moment later
    gl([&] {
        pel2d::CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationZoomValue",
                                                                                  pel2d::CCInteger::create(200));
    });
    ASSERT_TRUE(harness.waitUntil([&] { return differingPixels(harness.grab(), painted) != 0; }));
    expectAtRestAsFreshlyDrawn();
    // the stroke, twice as thick, about its middle
    EXPECT_FALSE(isWhite(harness.pixel(CCPoint(W / 2, H / 2))));
}

TEST_F(FramesOnDemand, AReplayIsShownToItsLastEvent) {
    harness.drag(CCPoint(W / 2 - 200, H / 2 - 50), CCPoint(W / 2 + 200, H / 2 + 50), 8);
    harness.drag(CCPoint(W / 2 - 200, H / 2 + 80), CCPoint(W / 2 + 200, H / 2 + 80), 8);
    ASSERT_TRUE(waitQuiet());
    gl([&] { harness.delegate().play(); });
    PlayView* replay = main->getPlayView();
    ASSERT_NE(replay, nullptr);
    const unsigned long long before = drawn();
    ASSERT_TRUE(harness.waitUntil([&] { return replay->getProgress() == 1.0f; }));
    EXPECT_GE(drawn() - before, static_cast<unsigned long long>(replay->getLastEvent() / 2));
    expectAtRestAsFreshlyDrawn();
    // the replayed strokes are shown
    EXPECT_FALSE(isWhite(harness.pixel(CCPoint(W / 2, H / 2 + 80))));
}

TEST_F(FramesOnDemand, ADragsInkReachesEachMotionsPointInTheNextFrame) {
    harness.pumpFrames(2);
    const float y = H / 2;
    CCPoint at(W / 2 - 240, y);
    harness.press(at);
    // far apart and near: motions the smoothing holds back and ones it draws at once
    for (float step : {40.0f, 40.0f, 40.0f, 8.0f, 40.0f, 25.0f, 60.0f, 8.0f, 40.0f}) {
        at.x += step;
        harness.move(at);
        ASSERT_TRUE(nextDrawnFrame());
        EXPECT_FALSE(isWhite(harness.pixel(at)))
            << "no ink at the pointer, " << at.x - (W / 2 - 240) << " points into the stroke";
    }
    harness.release(at);
    harness.pumpFrames(2);
    EXPECT_FALSE(isWhite(harness.pixel(at)));
}
