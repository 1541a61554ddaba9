// The scheduler: timer firing frames, per-frame priorities and ties, removal during a step.
#include <gtest/gtest.h>

#include <functional>

#include "CCScheduler.h"
#include "EngineTestSupport.h"
#include "cocoa/CCSet.h"

using namespace pel2d;
using pel2d_test::CallLog;
using pel2d_test::DirectorTest;

namespace {

// A target that logs its per-frame updates and timer firings, and can run a hook inside them.
class Target : public CCObject {
public:
    // The log is borrowed and must outlive the target. A target made on the stack still holds its
    // own first reference, so the scheduler's releases do not destroy it, but it has to be
    // unscheduled before it goes out of scope.
    Target(CallLog* log, const std::string& name) : m_log(log), m_name(name) {}

    // The call is logged before the hook runs, so the log shows the order in which targets were
    // reached even when the hook changes the schedule.
    void update(float dt) override {
        m_log->add(m_name + ".update");
        lastDt = dt;
        if (onUpdate) {
            onUpdate();
        }
    }
    void tick(float elapsed) {
        m_log->add(m_name + ".tick");
        firings.push_back(elapsed);
        if (onTick) {
            onTick();
        }
    }
    // A second selector, for tests that need two timers on one target. It runs no hook and leaves
    // firings alone, so stepsFiring does not see it.
    void tock(float elapsed) {
        m_log->add(m_name + ".tock");
        (void)elapsed;
    }

    // The hooks run inside the scheduler's step, which lets a test schedule or unschedule while
    // the scheduler is walking its entries.
    std::function<void()> onUpdate;
    std::function<void()> onTick;
    // The elapsed time handed to each tick, in firing order. Its size doubles as the firing count.
    std::vector<float> firings;
    float lastDt = -1.0f;

private:
    CallLog* m_log;
    std::string m_name;
};

class SchedulerTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        scheduler = director->getScheduler();
    }
    // Steps the scheduler n times by dt; returns the step numbers (from 1) in which `target`
    // fired.
    std::vector<int> stepsFiring(Target& target, int n, float dt) {
        // A step counts as firing when the firings list grew during it, so a step is listed once
        // however many ticks it caused. The numbering starts at the first update made here, not at
        // the moment of scheduling.
        std::vector<int> steps;
        for (int i = 1; i <= n; ++i) {
            size_t before = target.firings.size();
            scheduler->update(dt);
            if (target.firings.size() > before) {
                steps.push_back(i);
            }
        }
        return steps;
    }

    CCScheduler* scheduler = nullptr;
    // Shared by the targets of a test, so one list shows how their calls interleave. Tests clear
    // it after the warm-up step, which would otherwise add its own update calls.
    CallLog log;
};

}  // namespace

TEST_F(SchedulerTest, IntervalTimerFiresOnEveryThirdFrameAndDropsTheRest) {
    Target t(&log, "t");
    scheduler->scheduleSelector(schedule_selector(Target::tick), &t, 0.1f, false);
    // the first step only starts the clock; then 0.04 s frames fire at 0.12 s accumulated
    EXPECT_EQ(stepsFiring(t, 10, 0.04f), (std::vector<int>{4, 7, 10}));
    ASSERT_EQ(t.firings.size(), 3u);
    EXPECT_NEAR(t.firings[0], 0.12f, 1e-5);
    EXPECT_NEAR(t.firings[1], 0.12f, 1e-5);  // the 0.02 s beyond the interval was dropped
    scheduler->unscheduleAllForTarget(&t);
}

// One-second frames are far longer than the zero interval, yet each step after the first gives a
// single firing: there is no catching up.
TEST_F(SchedulerTest, ZeroIntervalFiresOncePerFrameEvenWhenFramesAreSlow) {
    Target t(&log, "t");
    scheduler->scheduleSelector(schedule_selector(Target::tick), &t, 0.0f, false);
    EXPECT_EQ(stepsFiring(t, 4, 1.0f), (std::vector<int>{2, 3, 4}));
    scheduler->unscheduleAllForTarget(&t);
}

