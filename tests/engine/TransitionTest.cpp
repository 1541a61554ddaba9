// Scene transitions under the director: the order of the two scenes' enter and exit calls, the
// hand-over to the in scene, one transition at a time, and what the fading, moving and flipping
// transitions show on the way.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GridTestSupport.h"
#include "effects/CCGrid.h"
#include "layers_scenes_transitions_nodes/CCTransition.h"
#include "layers_scenes_transitions_nodes/CCTransitionFadeTiles.h"
#include "layers_scenes_transitions_nodes/CCTransitionMotion.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

using namespace pel2d;
using namespace pel2d_test;

namespace {

// A full-window colour scene that writes its life-cycle calls into a log.
class LoggedScene : public CCScene {
public:
    // The opaque layer fills the scene with one colour, so a single pixel tells which scene is on
    // screen.
    static LoggedScene* create(const std::string& name, CallLog* log, const ccColor3B& colour) {
        LoggedScene* scene = createEmpty(name, log);
        scene->addChild(CCLayerColor::create(ccc4(colour.r, colour.g, colour.b, 255)));
        return scene;
    }
    // Builds a scene without the colour layer, for tests that run without GL. The scene is
    // autoreleased, so a caller that needs it later has to retain it or hand it to the director.
    static LoggedScene* createEmpty(const std::string& name, CallLog* log) {
        LoggedScene* scene = new LoggedScene();
        scene->init();
        scene->m_name = name;
        scene->m_log = log;
        scene->autorelease();
        return scene;
    }

    // Each override logs before it calls the base class, so the scene's own line comes ahead of
    // anything the base call sets off.
    void onEnter() override {
        m_log->add(m_name + " enter");
        CCScene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        m_log->add(m_name + " enterDone");
        CCScene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        m_log->add(m_name + " exitStart");
        CCScene::onExitTransitionDidStart();
    }
    void onExit() override {
        m_log->add(m_name + " exit");
        CCScene::onExit();
    }
    void cleanup() override {
        m_log->add(m_name + " cleanup");
        CCScene::cleanup();
    }

private:
    std::string m_name;
    // Set by createEmpty. The life-cycle overrides use it unchecked, so a scene has to be made
    // through one of the two create functions.
    CallLog* m_log = nullptr;
};

// The pixel checks expect these as 0xff0000, 0x0000ff and 0x00ff00. Scene A is red and B is blue;
// green is used for a third scene or for the fade colour.
const ccColor3B kRed = {255, 0, 0};
const ccColor3B kBlue = {0, 0, 255};
const ccColor3B kGreen = {0, 255, 0};

// Starts each test with A running and an empty log, and with B made but not yet entered. A test
// then hands the director a transition to B and steps the frames itself.
class TransitionTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        a = LoggedScene::create("A", &log, kRed);
        b = LoggedScene::create("B", &log, kBlue);
        // B is autoreleased and the director does not hold it yet, so the fixture keeps its own
        // reference until TearDown.
        b->retain();
        director->runWithScene(a);
        // Lets A enter and draw once. Clearing the log afterwards drops A's own enter lines, so
        // the expected logs begin with the transition.
        frame(0.1);
        log.clear();
    }

    void TearDown() override {
        b->release();
        WindowTest::TearDown();
    }

    // Frames of dt until the scene runs (at most a few seconds' worth).
    bool runUntil(CCScene* scene, double dt = 0.1) {
        // The limit of 60 frames is 6 seconds at the default dt and 7.5 seconds at 0.125, so a
        // transition that never ends makes the caller's check fail and does not hang the run. If
        // the scene is already running, no frame is made.
        for (int i = 0; i < 60 && director->getRunningScene() != scene; ++i) {
            frame(dt);
        }
        return director->getRunningScene() == scene;
    }

    CallLog log;
    LoggedScene* a = nullptr;
    LoggedScene* b = nullptr;
};

using TransitionFactory = std::function<CCTransitionScene*(float, CCScene*)>;

// One parameter of the suite below. The name becomes part of the test's name, so it has to be
// unique and made of letters, digits and underscores.
struct TransitionCase {
    std::string name;
    TransitionFactory make;
};

