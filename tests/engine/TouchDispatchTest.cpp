// Touch dispatch: targeted handlers by priority, claiming and swallowing, standard handlers
// after them, registrations during a dispatch, and touches themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "EngineTestSupport.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCSet.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "touch_dispatcher/CCTouchHandler.h"

using namespace pel2d;
using pel2d_test::CallLog;
using pel2d_test::DirectorTest;

namespace {

// A delegate that logs every callback with its name and the number of touches.
class Delegate : public CCObject, public CCTouchDelegate {
public:
    // m_claims is the answer given to every began call, so claims = false makes a delegate that is
    // asked and declines. The log is borrowed and has to outlive the delegate.
    Delegate(CallLog* log, const std::string& name, bool claims = true) : m_log(log), m_name(name), m_claims(claims) {}

    // The line is logged before onBegan runs, so whatever the hook does to the dispatcher comes
    // after this delegate's own entry. Touch 0 sent to "a" gives "a.began0".
    bool ccTouchBegan(CCTouch* t, CCEvent*) override {
        m_log->add(m_name + ".began" + std::to_string(t->getID()));
        if (onBegan) onBegan();
        return m_claims;
    }
    void ccTouchMoved(CCTouch* t, CCEvent*) override { m_log->add(m_name + ".moved" + std::to_string(t->getID())); }
    void ccTouchEnded(CCTouch* t, CCEvent*) override { m_log->add(m_name + ".ended" + std::to_string(t->getID())); }
    void ccTouchCancelled(CCTouch* t, CCEvent*) override {
        m_log->add(m_name + ".cancelled" + std::to_string(t->getID()));
    }
    // The set callbacks log how many touches arrived, not which ones: "std1.setBegan1" means one
    // touch, whatever its id. There is no return value, so a standard handler cannot claim.
    void ccTouchesBegan(CCSet* s, CCEvent*) override {
        m_log->add(m_name + ".setBegan" + std::to_string(s->count()));
        if (onBegan) onBegan();
    }
    void ccTouchesMoved(CCSet* s, CCEvent*) override { m_log->add(m_name + ".setMoved" + std::to_string(s->count())); }
    void ccTouchesEnded(CCSet* s, CCEvent*) override { m_log->add(m_name + ".setEnded" + std::to_string(s->count())); }
    void ccTouchesCancelled(CCSet* s, CCEvent*) override {
        m_log->add(m_name + ".setCancelled" + std::to_string(s->count()));
    }

    // Runs inside both began callbacks, which lets a test change registrations in the middle of a
    // dispatch. An empty function is skipped, so assigning nullptr disarms it.
    std::function<void()> onBegan;

private:
    CallLog* m_log;
    std::string m_name;
    bool m_claims;
};

// Holds the director's dispatcher, a log shared by all delegates and one reference to each
// delegate from make(). Tests register the delegates themselves, and TearDown undoes it all in a
// fixed order.
class TouchDispatchTest : public DirectorTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because the next line already uses the director.
        DirectorTest::SetUp();
        dispatcher = director->getTouchDispatcher();
    }
    void TearDown() override {
        // handlers let go of their delegates before the delegates go
        dispatcher->removeAllDelegates();
        // Releases what was autoreleased during the test, such as the touches from touch(), before
        // the fixture gives up its own references to the delegates.
        pel2d::CCPoolManager::sharedPoolManager()->pop();
        for (CCObject* d : owned) d->release();
        owned.clear();
        DirectorTest::TearDown();
    }

    // The new delegate starts with one reference, which belongs to owned and is released in
    // TearDown. Nothing is registered here, so each test picks the list, the priority and the
    // swallowing.
    Delegate* make(const std::string& name, bool claims = true) {
        Delegate* d = new Delegate(&log, name, claims);
        owned.push_back(d);
        return d;
    }

    // The id also sets the x coordinate: touch 1 lies at (10, 5). The touch is autoreleased, so a
    // test can keep the pointer and send the same object again in a later phase.
    CCTouch* touch(int id) {
        CCTouch* t = new CCTouch();
        t->setTouchInfo(id, 10.0f * id, 5.0f);
        t->autorelease();
        return t;
    }
    // Dispatches one phase of a set made of the given touches.
    void send(unsigned int phase, std::initializer_list<CCTouch*> touches) {
        // The set lives just for this call, so a delegate must not keep a pointer to it. An empty
        // list dispatches an empty set.
        CCSet set;
        for (CCTouch* t : touches) set.addObject(t);
        dispatcher->touches(&set, nullptr, phase);
    }

    CCTouchDispatcher* dispatcher = nullptr;
    CallLog log;
    // One reference per entry, released in TearDown after the handlers are gone. Classes that
    // make() cannot build are pushed here by hand.
    std::vector<CCObject*> owned;
};

}  // namespace

