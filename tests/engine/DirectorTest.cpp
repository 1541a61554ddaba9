// The director's frame: delta times on the frame clock, the animation interval, pause and
// resume, the scene stack and its deferred switch, and the end of the director.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CCDirector.h"
#include "EngineTestSupport.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "layers_scenes_transitions_nodes/CCTransition.h"
#include "platform/CCApplicationProtocol.h"

using namespace pel2d;
using pel2d_test::CallLog;
using pel2d_test::DirectorTest;
using pel2d_test::FakeClock;

namespace {

// An application object that records the frame periods asked of it.
class RecordingApplication : public CCApplicationProtocol {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    void setAnimationInterval(double interval) override { intervals.push_back(interval); }
    ccLanguageType getCurrentLanguage() override { return kLanguageEnglish; }
    TargetPlatform getTargetPlatform() override { return kTargetLinux; }

    std::vector<double> intervals;
};

// A scene that logs its life-cycle calls.
template <typename Base>
class LoggingSceneOf : public Base {
public:
    LoggingSceneOf(CallLog* log, const std::string& name) : m_log(log), m_name(name) { this->init(); }
    void onEnter() override {
        m_log->add(m_name + ".onEnter");
        Base::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        m_log->add(m_name + ".onEnterDone");
        Base::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        m_log->add(m_name + ".onExitStart");
        Base::onExitTransitionDidStart();
    }
    void onExit() override {
        m_log->add(m_name + ".onExit");
        Base::onExit();
    }
    void cleanup() override {
        m_log->add(m_name + ".cleanup");
        Base::cleanup();
    }
    void visit() override {
        m_log->add(m_name + ".visit");
        Base::visit();
    }
    void update(float) override { m_log->add(m_name + ".update"); }

    static LoggingSceneOf* create(CallLog* log, const std::string& name) {
        LoggingSceneOf* s = new LoggingSceneOf(log, name);
        s->autorelease();
        return s;
    }

private:
    CallLog* m_log;
    std::string m_name;
};
typedef LoggingSceneOf<CCScene> LoggingScene;
typedef LoggingSceneOf<CCTransitionScene> LoggingTransition;

// The scene tests keep their log in the fixture: scenes still log while the director is purged.
class SceneStackTest : public DirectorTest {
protected:
    CallLog log;
};

}  // namespace

TEST_F(DirectorTest, DeltaTimeCountsFromStartAnimationAndIgnoresABackwardsClock) {
    FakeClock::advance(5.0);  // time before startAnimation does not count
    director->startAnimation();
    frame(0.25);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.25f);

    director->setNextDeltaTimeZero(true);
    frame(0.5);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.0f);
    frame(0.1);  // the zero frame still moved the clock reference
    EXPECT_NEAR(director->getDeltaTime(), 0.1f, 1e-6);

    frame(-3.0);  // the clock went back
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.0f);
    frame(0.0);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.0f);
    frame(10.0);  // a stall is not capped
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 10.0f);
    EXPECT_EQ(director->getTotalFrames(), 6u);
}

TEST_F(DirectorTest, TheFrameClockIsMonotonicWithSixtyFourBitMicroseconds) {
    FakeClock::now() = int64_t(5000000000) * 1000000 + 250000;  // beyond 32-bit seconds
    cc_timeval t;
    CCTime::gettimeofdayPel2d(&t, nullptr);
    EXPECT_EQ(t.tv_sec, int64_t(5000000000));
    EXPECT_EQ(t.tv_usec, 250000);

    FakeClock::uninstall();
    cc_timeval a, b;
    CCTime::gettimeofdayPel2d(&a, nullptr);
    CCTime::gettimeofdayPel2d(&b, nullptr);
    EXPECT_GE(CCTime::microsecondsBetween(a, b), 0);
    EXPECT_DOUBLE_EQ(CCTime::timersubPel2d(nullptr, &b), 0.0);
    FakeClock::install();
}

TEST_F(DirectorTest, AnimationIntervalsAreKeptAsSetAndTheFrameDriverClampsThem) {
    RecordingApplication app;
    director->startAnimation();
    director->setAnimationInterval(1.0 / 120);
    EXPECT_EQ(director->getAnimationInterval(), 1.0 / 120);
    director->setAnimationInterval(0.0);
    EXPECT_EQ(director->getAnimationInterval(), 0.0);
    director->setAnimationInterval(1.0 / 30);
    ASSERT_EQ(app.intervals.size(), 4u);
    EXPECT_EQ(app.intervals[1], 1.0 / 120);
    EXPECT_EQ(app.intervals[2], 0.0);
    EXPECT_EQ(app.intervals[3], 1.0 / 30);
    // it is the frame driver that runs no faster than a frame a sixtieth
    EXPECT_EQ(CCApplicationProtocol::frameTimerSixtieths(app.intervals[1]), 1);
    EXPECT_EQ(CCApplicationProtocol::frameTimerSixtieths(app.intervals[2]), 1);

    // a negative or non-finite interval is refused and changes nothing
    for (double bad : {-1.0 / 60, std::nan(""), HUGE_VAL}) {
        director->setAnimationInterval(bad);
        EXPECT_EQ(director->getAnimationInterval(), 1.0 / 30) << bad;
    }
    EXPECT_EQ(app.intervals.size(), 4u);

    // while stopped the value is only stored
    director->stopAnimation();
    director->setAnimationInterval(0.5);
    EXPECT_EQ(app.intervals.size(), 4u);
    director->startAnimation();
    EXPECT_DOUBLE_EQ(app.intervals.back(), 0.5);
}

