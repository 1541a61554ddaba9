// The event dispatcher on its own: delegate order, swallowing and masks, changes of the lists
// during a dispatch, and the queue between frames, full and never drained queues included.
#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CCEventDispatcher.h"
#include "cocoa/CCObject.h"

using namespace pel2d;

namespace {

// The tests use x as a serial number, to tell events of one kind apart after they have gone
// through the queue.
CCPlatformEvent eventOf(CCEventKind kind, float x = 0.0f) {
    CCPlatformEvent e;
    e.type = kind;
    e.x = x;
    return e;
}

// A mouse and keyboard delegate that writes "<name><kind>" for every event it is asked about.
class Named : public CCMouseEventDelegate, public CCKeyboardEventDelegate, public CCObject {
public:
    // By default the delegate lets events pass on and asks for every mouse event. The log belongs
    // to the test and has to outlive the delegate.
    Named(std::string name, std::vector<std::string>* log, bool swallow = false, unsigned int mask = kCCMouseEventAll)
        : name_(std::move(name)), log_(log), swallow_(swallow), mask_(mask) {}
    unsigned int mouseEventMask() const override { return mask_; }
    bool ccMouseMoved(const CCPlatformEvent& e) override { return note(e); }
    bool ccRightMouseDown(const CCPlatformEvent& e) override { return note(e); }
    bool ccRightMouseUp(const CCPlatformEvent& e) override { return note(e); }
    bool ccScrollWheel(const CCPlatformEvent& e) override { return note(e); }
    bool ccKeyDown(const CCPlatformEvent& e) override { return note(e); }
    bool ccKeyUp(const CCPlatformEvent& e) override { return note(e); }

    // Lets a test act in the middle of a dispatch, such as removing delegates or queueing another
    // event.
    std::function<void()> onEvent;
    std::vector<CCPlatformEvent> seen;

private:
    // All handlers end here. The event is recorded before onEvent runs, so the hook sees itself
    // counted in seen. swallow_ is read after the hook, so a delegate that removes itself there
    // must stay alive until its handler has returned.
    bool note(const CCPlatformEvent& e) {
        log_->push_back(name_ + std::to_string(static_cast<int>(e.type)));
        seen.push_back(e);
        if (onEvent) onEvent();
        return swallow_;
    }
    std::string name_;
    std::vector<std::string>* log_;
    bool swallow_;
    unsigned int mask_;
};

// The dispatcher is one shared object for the whole process, so each test has to hand it on
// without delegates, with an empty queue and with dispatching on.
class EventDispatcherTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The delegates go before the queue is drained: their hooks refer to locals of a test body
        // that has already ended, and leftover events must not call them.
        dispatcher->removeAllMouseDelegates();
        dispatcher->removeAllKeyboardDelegates();
        dispatcher->dispatchQueuedEvents();
        // Undoes the test that turns dispatching off, which would otherwise silence the tests
        // after it.
        dispatcher->setDispatchEvents(true);
    }
    // A delegate that outlives its registration (the dispatcher retains and releases it).
    Named& named(std::string name, bool swallow = false, unsigned int mask = kCCMouseEventAll) {
        // Each delegate sits in its own allocation, so references handed out earlier stay valid
        // when the vector grows. Its initial reference is never released, so the dispatcher's
        // releases cannot free what the unique_ptr owns.
        delegates.push_back(std::make_unique<Named>(std::move(name), &log, swallow, mask));
        return *delegates.back();
    }
    // The suffix that note() writes for a right press, so "a" + right is the full log entry.
    const std::string right = std::to_string(static_cast<int>(CCEventKind::RightMouseDown));
    CCEventDispatcher* dispatcher = CCEventDispatcher::sharedDispatcher();
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Named>> delegates;
};

}  // namespace