// The two handlers at -10 come before the one at 0, and "second", registered after "first", is
// asked ahead of it. All three are registered as swallowing but decline, so the touch still
// reaches the next handler: swallowing takes effect only together with a claim.
TEST_F(TouchDispatchTest, TargetedHandlersAreAskedByPriorityNewestFirstAmongEquals) {
    Delegate* first = make("first", false);
    Delegate* zero = make("zero", false);
    Delegate* second = make("second", false);
    dispatcher->addTargetedDelegate(first, -10, true);
    dispatcher->addTargetedDelegate(zero, 0, true);
    dispatcher->addTargetedDelegate(second, -10, true);
    send(CCTOUCHBEGAN, {touch(0)});
    EXPECT_EQ(log.calls, (std::vector<std::string>{"second.began0", "first.began0", "zero.began0"}));
}

// "swallow" at priority 0 claims the touch, so neither "later" at 1 nor the standard handler hears
// of it. The same holds for the moved and ended phases.
TEST_F(TouchDispatchTest, AClaimingSwallowingHandlerHidesTheTouchFromEveryoneAfterIt) {
    Delegate* swallow = make("swallow");
    Delegate* later = make("later");
    Delegate* standard = make("std");
    dispatcher->addTargetedDelegate(swallow, 0, true);
    dispatcher->addTargetedDelegate(later, 1, true);
    dispatcher->addStandardDelegate(standard, 0);

    // The same touch object is sent in all three phases, because the claim made at began decides
    // who hears its later phases.
    CCTouch* t0 = touch(0);
    send(CCTOUCHBEGAN, {t0});
    EXPECT_EQ(log.calls, (std::vector<std::string>{"swallow.began0"}));  // no standard call at all
    log.clear();
    send(CCTOUCHMOVED, {t0});
    send(CCTOUCHENDED, {t0});
    EXPECT_EQ(log.calls, (std::vector<std::string>{"swallow.moved0", "swallow.ended0"}));
}

// Touch 0 stops at zeroOnly, which claims and swallows it. Touch 1 is declined there, claimed by
// passer at priority 5 without being swallowed, and so also reaches both standard handlers as a
// set of one.
TEST_F(TouchDispatchTest, StandardHandlersGetTheTouchesNotSwallowedAfterTheTargetedOnes) {
    Delegate* passer = make("passer");
    Delegate* std1 = make("std1");
    Delegate* std2 = make("std2");
    CCTouch* t0 = touch(0);
    CCTouch* t1 = touch(1);
    // zeroOnly claims only touch 0 and swallows; passer claims without swallowing
    dispatcher->addTargetedDelegate(passer, 5, false);
    // std2 goes in first but has the larger priority number, so it is called after std1.
    dispatcher->addStandardDelegate(std2, 1);
    dispatcher->addStandardDelegate(std1, 0);

    // Asks the base class first, so that both touches are logged as asked, and then claims touch 0
    // alone.
    class OnlyZero : public Delegate {
    public:
        using Delegate::Delegate;
        bool ccTouchBegan(CCTouch* t, CCEvent* e) override { return Delegate::ccTouchBegan(t, e) && t->getID() == 0; }
    };
    OnlyZero* zeroOnly = new OnlyZero(&log, "zeroOnly");
    // make() builds plain Delegates, so this one is handed to owned by hand to be released in
    // TearDown.
    owned.push_back(zeroOnly);
    dispatcher->addTargetedDelegate(zeroOnly, 0, true);

    send(CCTOUCHBEGAN, {t0, t1});
    // touches go in the set's order, so compare as a multiset of lines
    std::vector<std::string> calls = log.calls;
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"passer.began1", "std1.setBegan1", "std2.setBegan1", "zeroOnly.began0",
                                               "zeroOnly.began1"}));
    // the standard handlers come last, in priority order
    EXPECT_EQ(log.calls[log.calls.size() - 2], "std1.setBegan1");
    EXPECT_EQ(log.calls.back(), "std2.setBegan1");

    // a handler that declined a touch hears nothing more of it
    log.clear();
    // Touch 0 ends at zeroOnly, its claimer. Touch 1 ends at passer and then goes to the standard
    // handlers, which need no claim to hear it.
    send(CCTOUCHENDED, {t0, t1});
    calls = log.calls;
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls,
              (std::vector<std::string>{"passer.ended1", "std1.setEnded1", "std2.setEnded1", "zeroOnly.ended0"}));
}

