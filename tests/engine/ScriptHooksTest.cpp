// Script engine manager and script handler entries.

#include <gtest/gtest.h>

#include <vector>

#include "CCScheduler.h"
#include "ObjectTestSupport.h"
#include "script_support/CCScriptSupport.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;
using pel2d_test::EngineTest;
using pel2d_test::Probe;

namespace {

// A script engine that records what the engine tells it.
class RecordingEngine : public CCScriptEngineProtocol {
public:
    // The engine only borrows the counter, which must outlive it. The manager deletes engines
    // itself, so counting destructor calls is how the tests see when that happens.
    RecordingEngine(ccScriptType type, int* deaths) : m_type(type), m_deaths(deaths) {}
    ~RecordingEngine() override { ++*m_deaths; }

    ccScriptType getScriptType() override { return m_type; }
    // The object is being destroyed when this is called, so only its address is stored. Tests may
    // compare the stored pointers but must not follow them.
    void removeScriptObjectByCCObject(CCObject* pObj) override { removedObjects.push_back(pObj); }
    void removeScriptHandler(int nHandler) override { removedHandlers.push_back(nHandler); }
    // The hooks that return 0 and store nothing are there because the interface needs them; no
    // test reads anything from them.
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int executeNodeEvent(CCNode*, int) override { return 0; }
    int executeMenuItemEvent(CCObject*) override { return 0; }
    int executeNotificationEvent(CCNotificationCenter*, const char* name) override {
        notifications.push_back(name);
        return 0;
    }
    int executeCallFuncActionEvent(CCCallFunc*, CCObject*) override { return 0; }
    int executeSchedule(int, float, CCNode*) override { return 0; }
    int executeLayerTouchesEvent(CCLayer*, int, CCSet*) override { return 0; }
    int executeLayerTouchEvent(CCLayer*, int, CCTouch*) override { return 0; }
    int executeLayerKeypadEvent(CCLayer*, int) override { return 0; }
    int executeAccelerometerEvent(CCLayer*, CCAcceleration*) override { return 0; }
    int executeEvent(int, const char*, CCObject*, const char*) override { return 0; }
    int executeEventWithArgs(int, CCArray*) override { return 0; }
    // Keeps the message, so a test can tell which assertions were passed on to the engine.
    bool handleAssert(bool, const char* msg) override {
        asserts.push_back(msg);
        return true;
    }