TEST_F(SchedulerTest, RepeatCountsAndDelays) {
    Target once(&log, "once");
    // The arguments after the target are interval, repeat, delay and paused. Repeat counts the
    // firings after the first, so 0 means exactly one, here in step 2 because step 1 only starts
    // the clock.
    scheduler->scheduleSelector(schedule_selector(Target::tick), &once, 0.0f, 0, 0.0f, false);
    EXPECT_EQ(stepsFiring(once, 5, 0.1f), (std::vector<int>{2}));
    EXPECT_FALSE(scheduler->isTargetPaused(&once));

    // repeat 2, delay 1 s, interval 0.5 s, frames of 0.3 s: 1.2 s (0.2 carried over), then
    // 0.5 more after the first, then 0.6 more
    Target t(&log, "t");
    scheduler->scheduleSelector(schedule_selector(Target::tick), &t, 0.5f, 2, 1.0f, false);
    // Step 5 reaches 1.2 s and passes the 1 s delay. The 0.2 s left over plus 0.3 s makes 0.5 s in
    // step 6, and two more frames make 0.6 s in step 8. Repeat 2 means three firings, so steps 9
    // to 12 stay silent.
    EXPECT_EQ(stepsFiring(t, 12, 0.3f), (std::vector<int>{5, 6, 8}));
    EXPECT_NEAR(t.firings[0], 1.2f, 1e-5);
    EXPECT_NEAR(t.firings[1], 0.5f, 1e-5);
    EXPECT_EQ(t.firings.size(), 3u);  // it removed itself
}

TEST_F(SchedulerTest, SchedulingAScheduledSelectorAgainOnlyChangesItsInterval) {
    Target t(&log, "t");
    scheduler->scheduleSelector(schedule_selector(Target::tick), &t, 1.0f, 1, 0.0f, false);
    // A step of zero length starts the timer's clock without adding any time, so the sums below
    // begin at exactly 0.
    scheduler->update(0.0f);
    scheduler->update(0.4f);
    // The selector is already scheduled, so of these arguments only the 0.5 s interval takes
    // effect. The endless repeat and the paused flag are ignored, as the checks below show.
    scheduler->scheduleSelector(schedule_selector(Target::tick), &t, 0.5f, kTimerRepeatForever, 0.0f, true);
    EXPECT_FALSE(scheduler->isTargetPaused(&t));  // the group keeps its own paused flag
    scheduler->update(0.1f);                      // 0.5 accumulated: elapsed was kept
    ASSERT_EQ(t.firings.size(), 1u);
    scheduler->update(0.5f);
    EXPECT_EQ(t.firings.size(), 2u);  // repeat 1 was kept: two firings, then it ends
    scheduler->update(0.5f);
    EXPECT_EQ(t.firings.size(), 2u);
}

// Lower priorities run first: c and e at -5, b at 0, then a and d at 3, with each tie in the order
// of scheduling. The call with -100 must not move a to the front.
TEST_F(SchedulerTest, PerFrameUpdatesRunByPriorityWithTiesInSchedulingOrder) {
    Target a(&log, "a"), b(&log, "b"), c(&log, "c"), d(&log, "d"), e(&log, "e");
    scheduler->scheduleUpdateForTarget(&a, 3, false);
    scheduler->scheduleUpdateForTarget(&b, 0, false);
    scheduler->scheduleUpdateForTarget(&c, -5, false);
    scheduler->scheduleUpdateForTarget(&d, 3, false);
    scheduler->scheduleUpdateForTarget(&e, -5, false);
    // an existing entry keeps its priority
    scheduler->scheduleUpdateForTarget(&a, -100, false);
    // b has both an update and a timer, so its tick landing at the end of the log shows that
    // timers run after the per-frame updates, even those with a higher priority number.
    scheduler->scheduleSelector(schedule_selector(Target::tick), &b, 0.0f, false);

    scheduler->update(0.5f);  // timers only start their clocks
    log.clear();
    scheduler->update(0.5f);
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"c.update", "e.update", "b.update", "a.update", "d.update", "b.tick"}));
    EXPECT_FLOAT_EQ(a.lastDt, 0.5f);

    // The scale multiplies the step before targets see it: 0.5 s at scale 0.5 arrives as 0.25 s.
    scheduler->setTimeScale(0.5f);
    scheduler->update(0.5f);
    EXPECT_FLOAT_EQ(a.lastDt, 0.25f);
    scheduler->setTimeScale(1.0f);

    for (Target* t : {&a, &b, &c, &d, &e}) {
        scheduler->unscheduleAllForTarget(t);
    }
}