struct TimerPeriodCase {
    const char* name;
    double seconds;
    int sixtieths;
    double period;
};

class FrameTimerPeriod : public ::testing::TestWithParam<TimerPeriodCase> {};

TEST_P(FrameTimerPeriod, WholeSixtiethsAndNeverZero) {
    const TimerPeriodCase& c = GetParam();
    EXPECT_EQ(CCApplicationProtocol::frameTimerSixtieths(c.seconds), c.sixtieths);
    EXPECT_DOUBLE_EQ(CCApplicationProtocol::frameTimerPeriod(c.seconds), c.period);
}

INSTANTIATE_TEST_SUITE_P(Intervals, FrameTimerPeriod,
                         ::testing::Values(TimerPeriodCase{"thirtieth", 1.0 / 30, 2, double(2.0f / 60.0f)},
                                           TimerPeriodCase{"quarter", 0.25, 15, 0.25},
                                           TimerPeriodCase{"sixtieth", 1.0 / 60, 1, double(1.0f / 60.0f)},
                                           TimerPeriodCase{"roundedDown", 0.04, 2, double(2.0f / 60.0f)},
                                           TimerPeriodCase{"belowOneSixtieth", 1.0 / 120, 1, double(1.0f / 60.0f)},
                                           TimerPeriodCase{"zero", 0.0, 1, double(1.0f / 60.0f)},
                                           TimerPeriodCase{"negative", -1.0, 1, double(1.0f / 60.0f)}),
                         [](const ::testing::TestParamInfo<TimerPeriodCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SceneStackTest, PauseKeepsDrawingButStopsTheSchedulerUntilResume) {
    LoggingScene* scene = LoggingScene::create(&log, "s");
    director->runWithScene(scene);
    scene->scheduleUpdate();
    frame(0.1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"s.onEnter", "s.onEnterDone", "s.visit"}));

    director->setAnimationInterval(1.0 / 30);
    director->pause();
    director->pause();  // the second pause keeps the first saved interval
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.25);
    log.clear();
    frame(0.25);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"s.visit"}));
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.25f);

    FakeClock::advance(1.0);
    director->resume();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.0f);
    log.clear();
    frame(0.05);  // counted from the resume
    EXPECT_NEAR(director->getDeltaTime(), 0.05f, 1e-6);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"s.update", "s.visit"}));

    director->resume();  // without pause: nothing
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
}

TEST_F(SceneStackTest, ASceneRunsFromTheNextFrameAfterThatFramesSchedulerStep) {
    LoggingScene* first = LoggingScene::create(&log, "first");
    first->scheduleUpdate();  // not running: registered paused
    director->runWithScene(first);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_TRUE(log.calls.empty());

    frame(0.1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"first.onEnter", "first.onEnterDone", "first.visit"}));
    log.clear();
    frame(0.1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"first.update", "first.visit"}));
    EXPECT_EQ(director->getRunningScene(), first);
}

TEST_F(SceneStackTest, ReplacingCleansTheOldSceneUpPushingDoesNot) {
    LoggingScene* a = LoggingScene::create(&log, "a");
    director->runWithScene(a);
    frame(0.1);

    LoggingScene* b = LoggingScene::create(&log, "b");
    director->pushScene(b);
    EXPECT_FALSE(director->isSendCleanupToScene());
    log.clear();
    frame(0.1);
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"a.onExitStart", "a.onExit", "b.onEnter", "b.onEnterDone", "b.visit"}));

    LoggingScene* c = LoggingScene::create(&log, "c");
    director->replaceScene(c);
    EXPECT_TRUE(director->isSendCleanupToScene());
    log.clear();
    frame(0.1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"b.onExitStart", "b.onExit", "b.cleanup", "c.onEnter",
                                                   "c.onEnterDone", "c.visit"}));

    director->popScene();  // back to a
    log.clear();
    frame(0.1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"c.onExitStart", "c.onExit", "c.cleanup", "a.onEnter",
                                                   "a.onEnterDone", "a.visit"}));
}

