// The engine in its real window: the scene on screen, the frame driver (rate, modal loops, the
// end of the director), the framebuffer the engine draws into, message boxes and full screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "CCDirector.h"
#include "CCDirectorCaller.h"
#include "CCEGLView.h"
#include "CCEventDispatcher.h"
#include "CCScene.h"
#include "EngineWindow.h"
#include "InputRecorders.h"
#include "WaitLimit.h"
#include "platform/CCCommon.h"

using namespace pel2d;
using namespace pelorin_test;

namespace {

// Samples the centre and a point just inside each corner, so a frame that fills only part of the
// view is noticed. For a 500 x 350 shot these are (250, 175), (1, 1), (498, 348), (1, 348) and
// (498, 1). The match is exact, with no tolerance for blending.
void expectColourEverywhere(const QImage& shot, int r, int g, int b) {
    ASSERT_FALSE(shot.isNull());
    const QPoint points[] = {{shot.width() / 2, shot.height() / 2},
                             {1, 1},
                             {shot.width() - 2, shot.height() - 2},
                             {1, shot.height() - 2},
                             {shot.width() - 2, 1}};
    for (QPoint p : points) {
        const QColor c = shot.pixelColor(p);
        EXPECT_EQ(c.red(), r) << "at " << p.x() << "," << p.y();
        EXPECT_EQ(c.green(), g) << "at " << p.x() << "," << p.y();
        EXPECT_EQ(c.blue(), b) << "at " << p.x() << "," << p.y();
    }
}

// A node that notes the framebuffer bound while it is drawn.
class FramebufferProbe : public CCNode {
public:
    // The autorelease pool takes over the reference from new, so the caller has to add the node to
    // a parent before the pool is next drained.
    static FramebufferProbe* create() {
        auto* node = new FramebufferProbe();
        node->init();
        node->autorelease();
        return node;
    }
    void draw() override {
        // Stays -1 if the query writes nothing, which tells a failed query from framebuffer 0.
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        binding = bound;
        ++draws;
    }
    // Holds the value of the latest draw only; it means something once draws is above 0.
    GLint binding = -1;
    int draws = 0;
};

// A node that ends the director from inside a frame.
class EndingNode : public CCNode {
public:
    static EndingNode* create() {
        auto* node = new EndingNode();
        node->init();
        node->autorelease();
        return node;
    }
    // Runs while the director is in the middle of drawing the scene, the hardest moment for an
    // end: the frame under way still has to finish.
    void draw() override { CCDirector::sharedDirector()->end(); }
};

// Counts the frames drawn while nestedLoop runs an event loop of its own. The zero timer starts it
// from inside the loop that qWaitFor turns, as a handler of a user action would, and the frame
// total is read right before and right after it.
unsigned framesDuring(EngineWindow& w, const std::function<void()>& nestedLoop) {
    unsigned before = 0, after = 0;
    bool done = false;
    QTimer::singleShot(0, [&] {
        before = CCDirector::sharedDirector()->getTotalFrames();
        nestedLoop();
        after = CCDirector::sharedDirector()->getTotalFrames();
        done = true;
    });
    // The condition can come true only after nestedLoop has returned, so after is set by the time
    // it is subtracted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, pelorin_test::kWaitLimitMs));
    return after - before;
}

}  // namespace

TEST(EngineWindow, ScreenshotShowsTheColourLayer) {
    EngineWindow w(ccc4(200, 40, 90, 255), 1);
    ASSERT_TRUE(w.start());
    ASSERT_TRUE(w.waitFrames(3));
    expectColourEverywhere(w.view().grabFramebuffer(), 200, 40, 90);
}

TEST(EngineWindow, FrameCountRisesAtTheAnimationInterval) {
    EngineWindow w(ccc4(0, 0, 255, 255), 1);
    ASSERT_TRUE(w.start());
    CCDirectorCaller* driver = CCDirectorCaller::existingDirectorCaller();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->getInterval(), 2);
    // The division is done in float and then widened. 2.0 / 60.0 in double differs in the last
    // digits and would fail this exact comparison.
    EXPECT_EQ(driver->getPeriod(), static_cast<double>(2.0f / 60.0f));

    ASSERT_TRUE(w.waitFrames(2));
    // Taken after two frames have passed, so the start-up does not count towards the rate.
    const unsigned first = CCDirector::sharedDirector()->getTotalFrames();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(1000);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // Divides by the time measured, since qWait(1000) can take longer than a second on a loaded
    // machine.
    const double rate = (CCDirector::sharedDirector()->getTotalFrames() - first) / seconds;
    // about 30 frames a second; loose bounds, for a busy machine
    EXPECT_GE(rate, 5.0);
    EXPECT_LE(rate, 40.0);
}

