// The notification centre: ordering, filters and changes made during a post.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ObjectTestSupport.h"
#include "cocoa/CCInteger.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;
using pel2d_test::EngineTest;
using pel2d_test::Probe;

namespace {

// Registers small listeners with the shared notification centre, posts by name and compares the
// order of the callbacks with the expected one. The listeners of a test write to one log owned by
// the fixture, so the log shows how their calls interleave, while each listener also keeps the
// objects that its main callback received. A listener's optional action runs inside that callback,
// which is how the tests change registrations or post again in the middle of a post. The fixture
// purges the centre after each test, so no registration reaches the next one.
struct Log {
    std::vector<std::string> calls;
};

// An observer target that records each call with the object it received, and can run
// an action from inside its callback.
class Listener : public CCObject {
public:
    Listener(Log* log, std::string name) : m_log(log), m_name(std::move(name)) {}

    // The call is logged before the action runs, so whatever the action causes, such as a nested
    // post, appears after this listener's own entry.
    void onNotify(CCObject* obj) {
        received.push_back(obj);
        m_log->calls.push_back(m_name);
        if (action) {
            action();
        }
    }
    void onOther(CCObject*) { m_log->calls.push_back(m_name + "/other"); }

    // Plain pointers without a retain, kept for comparing identity; the objects have to outlive
    // the comparison.
    std::vector<CCObject*> received;
    std::function<void()> action;

private:
    Log* m_log;
    std::string m_name;
};

class NotificationTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        centre = CCNotificationCenter::sharedNotificationCenter();
    }
    void TearDown() override {
        // The centre goes before the base class purges the pools, so anything autoreleased on the
        // way is still drained.
        CCNotificationCenter::purgeNotificationCenter();
        EngineTest::TearDown();
    }

    void observe(Listener& l, const char* name, CCObject* obj = nullptr) {
        centre->addObserver(&l, notificationSelector(Listener::onNotify), name, obj);
    }

    CCNotificationCenter* centre = nullptr;
    Log log;
};

TEST_F(NotificationTest, ObserversRunInRegistrationOrderAndNamesMatchExactly) {
    Listener a(&log, "a"), b(&log, "b"), c(&log, "c");
    // b is registered before a, so the expected order cannot come from the names or the order of
    // declaration.
    observe(b, "notificationX");
    observe(a, "notificationX");
    observe(c, "notificationY");
    centre->postNotification("notificationX");
    centre->postNotification("NotificationX");
    centre->postNotification("notificationx");
    centre->postNotification("nobody");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"b", "a"}));
}

TEST_F(NotificationTest, ASecondRegistrationOfATargetForANameIsIgnored) {
    Listener a(&log, "a");
    observe(a, "n");
    // The different callback does not make this a new registration: target and name alone decide.
    // Under "m" the same pair is accepted, hence two observers.
    centre->addObserver(&a, notificationSelector(Listener::onOther), "n", nullptr);
    centre->addObserver(&a, notificationSelector(Listener::onOther), "m", nullptr);
    EXPECT_EQ(centre->observerCount(), 2u);
    centre->postNotification("n");
    centre->postNotification("m");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a", "a/other"}));
}

TEST_F(NotificationTest, ObjectFilters) {
    CCInteger* objA = CCInteger::create(1);
    CCInteger* objB = CCInteger::create(2);
    Listener filtered(&log, "filtered"), open(&log, "open");
    observe(filtered, "n", objA);
    observe(open, "n");

    struct Case {
        CCObject* posted;
        std::vector<CCObject*> filteredGets;
        std::vector<CCObject*> openGets;
    };
    // A null post passes every filter, and the filtered listener then receives the object it
    // registered with, while the open one receives null. An object other than the registered one
    // is held back from the filtered listener only.
    const Case cases[] = {
        {objA, {objA}, {objA}},
        {nullptr, {objA}, {nullptr}},
        {objB, {}, {objB}},
    };
    for (const Case& c : cases) {
        filtered.received.clear();
        open.received.clear();
        centre->postNotification("n", c.posted);
        EXPECT_EQ(filtered.received, c.filteredGets);
        EXPECT_EQ(open.received, c.openGets);
    }
}

TEST_F(NotificationTest, RemovalsDuringAPostTakeEffectFromTheNextPost) {
    Listener self(&log, "self"), remover(&log, "remover"), victim(&log, "victim");
    observe(self, "n");
    observe(remover, "n");
    observe(victim, "n");
    self.action = [&] { centre->removeObserver(&self, "n"); };
    // The remover runs before the victim, yet the victim is still called in the first post: the
    // set of observers to call is fixed when a post begins. In the second post this removal finds
    // nothing and changes nothing.
    remover.action = [&] { centre->removeObserver(&victim, "n"); };

    centre->postNotification("n");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"self", "remover", "victim"}));
    log.calls.clear();
    centre->postNotification("n");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"remover"}));
    EXPECT_EQ(centre->observerCount(), 1u);
}

TEST_F(NotificationTest, AdditionsDuringAPostTakeEffectFromTheNextPost) {
    Listener adder(&log, "adder"), late(&log, "late");
    observe(adder, "n");
    // The second post runs this again, but late is already registered for "n", so the repeat is
    // ignored and late is called once.
    adder.action = [&] { observe(late, "n"); };
    centre->postNotification("n");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"adder"}));
    log.calls.clear();
    centre->postNotification("n");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"adder", "late"}));
}

TEST_F(NotificationTest, NestedPostsCompleteBeforeTheOuterPostContinues) {
    Listener outer(&log, "outer"), inner(&log, "inner"), after(&log, "after");
    observe(outer, "outer");
    observe(inner, "inner");
    observe(after, "outer");
    // The inner post runs to its end inside the outer callback, so "inner" is logged before the
    // second observer of "outer" gets its turn.
    outer.action = [&] { centre->postNotification("inner"); };
    centre->postNotification("outer");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"outer", "inner", "after"}));
}

TEST_F(NotificationTest, RemoveAllObserversCountsWhatItRemoved) {
    Listener a(&log, "a"), b(&log, "b");
    observe(a, "n1");
    observe(b, "n1");
    observe(a, "n2");
    // Removes the target under both names, n1 and n2, and returns 2; a second call finds nothing
    // and returns 0. Removing b under a name it never used leaves its n1 registration in place.
    EXPECT_EQ(centre->removeAllObservers(&a), 2);
    EXPECT_EQ(centre->removeAllObservers(&a), 0);
    centre->removeObserver(&b, "unknown");
    centre->postNotification("n1");
    centre->postNotification("n2");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"b"}));
}

TEST_F(NotificationTest, AnObserverKeepsItsOwnCopyOfTheName) {
    Listener a(&log, "a");
    std::string name = "notificationTemp";
    observe(a, name.c_str());
    // Changes the caller's buffer after registration. Had the centre kept the pointer, it would
    // now compare against "NotificationTemp", and the post below would miss, as names are
    // case-sensitive.
    name[0] = 'N';
    centre->postNotification("notificationTemp");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a"}));
}

TEST_F(NotificationTest, PurgeGivesANewEmptyCentre) {
    Listener a(&log, "a");
    observe(a, "n");
    CCNotificationCenter::purgeNotificationCenter();
    // The purge destroyed the centre that the member pointed to, so the pointer has to be fetched
    // again before it is used.
    centre = CCNotificationCenter::sharedNotificationCenter();
    EXPECT_EQ(centre->observerCount(), 0u);
    centre->postNotification("n");
    EXPECT_TRUE(log.calls.empty());
}

}  // namespace