TEST_F(EventDispatcherTest, LowerPriorityFirstEqualInRegistrationOrderAndSwallowingStops) {
    Named &a = named("a"), &b = named("b"), &c = named("c", /*swallow=*/true), &d = named("d");
    dispatcher->addMouseDelegate(&a, 0);
    dispatcher->addMouseDelegate(&b, 0);
    dispatcher->addMouseDelegate(&c, 5);
    dispatcher->addMouseDelegate(&d, 9);
    Named& first = named("z");
    // Registered last but with the lowest number, so it is asked first.
    dispatcher->addMouseDelegate(&first, -1);
    dispatcher->dispatchEvent(eventOf(CCEventKind::RightMouseDown));
    // a and b share priority 0 and keep their order of registration; c at 5 swallows the event, so
    // d at 9 is never asked.
    EXPECT_EQ(log, (std::vector<std::string>{"z" + right, "a" + right, "b" + right, "c" + right}));
}

TEST_F(EventDispatcherTest, DelegateIsAskedOnlyAboutTheEventsOfItsMask) {
    // Every mouse bit but the one for moves, so the move below passes by and only the press is
    // logged.
    Named& noMoves = named("n", false, kCCMouseEventAll & ~kCCMouseEventMoved);
    dispatcher->addMouseDelegate(&noMoves, 0);
    dispatcher->dispatchEvent(eventOf(CCEventKind::MouseMoved));
    dispatcher->dispatchEvent(eventOf(CCEventKind::RightMouseDown));
    EXPECT_EQ(log, (std::vector<std::string>{"n" + right}));
}

TEST_F(EventDispatcherTest, DelegatesMayRemoveThemselvesAndOthersDuringADispatch) {
    Named &a = named("a"), &b = named("b"), &c = named("c");
    dispatcher->addMouseDelegate(&a, 0);
    dispatcher->addMouseDelegate(&b, 1);
    dispatcher->addMouseDelegate(&c, 2);
    // a is being called when it leaves the list, and b leaves before its turn. The walk has to
    // skip b and still reach c.
    a.onEvent = [&] {
        dispatcher->removeMouseDelegate(&a);
        dispatcher->removeMouseDelegate(&b);  // the next one in the walk
    };
    dispatcher->dispatchEvent(eventOf(CCEventKind::RightMouseDown));
    dispatcher->dispatchEvent(eventOf(CCEventKind::RightMouseDown));
    // The first dispatch gives a and c, the second only c.
    EXPECT_EQ(log, (std::vector<std::string>{"a" + right, "c" + right, "c" + right}));
}