    std::vector<CCObject*> removedObjects;
    std::vector<int> removedHandlers;
    std::vector<std::string> notifications;
    std::vector<std::string> asserts;

private:
    // The kind reported to the callers decides what they tell the engine: a JavaScript engine
    // hears of plain objects, a Lua engine hears of handlers and of objects with a script id.
    ccScriptType m_type;
    int* m_deaths;
};

class ScriptHooksTest : public EngineTest {
protected:
    // The engine goes first because its destructor still writes to the death counter, and so that
    // objects destroyed by the base tear-down are no longer reported to it.
    void TearDown() override {
        CCScriptEngineManager::sharedManager()->removeScriptEngine();
        EngineTest::TearDown();
    }
};

TEST_F(ScriptHooksTest, WithoutAnEngineEveryHookIsInert) {
    CCScriptEngineManager* manager = CCScriptEngineManager::sharedManager();
    EXPECT_EQ(manager->getScriptEngine(), nullptr);
    (new CCObject())->release();
    // With no engine to ask, the result is simply the condition that was passed in.
    EXPECT_TRUE(cc_assert_script_compatible(true, "fine"));
    EXPECT_FALSE(cc_assert_script_compatible(false, "ignored"));
    // The entry is released by the drain below, so its destructor also runs with no engine to tell
    // about handler 3.
    CCScriptHandlerEntry::create(3);
    drain();
}

TEST_F(ScriptHooksTest, ManagerOwnsItsEngine) {
    CCScriptEngineManager* manager = CCScriptEngineManager::sharedManager();
    RecordingEngine* first = new RecordingEngine(kScriptTypeLua, &deaths);
    manager->setScriptEngine(first);
    // If the manager deleted its old engine without comparing the pointers, this call would leave
    // it holding a destroyed one.
    manager->setScriptEngine(first);  // installing the same engine again keeps it
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(manager->getScriptEngine(), first);

    // Replacing deletes the first engine, for a count of 1. Purging the manager then deletes the
    // second, for 2, and the next sharedManager call builds a fresh manager with no engine.
    manager->setScriptEngine(new RecordingEngine(kScriptTypeLua, &deaths));
    EXPECT_EQ(deaths, 1);
    CCScriptEngineManager::purgeSharedManager();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(CCScriptEngineManager::sharedManager()->getScriptEngine(), nullptr);
}

TEST_F(ScriptHooksTest, InstalledEngineHearsOfDestroyedObjectsHandlersAndAsserts) {
    RecordingEngine* js = new RecordingEngine(kScriptTypeJavascript, &deaths);
    CCScriptEngineManager::sharedManager()->setScriptEngine(js);

    CCObject* obj = new CCObject();
    // This drops the only reference, and the report to the engine is made during destruction.
    // Below, obj serves only as an address to compare.
    obj->release();
    ASSERT_EQ(js->removedObjects.size(), 1u);
    EXPECT_EQ(js->removedObjects[0], obj);

    // An object with a script counterpart is reported whatever the engine's kind.
    CCScriptEngineManager::sharedManager()->setScriptEngine(new RecordingEngine(kScriptTypeLua, &deaths));
    // The cast holds because the engine was installed just above. That installation also deleted
    // the JavaScript engine, so js must not be used from here on.
    RecordingEngine* lua = static_cast<RecordingEngine*>(CCScriptEngineManager::sharedManager()->getScriptEngine());
    CCObject* bound = new CCObject();
    // A nonzero script id marks the object as having a script counterpart. plain keeps no such id
    // and is destroyed first, yet the Lua engine's list holds bound alone.
    bound->m_nScriptObjectID = 3;
    CCObject* plain = new CCObject();
    plain->release();
    bound->release();
    EXPECT_EQ(lua->removedObjects, std::vector<CCObject*>{bound});
}

// The three entry types draw ids from one shared counter. Earlier tests may have moved it on, so
// only the distances between ids and the lower bound of 1 are checked, not fixed values.
TEST_F(ScriptHooksTest, EntriesGetConsecutiveIdsAndKeepTheirSettings) {
    CCScriptHandlerEntry* a = CCScriptHandlerEntry::create(10);
    // After the handler come the multi-touch flag, the priority and the swallow flag. The
    // scheduler entry below takes its interval and then its paused flag.
    CCTouchScriptHandlerEntry* touch = CCTouchScriptHandlerEntry::create(11, true, -5, true);
    CCSchedulerScriptHandlerEntry* sched = CCSchedulerScriptHandlerEntry::create(12, 0.25f, true);
    EXPECT_EQ(touch->getEntryId(), a->getEntryId() + 1);
    EXPECT_EQ(sched->getEntryId(), a->getEntryId() + 2);
    EXPECT_GE(a->getEntryId(), 1);
    EXPECT_EQ(a->getHandler(), 10);

    EXPECT_TRUE(touch->isMultiTouches());
    EXPECT_EQ(touch->getPriority(), -5);
    EXPECT_TRUE(touch->getSwallowsTouches());

    EXPECT_TRUE(sched->isPaused());
    ASSERT_NE(sched->getTimer(), nullptr);
    EXPECT_FLOAT_EQ(sched->getTimer()->getInterval(), 0.25f);
    EXPECT_EQ(sched->getTimer()->getScriptHandler(), 12);
    EXPECT_FALSE(sched->isMarkedForDeletion());
    // Despite its name this is the setter. It only raises the flag; taking the entry out is left
    // to the scheduler's next step.
    sched->markedForDeletion();
    EXPECT_TRUE(sched->isMarkedForDeletion());
}

TEST_F(ScriptHooksTest, SchedulerEntryHoldsTheOnlyReferenceToItsTimer) {
    RecordingEngine* engine = new RecordingEngine(kScriptTypeLua, &deaths);
    CCScriptEngineManager::sharedManager()->setScriptEngine(engine);

    CCSchedulerScriptHandlerEntry* entry = CCSchedulerScriptHandlerEntry::create(77, 1.0f, false);
    // Keeps the entry alive through the drain, which gives up the reference held by the
    // autorelease pool.
    entry->retain();
    CCTimer* timer = entry->getTimer();
    drain();
    // The timer is down to one reference, the entry's own, so it goes away together with the
    // entry.
    EXPECT_EQ(timer->retainCount(), 1u);
    EXPECT_FALSE(entry->isPaused());

    // A Lua engine is told of handlers going away, not of plain objects.
    entry->release();
    // Handler 77 is reported once, when the entry is destroyed, although the entry's timer was set
    // up for the same handler.
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{77});
    EXPECT_TRUE(engine->removedObjects.empty());

    CCTouchScriptHandlerEntry::create(78, false, 0, false);
    drain();
    // Handlers are added in the order their entries die: 77 by the explicit release, 78 by the
    // drain.
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{77, 78}));

    cc_assert_script_compatible(true, "quiet");
    cc_assert_script_compatible(false, "loud");
    // The assertion that held is not passed on; only the failing one reaches the engine.
    EXPECT_EQ(engine->asserts, std::vector<std::string>{"loud"});
}

TEST_F(ScriptHooksTest, NotificationCentreScriptObserver) {
    RecordingEngine* engine = new RecordingEngine(kScriptTypeLua, &deaths);
    CCScriptEngineManager::sharedManager()->setScriptEngine(engine);

    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    centre->postNotification("before");
    centre->registerScriptObserver(5);
    centre->postNotification("during");
    // There is room for one script observer, so registering 6 replaces 5, and the engine is told
    // at once that 5 is gone.
    centre->registerScriptObserver(6);
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{5});
    centre->unregisterScriptObserver();
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{5, 6}));
    EXPECT_EQ(centre->getScriptHandler(), 0);
    centre->postNotification("after");
    // Only the notification posted while a handler was registered reached the engine; those before
    // and after it did not.
    EXPECT_EQ(engine->notifications, std::vector<std::string>{"during"});
    // The centre is shared by the whole process, so it is purged to keep its state out of later
    // tests.
    CCNotificationCenter::purgeNotificationCenter();
}

TEST(TimerTest, IdleTimerAndScriptHandlerInit) {
    CCTimer* timer = new CCTimer();
    // A new timer starts with one reference, owned by the caller, which the release at the end
    // gives back. Interval 0 and handler 0 are its idle state until an init call sets them.
    EXPECT_EQ(timer->retainCount(), 1u);
    EXPECT_EQ(timer->getInterval(), 0.0f);
    EXPECT_EQ(timer->getScriptHandler(), 0);
    EXPECT_TRUE(timer->initWithScriptHandler(9, 0.5f));
    EXPECT_EQ(timer->getScriptHandler(), 9);
    EXPECT_FLOAT_EQ(timer->getInterval(), 0.5f);
    timer->release();
}

}  // namespace