TEST(EngineWindow, EngineDrawsIntoTheViewsFramebufferObject) {
    EngineWindow w(ccc4(0, 0, 0, 255), 1);
    ASSERT_TRUE(w.start());
    FramebufferProbe* probe = FramebufferProbe::create();
    w.app().scene()->addChild(probe);
    ASSERT_TRUE(w.waitFrames(2));
    ASSERT_GT(probe->draws, 0);
    // 0 would be the window system's own framebuffer; a QOpenGLWidget renders into an object of
    // its own, which Qt then composes into the window.
    EXPECT_NE(probe->binding, 0);
    EXPECT_EQ(static_cast<GLuint>(probe->binding), w.view().defaultFramebufferObject());
}

TEST(EngineWindow, ResizedViewShowsTheSceneBeforeTheNextTick) {
    EngineWindow w(ccc4(30, 160, 60, 255), 1, 300, 200);
    ASSERT_TRUE(w.start());
    ASSERT_TRUE(w.waitFrames(2));
    // no more frames from the timer: what the resized framebuffer shows is the view's own draw
    CCDirector::sharedDirector()->stopAnimation();
    w.window().resize(500, 350);
    // The layout passes the new size on to the view through events, so the width is waited for
    // before anything is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.view().width() == 500; }, pelorin_test::kWaitLimitMs));
    EXPECT_EQ(CCDirector::sharedDirector()->getWinSize().width, 500.0f);
    expectColourEverywhere(w.view().grabFramebuffer(), 30, 160, 60);
}

TEST(EngineWindow, DirectorEndedDuringAFrameStopsTheDriverAfterThatTick) {
    EngineWindow w(ccc4(0, 0, 0, 255), 1);
    ASSERT_TRUE(w.start());
    ASSERT_TRUE(w.waitFrames(1));
    w.app().scene()->addChild(EndingNode::create());
    // The node ends the director on the next frame drawn; the wait finishes when the driver is
    // gone, not merely stopped.
    EXPECT_TRUE(QTest::qWaitFor([] { return CCDirectorCaller::existingDirectorCaller() == nullptr; },
                                pelorin_test::kWaitLimitMs));
    EXPECT_EQ(CCEGLView::existingOpenGLView(), nullptr);
    EXPECT_FALSE(w.view().isVisible());
    // At 2/60 of a second a tick, 100 ms is room for about three, enough for a timer left running
    // to fire.
    QTest::qWait(100);  // no tick runs on a freed driver
}

TEST(EngineWindow, FramesGoOnInsideAModalDialogsEventLoop) {
    EngineWindow w(ccc4(0, 0, 0, 255), 1);
    ASSERT_TRUE(w.start());
    ASSERT_TRUE(w.waitFrames(1));
    const unsigned frames = framesDuring(w, [&] {
        QDialog dialog(&w.window());
        dialog.setModal(true);
        // Set before exec(), which blocks until the dialog closes; the timer fires inside the
        // dialog's own loop.
        QTimer::singleShot(500, &dialog, &QDialog::accept);
        dialog.exec();
    });
    // Half a second at 30 frames a second is about 15 frames; asking for 3 leaves room for a slow
    // machine.
    EXPECT_GE(frames, 3u);
}

TEST(EngineWindow, MessageBoxOpensWindowModalAndReturnsAtOnce) {
    EngineWindow w(ccc4(0, 0, 0, 255), 1);
    ASSERT_TRUE(w.start());
    CCMessageBox("Please set the layer visible!", "Layers");
    // Getting here with the box still open shows that the call did not block. The box is found as
    // a child of the window.
    auto* box = w.window().findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), QString("Please set the layer visible!"));
    // The title argument ends up as the informative text under the message.
    EXPECT_EQ(box->informativeText(), QString("Layers"));
    EXPECT_TRUE(w.waitFrames(3)) << "frames go on while the box is open";

    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    // The closed box is deleted later, from the event loop, so its absence among the children is
    // waited for. The box pointer must not be used past the click.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return w.window().findChild<QMessageBox*>() == nullptr; }, pelorin_test::kWaitLimitMs));
}

TEST(EngineWindow, FullScreenSwitchesTheWindowAndEscapeLeavesIt) {
    EngineWindow w(ccc4(0, 0, 0, 255), 1);
    ASSERT_TRUE(w.start());
    std::vector<EventRecord> log;
    KeyRecorder keys(&log);
    CCEventDispatcher::sharedDispatcher()->addKeyboardDelegate(&keys, 0);

    w.view().setFullScreen(false);  // not full screen: nothing changes
    EXPECT_FALSE(w.window().isFullScreen());
    w.view().setFullScreen(true);
    EXPECT_TRUE(w.view().isFullScreen());
    EXPECT_TRUE(w.window().isFullScreen());

    QTest::keyClick(&w.view(), Qt::Key_Escape);
    EXPECT_FALSE(w.view().isFullScreen());
    EXPECT_FALSE(w.window().isFullScreen());
    // The delegate hears of the key when a later frame drains the event queue, not inside
    // keyClick, so frames must pass before the log is read.
    ASSERT_TRUE(w.waitFrames(2));
    // Stops the test before log[0] is read from an empty log.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].event.keyCode, kCCKeyCodeEscape) << "the key still reaches the delegates";
}