TEST_F(EventDispatcherTest, RegistrationRetainsAnObjectDelegateUntilRemoved) {
    // Made with a plain new, not named(): the dispatcher's last release frees this one, and a
    // unique_ptr would delete it a second time.
    auto* a = new Named("a", &log);
    dispatcher->addMouseDelegate(a, 0);
    // One reference from new and one from the registration.
    EXPECT_EQ(a->retainCount(), 2u);
    a->onEvent = [&] { dispatcher->removeMouseDelegate(a); };
    a->release();                                                     // the list holds the last reference
    dispatcher->dispatchEvent(eventOf(CCEventKind::RightMouseDown));  // removed, and freed, while called
    // The log belongs to the fixture, so it can still be read after the delegate is freed.
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(EventDispatcherTest, QueuedEventsWaitForTheDrainAndComeInArrivalOrder) {
    Named& a = named("a");
    dispatcher->addMouseDelegate(&a, 0);
    dispatcher->addKeyboardDelegate(&a, 0);
    // Fills the queue exactly to capacity. Presses and releases alternate and x carries the index,
    // so a lost, merged or swapped event would show.
    for (size_t i = 0; i < CCEventDispatcher::kQueueCapacity; ++i) {
        dispatcher->queueEvent(eventOf(i % 2 == 0 ? CCEventKind::KeyDown : CCEventKind::KeyUp, static_cast<float>(i)));
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(dispatcher->queuedEventCount(), CCEventDispatcher::kQueueCapacity);
    dispatcher->dispatchQueuedEvents();
    // Must hold before the loop below, which compares each event's x with its place.
    ASSERT_EQ(a.seen.size(), CCEventDispatcher::kQueueCapacity);
    for (size_t i = 0; i < a.seen.size(); ++i) EXPECT_EQ(a.seen[i].x, static_cast<float>(i));
    EXPECT_EQ(dispatcher->queuedEventCount(), 0u);
}

TEST_F(EventDispatcherTest, EventQueuedByADelegateIsDispatchedInTheSamePass) {
    Named& a = named("a");
    dispatcher->addMouseDelegate(&a, 0);
    a.onEvent = [&] {
        // Queues only on the first event. Without the condition each event would queue the next,
        // and a drain that also takes new events would not end. The size is already 1 here because
        // note() stores the event before it calls the hook.
        if (a.seen.size() == 1) dispatcher->queueEvent(eventOf(CCEventKind::RightMouseUp));
    };
    dispatcher->queueEvent(eventOf(CCEventKind::RightMouseDown));
    dispatcher->dispatchQueuedEvents();
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(dispatcher->queuedEventCount(), 0u);
}

TEST_F(EventDispatcherTest, WithDispatchOffTheQueueIsDrainedUnseen) {
    Named& a = named("a");
    dispatcher->addMouseDelegate(&a, 0);
    dispatcher->setDispatchEvents(false);
    dispatcher->queueEvent(eventOf(CCEventKind::RightMouseDown));
    dispatcher->dispatchQueuedEvents();
    EXPECT_TRUE(log.empty());
    // The event is thrown away, not kept for the time when dispatching is turned on again.
    EXPECT_EQ(dispatcher->queuedEventCount(), 0u);
}

// A full queue (kQueueCapacity events, the last one given) and one more event.
struct FullQueueCase {
    // Also the suffix of the generated test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    CCEventKind last;
    CCPlatformEvent incoming;
    // Written as plain numbers in the table for a capacity of 128, so a change of kQueueCapacity
    // means changing them as well.
    size_t queuedAfter;     // events queued after the incoming one
    size_t droppedAfter;    // events dropped by it
    CCEventKind lastAfter;  // the kind at the end of the queue
};

CCPlatformEvent moveTo(float x) { return eventOf(CCEventKind::MouseMoved, x); }
CCPlatformEvent wheel(float dy) {
    CCPlatformEvent e = eventOf(CCEventKind::ScrollWheel);
    e.scrollingDeltaY = dy;
    return e;
}
// The repeat flag is what sets this press apart: a full queue still takes a first press but gives
// up a repeat.
CCPlatformEvent repeatedKey() {
    CCPlatformEvent e = eventOf(CCEventKind::KeyDown);
    e.isARepeat = true;
    return e;
}

// GoogleTest finds this by its name and parameter type; without it a failure would print the raw
// bytes of the struct.
void PrintTo(const FullQueueCase& c, std::ostream* os) { *os << c.name; }

class FullQueue : public EventDispatcherTest, public ::testing::WithParamInterface<FullQueueCase> {};

TEST_P(FullQueue, KeepsWhatMattersWhenFull) {
    const FullQueueCase& c = GetParam();
    // The counter is not reset between tests, so only the difference from this starting value
    // counts.
    const size_t dropped = dispatcher->droppedEventCount();
    // i + 1 < capacity gives 127 presses, leaving one place for the case's own last event.
    for (size_t i = 0; i + 1 < CCEventDispatcher::kQueueCapacity; ++i)
        dispatcher->queueEvent(eventOf(CCEventKind::KeyDown));
    // A wheel event needs a delta for the incoming one to add to; the other kinds are told apart
    // by kind alone.
    CCPlatformEvent last = c.last == CCEventKind::ScrollWheel ? wheel(1.0f) : eventOf(c.last, 1.0f);
    dispatcher->queueEvent(last);
    dispatcher->queueEvent(c.incoming);
    EXPECT_EQ(dispatcher->queuedEventCount(), c.queuedAfter);
    EXPECT_EQ(dispatcher->droppedEventCount() - dropped, c.droppedAfter);

    Named& a = named("a");
    dispatcher->addMouseDelegate(&a, 0);
    dispatcher->addKeyboardDelegate(&a, 0);
    dispatcher->dispatchQueuedEvents();
    ASSERT_FALSE(a.seen.empty());
    // The order is kept, so the last event seen is the one at the end of the queue.
    EXPECT_EQ(a.seen.back().type, c.lastAfter);
}

// With 128 events queued there are three outcomes. A move or wheel joins an event of its kind at
// the end: 128, none dropped. A press or release goes in past the capacity: 127 + 1 + 1 = 129. A
// move with no move at the end, or a repeated key, is dropped: still 128, one dropped.
INSTANTIATE_TEST_SUITE_P(
    Dispatcher, FullQueue,
    ::testing::Values(
        FullQueueCase{"MoveMergesIntoTheMoveAtTheEnd", CCEventKind::MouseMoved, moveTo(7.0f), 128, 0,
                      CCEventKind::MouseMoved},
        FullQueueCase{"WheelAddsToTheWheelAtTheEnd", CCEventKind::ScrollWheel, wheel(2.0f), 128, 0,
                      CCEventKind::ScrollWheel},
        FullQueueCase{"ButtonReleaseIsKept", CCEventKind::MouseMoved, eventOf(CCEventKind::RightMouseUp), 129, 0,
                      CCEventKind::RightMouseUp},
        FullQueueCase{"KeyReleaseIsKept", CCEventKind::KeyDown, eventOf(CCEventKind::KeyUp), 129, 0,
                      CCEventKind::KeyUp},
        FullQueueCase{"ButtonPressIsKept", CCEventKind::KeyDown, eventOf(CCEventKind::RightMouseDown), 129, 0,
                      CCEventKind::RightMouseDown},
        FullQueueCase{"MoveAfterAKeyIsDropped", CCEventKind::KeyUp, moveTo(7.0f), 128, 1, CCEventKind::KeyUp},
        FullQueueCase{"RepeatedKeyIsDropped", CCEventKind::KeyDown, repeatedKey(), 128, 1, CCEventKind::KeyDown}),
    [](const ::testing::TestParamInfo<FullQueueCase>& info) { return std::string(info.param.name); });

TEST_F(EventDispatcherTest, MergedEventsCarryTheLatestPositionAndTheSummedWheel) {
    // 126 presses, then the wheel and the first move, make 128. Only the second and third move
    // find the queue full and merge into the move at the end.
    for (size_t i = 0; i + 2 < CCEventDispatcher::kQueueCapacity; ++i)
        dispatcher->queueEvent(eventOf(CCEventKind::KeyDown));
    dispatcher->queueEvent(wheel(1.0f));
    dispatcher->queueEvent(moveTo(1.0f));
    dispatcher->queueEvent(moveTo(2.0f));
    dispatcher->queueEvent(moveTo(3.0f));
    Named& a = named("a");
    dispatcher->addMouseDelegate(&a, 0);
    dispatcher->dispatchQueuedEvents();
    // Only a mouse delegate is registered, so the 126 key presses are drained without being seen;
    // the wheel and one move remain.
    ASSERT_EQ(a.seen.size(), 2u);
    EXPECT_EQ(a.seen[1].x, 3.0f);

    // This time 127 presses, so the first wheel event takes the last place and the next two are
    // added to it.
    for (size_t i = 0; i + 1 < CCEventDispatcher::kQueueCapacity; ++i)
        dispatcher->queueEvent(eventOf(CCEventKind::KeyDown));
    dispatcher->queueEvent(wheel(1.0f));
    dispatcher->queueEvent(wheel(2.0f));
    dispatcher->queueEvent(wheel(-0.5f));
    // Clears what the first half left; the delegate is still registered and receives the second
    // drain.
    a.seen.clear();
    dispatcher->dispatchQueuedEvents();
    ASSERT_EQ(a.seen.size(), 1u);
    // 1 + 2 - 0.5 = 2.5. These values are exact in binary, so the float comparison can be exact.
    EXPECT_EQ(a.seen[0].scrollingDeltaY, 2.5f);
}

TEST_F(EventDispatcherTest, AQueueNothingDrainsStaysWithinItsLimitAndKeepsEveryRelease) {
    // The hard limit, which even presses and releases may not pass; kQueueCapacity is the lower
    // mark from which moves, wheels and repeats are merged or dropped.
    const size_t limit = CCEventDispatcher::kQueueLimit;
    const size_t dropped = dispatcher->droppedEventCount();
    const size_t presses = 4 * limit;
    for (size_t i = 0; i < presses; ++i) {
        // The two kinds alternate and x is the serial number, so the checks below can tell which
        // presses were kept.
        dispatcher->queueEvent(eventOf(i % 2 == 0 ? CCEventKind::KeyDown : CCEventKind::RightMouseDown, float(i)));
        ASSERT_LE(dispatcher->queuedEventCount(), limit);
    }
    EXPECT_EQ(dispatcher->queuedEventCount(), limit);
    // The first limit presses are kept and the other 3 * limit are counted as dropped.
    EXPECT_EQ(dispatcher->droppedEventCount() - dropped, presses - limit);

    // every release gets in, each in the place of the oldest press
    const size_t releases = 200;
    for (size_t i = 0; i < releases; ++i) {
        // x runs downwards from 0, which sets the releases apart from the presses with their
        // rising numbers.
        CCPlatformEvent release = eventOf(i % 2 == 0 ? CCEventKind::KeyUp : CCEventKind::RightMouseUp, -float(i));
        // Each release has its own key code, so none of them can merge with another of the same
        // key.
        release.keyCode = static_cast<unsigned short>(i);
        dispatcher->queueEvent(release);
    }
    EXPECT_EQ(dispatcher->queuedEventCount(), limit);
    // The queue's length does not change, but each release pushes out one press, which adds 200 to
    // the drops.
    EXPECT_EQ(dispatcher->droppedEventCount() - dropped, presses - limit + releases);

    Named& a = named("a");
    dispatcher->addMouseDelegate(&a, 0);
    dispatcher->addKeyboardDelegate(&a, 0);
    dispatcher->dispatchQueuedEvents();
    ASSERT_EQ(a.seen.size(), limit);
    // Needs a limit of at least 200, or this unsigned subtraction would wrap. Presses 0 to 199
    // have made way, so the first event seen is press 200; after the last kept press come the
    // releases with x 0, -1 and so on to -199.
    const size_t keptPresses = limit - releases;
    // presses past the limit were dropped as they came; the releases then took the oldest ones' places
    for (size_t i = 0; i < keptPresses; ++i) EXPECT_EQ(a.seen[i].x, float(releases + i)) << i;
    for (size_t i = 0; i < releases; ++i) EXPECT_EQ(a.seen[keptPresses + i].x, -float(i)) << i;

    // a queue of nothing but releases: a further release merges into the last of its key
    for (size_t i = 0; i < limit; ++i) {
        CCPlatformEvent release = eventOf(CCEventKind::KeyUp, float(i));
        // The key codes go round 0 to 7, so the last eight events in the queue hold one release
        // for each key.
        release.keyCode = static_cast<unsigned short>(i % 8);
        dispatcher->queueEvent(release);
    }
    // The odd x marks this release, so the check below can find the entry it merged into.
    CCPlatformEvent late = eventOf(CCEventKind::KeyUp, -1.0f);
    late.keyCode = 3;
    const size_t droppedBefore = dispatcher->droppedEventCount();
    dispatcher->queueEvent(late);
    EXPECT_EQ(dispatcher->queuedEventCount(), limit);
    // A merge is not a drop: key 3 still gets a release, now with the later position.
    EXPECT_EQ(dispatcher->droppedEventCount(), droppedBefore);
    a.seen.clear();
    dispatcher->dispatchQueuedEvents();
    ASSERT_EQ(a.seen.size(), limit);
    // The last eight events start at limit - 8 with key 0, so key 3 is three further on. This
    // counts on a limit that is a multiple of 8.
    EXPECT_EQ(a.seen[limit - 8 + 3].x, -1.0f);
    EXPECT_EQ(a.seen[limit - 8 + 3].keyCode, 3);
}