// GoogleTest uses this to print a parameter; without it a failure would show the raw bytes of the
// struct.
std::ostream& operator<<(std::ostream& os, const TransitionCase& c) { return os << c.name; }

class EveryTransitionTest : public TransitionTest, public testing::WithParamInterface<TransitionCase> {};

// Every transition has to give the same log, whatever it shows on the way: A is told that it is
// leaving, B enters, A exits, B is told that the transition is over, and A is cleaned up last.
TEST_P(EveryTransitionTest, RunsBothScenesLifeCyclesInOrderAndEndsWithTheInSceneRunning) {
    CCTransitionScene* transition = GetParam().make(1.0f, b);
    ASSERT_NE(transition, nullptr);
    // The extra reference keeps the transition valid after the director drops it. The count of 1
    // further down is this very reference.
    transition->retain();
    director->replaceScene(transition);

    // One frame is enough for the transition to become the running scene and start both life
    // cycles. Touches are switched off from here until the hand-over.
    frame(0.1);
    EXPECT_EQ(director->getRunningScene(), transition);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"A exitStart", "B enter"}));
    EXPECT_FALSE(director->getTouchDispatcher()->isDispatchEvents());

    ASSERT_TRUE(runUntil(b));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"A exitStart", "B enter", "A exit", "B enterDone", "A cleanup"}));
    EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
    EXPECT_FALSE(a->isRunning());
    EXPECT_TRUE(b->isRunning());
    // A transition may hide, move, scale or turn the in scene on the way, so all of these have to
    // be back at their plain values at the end.
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->getPosition().x, 0);
    EXPECT_EQ(b->getScale(), 1);
    EXPECT_EQ(b->getRotation(), 0);
    EXPECT_EQ(transition->retainCount(), 1u) << "the director let the transition go";

    // no grid stays active, and the in scene draws itself as it is
    EXPECT_TRUE(a->getGrid() == nullptr || !a->getGrid()->isActive());
    EXPECT_TRUE(transition->getGrid() == nullptr || !transition->getGrid()->isActive());
    EXPECT_EQ(director->getProjection(), kCCDirectorProjection2D);
    // Draws one more frame with B running by itself. The two pixels lie near opposite corners, so
    // a leftover offset, scale or grid would show in at least one of them.
    frame(0.1);
    EXPECT_EQ(rgb(2, 2), 0x0000ffu);
    EXPECT_EQ(rgb(61, 61), 0x0000ffu);
    // A transition that draws into a texture binds another framebuffer, and the window's own has
    // to be bound again when it is over.
    EXPECT_EQ(boundFramebuffer(), target->framebuffer());
    transition->release();
}

// Wraps T::create in a function of one common type, so that different classes fit into one list.
// It passes just the duration and the scene; an orientation or a colour takes its default.
template <typename T>
TransitionCase of(const char* name) {
    return TransitionCase{name, [](float t, CCScene* s) -> CCTransitionScene* { return T::create(t, s); }};
}

// Runs the test above once for each class in the list. The last argument names each run after its
// case, so a failure in the fade to the top right ends in "/FadeTR".
INSTANTIATE_TEST_SUITE_P(Transitions, EveryTransitionTest,
                         testing::Values(of<CCTransitionRotoZoom>("RotoZoom"), of<CCTransitionJumpZoom>("JumpZoom"),
                                         of<CCTransitionMoveInL>("MoveInL"), of<CCTransitionMoveInR>("MoveInR"),
                                         of<CCTransitionMoveInT>("MoveInT"), of<CCTransitionMoveInB>("MoveInB"),
                                         of<CCTransitionSlideInL>("SlideInL"), of<CCTransitionSlideInR>("SlideInR"),
                                         of<CCTransitionSlideInT>("SlideInT"), of<CCTransitionSlideInB>("SlideInB"),
                                         of<CCTransitionShrinkGrow>("ShrinkGrow"), of<CCTransitionFlipX>("FlipX"),
                                         of<CCTransitionFlipY>("FlipY"), of<CCTransitionFlipAngular>("FlipAngular"),
                                         of<CCTransitionZoomFlipX>("ZoomFlipX"), of<CCTransitionZoomFlipY>("ZoomFlipY"),
                                         of<CCTransitionZoomFlipAngular>("ZoomFlipAngular"),
                                         of<CCTransitionFade>("Fade"), of<CCTransitionCrossFade>("CrossFade"),
                                         of<CCTransitionTurnOffTiles>("TurnOffTiles"),
                                         of<CCTransitionSplitCols>("SplitCols"), of<CCTransitionSplitRows>("SplitRows"),
                                         of<CCTransitionFadeTR>("FadeTR"), of<CCTransitionFadeBL>("FadeBL"),
                                         of<CCTransitionFadeUp>("FadeUp"), of<CCTransitionFadeDown>("FadeDown")),
                         [](const testing::TestParamInfo<TransitionCase>& info) { return info.param.name; });