TEST_F(SchedulerTest, AnUpdateUnscheduledEarlierInTheStepIsSkippedAndFreedAfterTheStep) {
    Target* late = new Target(&log, "late");
    Target early(&log, "early");
    scheduler->scheduleUpdateForTarget(&early, -1, false);
    scheduler->scheduleUpdateForTarget(late, 1, false);
    late->release();  // the scheduler holds the only reference now
    bool timerRanWhileLateAlive = false;
    Target timerTarget(&log, "timer");
    timerTarget.onTick = [&] { timerRanWhileLateAlive = true; };
    scheduler->scheduleSelector(schedule_selector(Target::tick), &timerTarget, 0.0f, false);
    // This starts the timer's clock, so that the tick is due in the next step. Both updates also
    // run here, which is why the log is cleared afterwards.
    scheduler->update(0.0f);

    // Priority -1 puts early ahead of late at 1, so the removal happens before late's turn and its
    // update must be missing from this same step.
    early.onUpdate = [&] { scheduler->unscheduleUpdateForTarget(late); };
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"early.update", "timer.tick"}));
    EXPECT_TRUE(timerRanWhileLateAlive);

    // scheduling again in the same step would have cleared the mark; now it is gone
    early.onUpdate = nullptr;
    // The hook had to be cleared before this step, because it would pass on the pointer to late,
    // whose last reference belonged to the scheduler.
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"early.update", "timer.tick"}));
    scheduler->unscheduleAllForTarget(&early);
    scheduler->unscheduleAllForTarget(&timerTarget);
}

TEST_F(SchedulerTest, ReschedulingAnUpdateMarkedForRemovalInTheSameStepKeepsIt) {
    Target a(&log, "a"), b(&log, "b");
    scheduler->scheduleUpdateForTarget(&a, 0, false);
    scheduler->scheduleUpdateForTarget(&b, 0, false);
    // a is scheduled first at the same priority, so b is removed and scheduled again before its
    // own turn in the step.
    a.onUpdate = [&] {
        scheduler->unscheduleUpdateForTarget(&b);
        scheduler->scheduleUpdateForTarget(&b, 7, false);
    };
    scheduler->update(0.1f);
    a.onUpdate = nullptr;
    log.clear();
    scheduler->update(0.1f);
    // b runs after a whether its priority is 0 or 7, so this check shows that the entry survived,
    // not which priority it has.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a.update", "b.update"}));
    scheduler->unscheduleAll();
}

TEST_F(SchedulerTest, ATimerThatUnschedulesItselfStaysValidAndTheNextTimerStillRuns) {
    Target t(&log, "t");
    scheduler->scheduleSelector(schedule_selector(Target::tick), &t, 0.0f, false);
    scheduler->scheduleSelector(schedule_selector(Target::tock), &t, 0.0f, false);
    // The tick timer is removed while its target's timers are being walked. The tock timer behind
    // it moves up a place and must not be skipped.
    t.onTick = [&] { scheduler->unscheduleSelector(schedule_selector(Target::tick), &t); };
    scheduler->update(0.0f);
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"t.tick", "t.tock"}));
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"t.tock"}));
    scheduler->unscheduleAllForTarget(&t);
}

TEST_F(SchedulerTest, ACallbackThatUnschedulesItsWholeTargetLetsTheNextTargetRun) {
    Target* first = new Target(&log, "first");
    Target second(&log, "second");
    scheduler->scheduleSelector(schedule_selector(Target::tick), first, 0.0f, false);
    scheduler->scheduleSelector(schedule_selector(Target::tock), first, 0.0f, false);
    scheduler->scheduleSelector(schedule_selector(Target::tick), &second, 0.0f, false);
    // From here the scheduler's reference alone keeps first alive, so the pointer may be used only
    // while first is still scheduled.
    first->release();
    first->onTick = [&] { scheduler->unscheduleAllForTarget(first); };
    scheduler->update(0.0f);
    log.clear();
    scheduler->update(0.1f);  // first is freed after its step
    // first.tock is missing although it was due in this step: unscheduling the whole target also
    // cancels its timers not yet reached, while the walk goes on to the next target.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"first.tick", "second.tick"}));
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"second.tick"}));
    scheduler->unscheduleAllForTarget(&second);
}