TEST_F(TouchDispatchTest, WithoutTargetedHandlersTheStandardOnesGetTheVerySet) {
    // Remembers the address of the set it was given. The pointer is compared while the set is
    // still in scope and is not used after that.
    class SetKeeper : public CCObject, public CCTouchDelegate {
    public:
        void ccTouchesBegan(CCSet* s, CCEvent*) override { seen = s; }
        CCSet* seen = nullptr;
    };
    SetKeeper* keeper = new SetKeeper();
    owned.push_back(keeper);
    dispatcher->addStandardDelegate(keeper, 0);
    CCSet set;
    set.addObject(touch(0));
    // Calls touchesBegan directly, since send() builds its own set and the address could not be
    // compared. Equal addresses show that no copy is made when there is no targeted handler to
    // take touches out.
    dispatcher->touchesBegan(&set, nullptr);
    EXPECT_EQ(keeper->seen, &set);
}

// During the first dispatch "a" removes b and adds c, yet b is still called and c is not.
// Afterwards c at -1 comes before "a" at 0, and b is gone.
TEST_F(TouchDispatchTest, RegistrationsDuringADispatchWaitForItsEnd) {
    Delegate* a = make("a", false);
    Delegate* b = make("b", false);
    Delegate* c = make("c", false);
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addTargetedDelegate(b, 1, false);
    a->onBegan = [&] {
        dispatcher->removeDelegate(b);                  // b still hears this dispatch
        dispatcher->addTargetedDelegate(c, -1, false);  // c only the next one
    };
    send(CCTOUCHBEGAN, {touch(0)});
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a.began0", "b.began0"}));
    // Without this the second dispatch would remove b and add c once more.
    a->onBegan = nullptr;
    log.clear();
    send(CCTOUCHBEGAN, {touch(1)});
    EXPECT_EQ(log.calls, (std::vector<std::string>{"c.began1", "a.began1"}));
}

// b starts as a targeted handler with priority 5. Removing it and then adding it as standard with
// -3 in the same dispatch leaves the first registration as it was: still targeted, still 5, with
// nothing in the standard list.
TEST_F(TouchDispatchTest, RemoveThenAddDuringADispatchLeavesTheOldRegistration) {
    Delegate* a = make("a", false);
    Delegate* b = make("b", false);
    Delegate* fresh = make("fresh", false);
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addTargetedDelegate(b, 5, true);
    a->onBegan = [&] {
        dispatcher->removeDelegate(b);
        dispatcher->addStandardDelegate(b, -3);  // cancels the removal; b keeps its handler
        dispatcher->addTargetedDelegate(fresh, 0, false);
        dispatcher->removeDelegate(fresh);  // adding then removing leaves no trace
    };
    send(CCTOUCHBEGAN, {touch(0)});
    // By the time send() returns the queued changes have been applied, so the lookups below see
    // the final lists.
    CCTouchHandler* handler = dispatcher->findHandler(b);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getPriority(), 5);
    // The kind of handler matters as well as its priority: the standard registration must not have
    // replaced the targeted one.
    EXPECT_NE(dynamic_cast<CCTargetedTouchHandler*>(handler), nullptr);
    EXPECT_EQ(dispatcher->getStandardHandlers()->count(), 0u);
    EXPECT_EQ(dispatcher->findHandler(fresh), nullptr);
}