// Unlike a replaced scene, A stays on the director's stack, so the log ends at "B enterDone"
// without "A cleanup".
TEST_F(TransitionTest, APushedTransitionLeavesTheOutSceneUncleanedAndVisible) {
    director->pushScene(CCTransitionFadeTR::create(0.5f, b));
    ASSERT_TRUE(runUntil(b));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"A exitStart", "B enter", "A exit", "B enterDone"}));
    EXPECT_TRUE(a->isVisible());
    // The transition gave A a grid that stays attached, so it is read here without a null check;
    // it must no longer be active.
    EXPECT_FALSE(a->getGrid()->isActive());

    // popped back, the out scene shows again
    director->popScene();
    // The popped scene takes over and draws in this frame. Red at the centre shows that A came
    // back visible and undistorted.
    frame(0.1);
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(rgb(32, 32), 0xff0000u);
}

// While the move to B runs, both a replace and a push of a transition to C are refused. C
// therefore leaves no line in the log, and the first transition ends with its usual sequence.
TEST_F(TransitionTest, ASecondTransitionIsRefusedWhileOneRunsAndTheFirstEndsAsItWould) {
    CCScene* c = LoggedScene::create("C", &log, kGreen);
    // C has to outlive both refused transitions and the frames that follow, because a later
    // transition uses it again.
    c->retain();
    director->replaceScene(CCTransitionMoveInL::create(0.5f, b));
    frame(0.1);

    // The refusal is reported on stderr. Capturing it keeps it out of the test output and lets the
    // text be checked.
    testing::internal::CaptureStderr();
    director->replaceScene(CCTransitionFade::create(0.5f, c));
    director->pushScene(CCTransitionFade::create(0.5f, c));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("transition is running"), std::string::npos) << said;

    ASSERT_TRUE(runUntil(b));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"A exitStart", "B enter", "A exit", "B enterDone", "A cleanup"}));

    // the stack is whole: the next transition runs normally
    log.clear();
    director->replaceScene(CCTransitionSlideInB::create(0.5f, c));
    ASSERT_TRUE(runUntil(c));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"B exitStart", "C enter", "B exit", "C enterDone", "B cleanup"}));
    frame(0.1);
    EXPECT_EQ(rgb(32, 32), 0x00ff00u);
    c->release();
}

// No frame runs between the two calls, so the first transition has not even become the running
// scene. It still blocks the second one, and B arrives as if C had never been asked for.
TEST_F(TransitionTest, ATransitionWaitingToRunAlsoRefusesASecondOne) {
    CCScene* c = LoggedScene::create("C", &log, kGreen);
    director->replaceScene(CCTransitionFadeUp::create(0.3f, b));
    testing::internal::CaptureStderr();
    director->replaceScene(CCTransitionFadeUp::create(0.3f, c));
    // Ends the capture; the text itself is not checked here.
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(runUntil(b));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"A exitStart", "B enter", "A exit", "B enterDone", "A cleanup"}));
}

// A is the running scene since SetUp, so it cannot also be the in scene. A null scene is turned
// down as well, and in each case create returns null.
TEST_F(TransitionTest, ATransitionNeedsAnInSceneThatIsNotRunning) {
    EXPECT_EQ(CCTransitionFade::create(1, nullptr), nullptr);
    EXPECT_EQ(CCTransitionMoveInL::create(1, a), nullptr);
    EXPECT_EQ(CCTransitionFlipX::create(1, a, kCCTransitionOrientationLeftOver), nullptr);
    EXPECT_EQ(CCTransitionSceneOriented::create(1, nullptr, kCCTransitionOrientationUpOver), nullptr);
}