TEST_F(SceneStackTest, TransitionScenesMakeTheirOwnEnterAndExitCalls) {
    LoggingScene* a = LoggingScene::create(&log, "a");
    director->runWithScene(a);
    frame(0.1);

    LoggingTransition* t = LoggingTransition::create(&log, "t");
    director->replaceScene(t);
    log.clear();
    frame(0.1);  // the outgoing scene gets no exit calls from the director
    EXPECT_EQ(log.calls, (std::vector<std::string>{"t.onEnter", "t.onEnterDone", "t.visit"}));

    LoggingScene* b = LoggingScene::create(&log, "b");
    director->replaceScene(b);
    log.clear();
    frame(0.1);  // the incoming scene gets no enter calls from the director
    EXPECT_EQ(log.calls, (std::vector<std::string>{"t.onExitStart", "t.onExit", "t.cleanup", "b.visit"}));
}

TEST_F(SceneStackTest, ASecondTransitionIsRefusedWhileOneRunsOrWaits) {
    LoggingScene* a = LoggingScene::create(&log, "a");
    director->runWithScene(a);
    frame(0.1);

    LoggingTransition* t = LoggingTransition::create(&log, "t");
    LoggingTransition* waiting = LoggingTransition::create(&log, "waiting");
    testing::internal::CaptureStderr();
    director->replaceScene(t);
    director->replaceScene(waiting);  // t waits for the next frame: refused
    frame(0.1);
    LoggingTransition* late = LoggingTransition::create(&log, "late");
    director->pushScene(late);  // t runs: refused
    director->replaceScene(late);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("transition is running"), std::string::npos) << said;

    log.clear();
    frame(0.1);
    EXPECT_EQ(director->getRunningScene(), t);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"t.visit"}));

    // a plain scene still replaces the running transition (as the transition itself asks)
    LoggingScene* b = LoggingScene::create(&log, "b");
    director->replaceScene(b);
    frame(0.1);
    EXPECT_EQ(director->getRunningScene(), b);
}

TEST_F(SceneStackTest, PopToRootCleansTheUpperScenesUp) {
    LoggingScene* a = LoggingScene::create(&log, "a");
    director->runWithScene(a);
    frame(0.1);  // the frame's pool drain: what is not held is gone after it
    LoggingScene* b = LoggingScene::create(&log, "b");
    LoggingScene* c = LoggingScene::create(&log, "c");
    director->pushScene(b);
    director->pushScene(c);
    frame(0.1);
    log.clear();

    director->popToRootScene();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"c.onExitStart", "c.onExit", "c.cleanup", "b.cleanup"}));
    EXPECT_FALSE(director->isSendCleanupToScene());
    log.clear();
    frame(0.1);
    // the switch itself still sends the exit calls to the scene it takes down
    ASSERT_GE(log.calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(log.calls.end() - 3, log.calls.end()),
              (std::vector<std::string>{"a.onEnter", "a.onEnterDone", "a.visit"}));
    EXPECT_EQ(director->getRunningScene(), a);
}

TEST_F(SceneStackTest, PoppingTheLastSceneEndsTheDirectorAtTheNextTick) {
    LoggingScene* a = LoggingScene::create(&log, "a");
    a->retain();
    director->runWithScene(a);
    frame(0.1);
    director->popScene();
    director->stopAnimation();  // an end is honoured even while stopped
    log.clear();
    director->mainLoop();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a.onExitStart", "a.onExit", "a.cleanup"}));
    EXPECT_EQ(a->retainCount(), 1u);
    a->release();

    // the director is gone; the next one is new
    CCDirector* next = CCDirector::sharedDirector();
    EXPECT_EQ(next->getRunningScene(), nullptr);
    EXPECT_EQ(next->getTotalFrames(), 0u);
    director = next;
}

TEST_F(SceneStackTest, AStoppedAnimationDrawsNothing) {
    director->runWithScene(LoggingScene::create(&log, "a"));
    director->stopAnimation();
    frame(0.1);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(director->getTotalFrames(), 0u);
    director->startAnimation();
    frame(0.1);
    EXPECT_EQ(director->getTotalFrames(), 1u);
}

TEST_F(DirectorTest, TheDirectorOwnsItsServicesAndTheFramePoolIsDrainedAfterEachFrame) {
    EXPECT_NE(director->getScheduler(), nullptr);
    EXPECT_NE(director->getActionManager(), nullptr);
    EXPECT_NE(director->getTouchDispatcher(), nullptr);
    EXPECT_NE(director->getKeypadDispatcher(), nullptr);
    EXPECT_NE(director->getAccelerometer(), nullptr);
    EXPECT_EQ(director->getClassTypeInfo(), director->getClassTypeInfo());
    EXPECT_NE(director->getClassTypeInfo(), 0u);

    director->startAnimation();
    CCNode* orphan = CCNode::create();
    orphan->retain();
    EXPECT_EQ(orphan->retainCount(), 2u);
    frame(0.1);
    EXPECT_EQ(orphan->retainCount(), 1u);
    orphan->release();

    unsigned char* data = reinterpret_cast<unsigned char*>(this);
    unsigned int length = 7;
    director->getFPSImageData(&data, &length);
    EXPECT_EQ(length, 7u);
}