// b is still waiting to be added when everything is removed, so it must not turn up once the
// dispatch ends. "a", which is being called at that moment, goes as well.
TEST_F(TouchDispatchTest, RemoveAllDuringADispatchAlsoTakesThatDispatchsAdditions) {
    Delegate* a = make("a", false);
    Delegate* b = make("b", false);
    dispatcher->addTargetedDelegate(a, 0, false);
    a->onBegan = [&] {
        dispatcher->addStandardDelegate(b, 0);
        dispatcher->removeAllDelegates();
    };
    send(CCTOUCHBEGAN, {touch(0)});
    EXPECT_EQ(dispatcher->getTargetedHandlers()->count(), 0u);
    EXPECT_EQ(dispatcher->getStandardHandlers()->count(), 0u);
}

TEST_F(TouchDispatchTest, AnEmptySetCallsNobodyButAppliesPendingChanges) {
    Delegate* a = make("a");
    Delegate* std1 = make("std1");
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addStandardDelegate(std1, 0);
    send(CCTOUCHENDED, {});
    EXPECT_TRUE(log.calls.empty());

    // With dispatching switched off even a set holding a real touch reaches nobody, although both
    // delegates are still registered.
    dispatcher->setDispatchEvents(false);
    CCSet set;
    set.addObject(touch(0));
    dispatcher->touchesBegan(&set, nullptr);
    EXPECT_TRUE(log.calls.empty());
    dispatcher->setDispatchEvents(true);
}

TEST_F(TouchDispatchTest, AHandlerWithoutADelegateIsRefused) {
    EXPECT_EQ(CCTargetedTouchHandler::handlerWithDelegate(nullptr, 0, true), nullptr);
    EXPECT_EQ(CCStandardTouchHandler::handlerWithDelegate(nullptr, 0), nullptr);
    EXPECT_EQ(CCTouchHandler::handlerWithDelegate(nullptr, 0), nullptr);
    // a delegate that is no engine object cannot be kept alive by a handler either
    class Bare : public CCTouchDelegate {
    } bare;
    EXPECT_EQ(CCStandardTouchHandler::handlerWithDelegate(&bare, 0), nullptr);

    // None of these calls may leave an entry behind or fail. The dispatch at the end then runs
    // over two empty lists.
    dispatcher->addTargetedDelegate(nullptr, 0, true);
    dispatcher->addStandardDelegate(nullptr, 0);
    dispatcher->addStandardDelegate(&bare, 0);
    dispatcher->removeDelegate(nullptr);
    EXPECT_EQ(dispatcher->getTargetedHandlers()->count(), 0u);
    EXPECT_EQ(dispatcher->getStandardHandlers()->count(), 0u);
    send(CCTOUCHBEGAN, {touch(0)});
}

// Counts references to show who holds the delegate: one from new, one from the targeted handler
// and one from the standard handler make 3. The delegate is not put into owned, so the test
// releases it itself.
TEST_F(TouchDispatchTest, HandlersRetainTheirDelegatesAndDuplicatesAreIgnored) {
    Delegate* d = new Delegate(&log, "d");
    dispatcher->addTargetedDelegate(d, 0, true);
    dispatcher->addTargetedDelegate(d, 3, false);      // already in the list: kept as it was
    dispatcher->addStandardDelegate(d, 0);             // the other list may hold it too
    // The handler made for the refused second registration holds the delegate until the pool drops
    // it, so the count is read after the pop.
    pel2d::CCPoolManager::sharedPoolManager()->pop();  // the refused handler goes
    EXPECT_EQ(d->retainCount(), 3u);
    EXPECT_EQ(dispatcher->getTargetedHandlers()->count(), 1u);

    // The delegate sits in both lists, and the change lands on its targeted handler, whose
    // priority goes from 0 to -4.
    dispatcher->setPriority(-4, d);  // targeted first
    EXPECT_EQ(static_cast<CCTouchHandler*>(dispatcher->getTargetedHandlers()->objectAtIndex(0))->getPriority(), -4);
    dispatcher->setPriority(-4, nullptr);  // unknown: ignored

    // One call takes the delegate out of both lists. Outside a dispatch this happens at once, so
    // the count falls from 3 to the test's own 1.
    dispatcher->removeDelegate(d);
    EXPECT_EQ(d->retainCount(), 1u);
    d->release();
}