TEST_F(SchedulerTest, ATimerScheduledDuringTheWalkStartsItsClockInTheSameFrame) {
    Target a(&log, "a"), b(&log, "b");
    scheduler->scheduleSelector(schedule_selector(Target::tick), &a, 0.0f, false);
    scheduler->update(0.0f);
    // The hook adds one timer to the target being walked and one to a target the scheduler did not
    // know, so both lists grow during the walk.
    a.onTick = [&] {
        scheduler->scheduleSelector(schedule_selector(Target::tock), &a, 0.0f, false);
        scheduler->scheduleSelector(schedule_selector(Target::tick), &b, 0.0f, false);
        a.onTick = nullptr;
    };
    log.clear();
    scheduler->update(0.1f);  // both new timers are stepped but only start their clocks
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a.tick"}));
    log.clear();
    scheduler->update(0.1f);
    // Had the new timers not been stepped in the frame before, they would only start their clocks
    // now and a.tick would be alone here.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a.tick", "a.tock", "b.tick"}));
    scheduler->unscheduleAll();
}

TEST_F(SchedulerTest, PausingByMinimumPriorityAndResumingExactlyThoseTargets) {
    Target timers(&log, "timers"), neg(&log, "neg"), zero(&log, "zero"), pos(&log, "pos");
    scheduler->scheduleSelector(schedule_selector(Target::tick), &timers, 0.0f, false);
    scheduler->scheduleUpdateForTarget(&neg, -1, false);
    scheduler->scheduleUpdateForTarget(&zero, 0, false);
    scheduler->scheduleUpdateForTarget(&pos, 2, false);

    // The threshold is inclusive of higher numbers: pos at 2 is paused, neg at -1 and zero at 0
    // are not. A target with only timers has no priority and is paused too, hence two targets in
    // the set.
    CCSet* paused = scheduler->pauseAllTargetsWithMinPriority(1);
    EXPECT_EQ(paused->count(), 2);
    EXPECT_TRUE(scheduler->isTargetPaused(&timers));
    EXPECT_TRUE(scheduler->isTargetPaused(&pos));
    EXPECT_FALSE(scheduler->isTargetPaused(&neg));
    EXPECT_FALSE(scheduler->isTargetPaused(&zero));

    scheduler->resumeTargets(paused);
    EXPECT_FALSE(scheduler->isTargetPaused(&timers));
    EXPECT_FALSE(scheduler->isTargetPaused(&pos));

    scheduler->unscheduleAll();
    EXPECT_FALSE(scheduler->isTargetPaused(&timers));  // unknown targets are not paused
    // This has to come before the end of the test, since the targets are locals and the set must
    // not release them after they are destroyed.
    pel2d::CCPoolManager::sharedPoolManager()->pop();  // the set lets go of the targets
}

TEST_F(SchedulerTest, TargetsAreRetainedWhileScheduledAndReleasedLast) {
    Target* t = new Target(&log, "t");
    scheduler->scheduleSelector(schedule_selector(Target::tick), t, 0.0f, false);
    scheduler->scheduleUpdateForTarget(t, 0, false);
    // One reference is the test's own, one belongs to the timers and one to the per-frame update.
    // Unscheduling gives back the last two.
    EXPECT_EQ(t->retainCount(), 3u);
    scheduler->unscheduleAllForTarget(t);
    EXPECT_EQ(t->retainCount(), 1u);
    t->release();

    // null targets and selectors are ignored
    scheduler->unscheduleSelector(nullptr, nullptr);
    scheduler->unscheduleAllForTarget(nullptr);
    scheduler->pauseTarget(nullptr);
    EXPECT_FALSE(scheduler->isTargetPaused(nullptr));
}

// The handler cannot come due here, as two 0.1 s steps stay below its 0.5 s interval. The steps
// are there to let the scheduler meet the marked entry and drop it, and the test passes if that
// and the unknown id do no harm.
TEST_F(SchedulerTest, ScriptTimersAreMarkedAndRemovedOnTheNextStep) {
    unsigned int id = scheduler->scheduleScriptFunc(7, 0.5f, false);
    EXPECT_GT(id, 0u);
    scheduler->unscheduleScriptEntry(id);
    scheduler->unscheduleScriptEntry(id + 1000);  // unknown: nothing
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    SUCCEED();
}