// Each half of the second is one fade. With steps of 0.125 the actions stand at 0 after two
// frames, at 0.25 after four and at 0.5 after six. At 0.25 half-opaque green over red gives about
// (128, 127, 0); at 0.75 the same mix lies over blue.
TEST_F(TransitionTest, AFadeCoversTheOutSceneWithTheColourAndUncoversTheInScene) {
    director->replaceScene(CCTransitionFade::create(1.0f, b, kGreen));
    frame(0.125);  // the transition enters
    frame(0.125);  // its actions' first step
    EXPECT_EQ(rgb(32, 32), 0xff0000u);
    frames(2, 0.125);
    EXPECT_RGB_NEAR(rgb(32, 32), 128, 127, 0);
    frames(2, 0.125);
    EXPECT_EQ(rgb(32, 32), 0x00ff00u) << "half way the colour covers everything";
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
    frames(2, 0.125);
    EXPECT_RGB_NEAR(rgb(32, 32), 0, 127, 128);
    ASSERT_TRUE(runUntil(b, 0.125));
    frame(0.125);
    EXPECT_EQ(rgb(32, 32), 0x0000ffu);
    // The running scene is B by now, so this checks that B carries no child with the fade's tag.
    EXPECT_EQ(director->getRunningScene()->getChildByTag(static_cast<int>(kSceneFade)), nullptr);
}

// Both scenes are drawn into textures once, and just the opacity of the out texture changes after
// that. Hiding A in the middle therefore makes no difference to the picture.
TEST_F(TransitionTest, ACrossFadeBlendsSnapshotsOfTheTwoScenes) {
    director->replaceScene(CCTransitionCrossFade::create(1.0f, b));
    frame(0.125);  // the transition enters and takes its snapshots
    frame(0.125);  // its actions' first step
    EXPECT_EQ(rgb(32, 32), 0xff0000u);
    // the live scenes are not drawn: a change now is not seen
    a->setVisible(false);
    // Four steps of 0.125 bring the actions from 0 to 0.5, where red at half opacity over blue
    // gives about (127, 0, 128).
    frames(4, 0.125);
    // the out snapshot at half opacity over the in snapshot
    EXPECT_RGB_NEAR(rgb(32, 32), 127, 0, 128);
    ASSERT_TRUE(runUntil(b, 0.125));
    frame(0.125);
    EXPECT_EQ(rgb(32, 32), 0x0000ffu);
}

// Without textures there is nothing to blend, so the scenes change places right away: three frames
// of 0.1 are enough although the duration is 5 seconds. The life-cycle log is the usual one.
TEST_F(TransitionTest, ACrossFadeWithoutSnapshotsHandsOverAtOnce) {
    // wider than any texture can be
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    bindView(static_cast<float>(maxSize) * 2, 16);
    director->setProjection(kCCDirectorProjection2D);
    director->replaceScene(CCTransitionCrossFade::create(5.0f, b));
    frames(3, 0.1);  // enter, the scheduler's first look at the hand-over, the hand-over
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"A exitStart", "B enter", "A exit", "B enterDone", "A cleanup"}));
}

TEST_F(TransitionTest, MoveInStartsOffScreenAndEasesOutToPlace) {
    director->replaceScene(CCTransitionMoveInL::create(1.0f, b));
    frame(0.25);
    // The in scene is already one window width to the left when the transition enters, before any
    // action has moved it.
    EXPECT_FLOAT_EQ(b->getPosition().x, -64);
    frame(0.25);  // first step: t = 0
    frame(0.5);
    // The ease turns half of the time into sqrt(0.5), about 0.707 of the way, so B stands near
    // -18.7 and not at -32. A stays where it is.
    EXPECT_NEAR(b->getPosition().x, -64 + 64 * std::sqrt(0.5f), 1e-3);
    EXPECT_EQ(a->getPosition().x, 0);
}

TEST_F(TransitionTest, SlideInFromTheLeftDrawsTheOutSceneOverTheInScene) {
    CCTransitionSlideInL* slide = CCTransitionSlideInL::create(1.0f, b);
    EXPECT_FALSE(slide->isInSceneOnTop());
    // Made just to read its flag and never run: the two directions differ in which scene is drawn
    // on top.
    EXPECT_TRUE(CCTransitionSlideInR::create(1.0f, b)->isInSceneOnTop());
    director->replaceScene(slide);
    frame(0.25);
    // The start is 63.5 points away and not 64, so the two scenes overlap by half a point.
    EXPECT_FLOAT_EQ(b->getPosition().x, -63.5f);
    frame(0.25);
    frame(0.5);
    // both moved by the same eased share of 63.5 points
    float moved = 63.5f * std::sqrt(0.5f);
    // At half time the eased share is about 44.9 points: A has moved from 0 to 44.9 and B from
    // -63.5 to about -18.6, so the distance between them stays the same.
    EXPECT_NEAR(a->getPosition().x, moved, 1e-3);
    EXPECT_NEAR(b->getPosition().x, -63.5f + moved, 1e-3);
}

// The first frame enters and the second steps the actions at 0, so the third stands at 0.25, in
// the first half. Two more reach 0.75, past the change at 0.5.
TEST_F(TransitionTest, AFlipHidesTheInSceneForTheFirstHalfAndTheOutSceneForTheSecond) {
    director->replaceScene(CCTransitionFlipX::create(1.0f, b));
    frame(0.25);
    frame(0.25);
    frame(0.25);
    EXPECT_FALSE(b->isVisible());
    EXPECT_TRUE(a->isVisible());
    frames(2, 0.25);
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible());
}

// Neither create call names an orientation, so this reads the defaults: the x flip turns right
// over and the y flip turns up over.
TEST_F(TransitionTest, FlipsTurnForwardWithTheirDefaultOrientation) {
    CCTransitionFlipX* x = CCTransitionFlipX::create(1.0f, b);
    CCTransitionFlipY* y = CCTransitionFlipY::create(1.0f, b);
    EXPECT_EQ(x->getOrientation(), kCCTransitionOrientationRightOver);
    EXPECT_EQ(y->getOrientation(), kCCTransitionOrientationUpOver);
}

// Without GL: the scenes draw nothing.
class NothingRunningTest : public DirectorTest {
protected:
    CallLog log;
};

// With no running scene to leave, the transition makes an empty out scene of its own. The log then
// holds just B's two lines, and ten frames of 0.1 are well beyond the 0.2 seconds it lasts.
TEST_F(NothingRunningTest, ATransitionStartsFromAnEmptySceneWhenNoneRuns) {
    bindView(64, 64);
    CCScene* b = LoggedScene::createEmpty("B", &log);
    CCTransitionMoveInR* transition = CCTransitionMoveInR::create(0.2f, b);
    ASSERT_NE(transition, nullptr);
    ASSERT_NE(transition->getOutScene(), nullptr);
    EXPECT_EQ(transition->getOutScene()->getChildrenCount(), 0u);
    director->runWithScene(transition);
    for (int i = 0; i < 10; ++i) {
        frame(0.1);
    }
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"B enter", "B enterDone"}));
}

// The window size in points and the number of columns expected for it.
struct GridSizeCase {
    int width, height, columns;
};

class TileGridSizeTest : public DirectorTest, public testing::WithParamInterface<GridSizeCase> {};

// A 480 x 320 window gives 12 * 480 / 320 = 18 columns. For 1280 x 800 the result is 19.2, and the
// grid has to come out with 19 whole columns.
TEST_P(TileGridSizeTest, TwelveRowsAndTwelveTimesTheAspectRatioInColumns) {
    bindView(static_cast<float>(GetParam().width), static_cast<float>(GetParam().height));
    CCSize size = ccTransitionTileGridSize();
    EXPECT_EQ(size.width, GetParam().columns);
    EXPECT_EQ(size.height, 12);
}

INSTANTIATE_TEST_SUITE_P(Windows, TileGridSizeTest,
                         testing::Values(GridSizeCase{480, 320, 18}, GridSizeCase{800, 600, 16},
                                         GridSizeCase{1024, 768, 16}, GridSizeCase{1280, 800, 19}),
                         [](const testing::TestParamInfo<GridSizeCase>& info) {
                             // Test names may hold just letters, digits and underscores, so the
                             // sizes are joined with an x, as in "480x320".
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
