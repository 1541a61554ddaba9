// Reference counting, unique ids and the autorelease pool stack.

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "ObjectTestSupport.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCSet.h"
#include "cocoa/CCString.h"
#include "platform/CCThread.h"

using namespace pel2d;
using pel2d_test::EngineTest;
using pel2d_test::Probe;

namespace {

// Follows objects from creation to deletion through reference counts and autorelease pools, using
// probes that add to a counter when they are destroyed. A created probe stands in the current pool
// with one reference, and the pool gives that reference up when it is drained. The base fixture
// purges the pool manager around each test, so a test begins with no pool and the first
// autorelease makes one. Later tests cover the harder cases: objects deleted while in a pool,
// destructors that autorelease during a drain, and a worker thread with a pool of its own.
class ObjectPoolTest : public EngineTest {};

// An object whose destructor autoreleases a new object, as node destructors may.
class AutoreleasingOnDeath : public CCObject {
public:
    explicit AutoreleasingOnDeath(int* deaths) : m_deaths(deaths) {}
    // The counter is not raised here but when the new probe dies, so a count of one shows that the
    // drain also reached the object made during it.
    ~AutoreleasingOnDeath() override { Probe::create(m_deaths, 99); }

private:
    int* m_deaths;
};

TEST(ObjectIdTest, FirstObjectOfAProcessHasIdOne) {
    // The threadsafe style runs the statement in a freshly started copy of this program,
    // where no engine object exists yet.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The result travels back as the exit code, because a failed expectation inside the child
    // process would not be recorded in this one.
    EXPECT_EXIT(
        {
            CCObject* first = new CCObject();
            CCObject* second = new CCObject();
            bool ok = first->m_uID == 1 && second->m_uID == 2;
            first->release();
            second->release();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ObjectPoolTest, IdsIncreaseAndAreNeverReused) {
    CCObject* first = new CCObject();
    // Read before the release, which deletes the object.
    unsigned int firstId = first->m_uID;
    EXPECT_GE(firstId, 1u);
    first->release();

    CCObject* second = new CCObject();
    CCString* third = new CCString("x");
    // The numbers follow on directly, so no other engine object may be created between these
    // lines. The string draws from the same counter as plain objects.
    EXPECT_EQ(second->m_uID, firstId + 1);
    EXPECT_EQ(third->m_uID, firstId + 2);
    second->release();
    third->release();
}

TEST_F(ObjectPoolTest, RetainAndReleaseCountAndDeleteAtZero) {
    Probe* p = new Probe(&deaths);
    EXPECT_EQ(p->retainCount(), 1u);
    EXPECT_TRUE(p->isSingleReference());
    p->retain();
    EXPECT_EQ(p->retainCount(), 2u);
    EXPECT_FALSE(p->isSingleReference());
    p->release();
    EXPECT_EQ(deaths, 0);
    p->release();
    EXPECT_EQ(deaths, 1);
}

TEST_F(ObjectPoolTest, CreatedObjectLivesUntilTheNextPopUnlessRetained) {
    Probe::create(&deaths, 1);
    Probe* kept = Probe::create(&deaths, 2);
    kept->retain();
    EXPECT_EQ(kept->retainCount(), 2u);
    EXPECT_EQ(deaths, 0);

    drain();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(kept->retainCount(), 1u);

    kept->release();
    EXPECT_EQ(deaths, 2);
}

TEST_F(ObjectPoolTest, ObjectAutoreleasedTwiceIsReleasedTwiceAtTheDrain) {
    Probe* p = new Probe(&deaths);
    p->retain();
    p->autorelease();
    p->autorelease();
    // Autorelease only promises a later release: the count stays 2 while the pool holds two
    // entries for the same object. The drain uses up both, and the object dies once.
    EXPECT_EQ(p->retainCount(), 2u);
    CCAutoreleasePool* pool = CCPoolManager::sharedPoolManager()->currentPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->count(), 2u);

    drain();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(pool->count(), 0u);
}

TEST_F(ObjectPoolTest, PopDrainsOnlyTheTopPoolAndKeepsTheLastOne) {
    CCPoolManager* manager = CCPoolManager::sharedPoolManager();
    int lowerDeaths = 0, upperDeaths = 0;

    // The fresh manager has no pool, so this push makes the first one and the next push the
    // second.
    manager->push();
    CCAutoreleasePool* lower = manager->currentPool();
    Probe::create(&lowerDeaths);
    manager->push();
    EXPECT_EQ(manager->poolCount(), 2u);
    Probe::create(&upperDeaths);
    Probe::create(&upperDeaths);

    manager->pop();
    EXPECT_EQ(upperDeaths, 2);
    EXPECT_EQ(lowerDeaths, 0);
    EXPECT_EQ(manager->poolCount(), 1u);
    EXPECT_EQ(manager->currentPool(), lower);

    // The last pool is drained but stays on the stack, so the count remains 1 and the pointer in
    // lower stays valid.
    manager->pop();
    EXPECT_EQ(lowerDeaths, 1);
    EXPECT_EQ(manager->poolCount(), 1u);
    EXPECT_EQ(manager->currentPool(), lower);
}

TEST_F(ObjectPoolTest, FreshManagerPopDoesNothingAndAutoreleasePushesTheFirstPool) {
    CCPoolManager* manager = CCPoolManager::sharedPoolManager();
    EXPECT_EQ(manager->currentPool(), nullptr);
    // With no pool at all, pop has nothing to drain and does not create one.
    manager->pop();
    EXPECT_EQ(manager->poolCount(), 0u);

    Probe::create(&deaths);
    EXPECT_EQ(manager->poolCount(), 1u);
    EXPECT_NE(manager->currentPool(), nullptr);
    drain();
    EXPECT_EQ(deaths, 1);
}

TEST_F(ObjectPoolTest, PurgeDrainsEveryPoolAndANewManagerStartsEmpty) {
    CCPoolManager* manager = CCPoolManager::sharedPoolManager();
    manager->push();
    Probe::create(&deaths);
    manager->push();
    Probe::create(&deaths);

    // Deletes the manager with both its pools, one probe in each. The old manager pointer must not
    // be used after this, so the new one is fetched.
    CCPoolManager::purgePoolManager();
    EXPECT_EQ(deaths, 2);
    CCPoolManager* fresh = CCPoolManager::sharedPoolManager();
    EXPECT_EQ(fresh->poolCount(), 0u);
    EXPECT_EQ(fresh->currentPool(), nullptr);
}

TEST_F(ObjectPoolTest, OverReleasedObjectLeavesThePoolWhenDeleted) {
    // Released more often than retained while standing in the pool: its entries go
    // with it and the next drain does not touch it.
    Probe* p = Probe::create(&deaths);
    // Second entry for an object with one reference. The retain raises the count to 2 and the two
    // releases bring it to 0, which deletes the object while both entries still stand in the pool.
    p->autorelease();
    p->retain();
    p->release();
    p->release();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(CCPoolManager::sharedPoolManager()->currentPool()->count(), 0u);
    drain();
    EXPECT_EQ(deaths, 1);
}

TEST_F(ObjectPoolTest, ObjectsAutoreleasedByDestructorsDuringADrainAreReleased) {
    CCObject* first = new AutoreleasingOnDeath(&deaths);
    first->autorelease();
    (new AutoreleasingOnDeath(&deaths))->autorelease();
    // Each of the two objects adds a probe to the pool as it dies, so the drain has to go on until
    // the pool is empty. The 2 counts those probes, not the objects that made them.
    drain();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(CCPoolManager::sharedPoolManager()->currentPool()->count(), 0u);
}

TEST_F(ObjectPoolTest, AWorkerThreadsOwnPoolTakesWhatItAutoreleasesAndReleasesItWhenItGoes) {
    Probe::create(&deaths);  // the main thread's pool, before and after the worker
    CCAutoreleasePool* mainPool = CCPoolManager::sharedPoolManager()->currentPool();
    ASSERT_NE(mainPool, nullptr);

    // Starts at -1 so that a worker that never got this far could not pass for one that saw no
    // deaths.
    int deathsWhileHeld = -1;
    bool poolGoneAfterwards = false;
    // The worker only stores what it sees, and the checks follow the join, which also makes its
    // writes to the plain counters visible here.
    std::thread worker([&] {
        {
            CCThread thread;
            thread.createAutoreleasePool();
            thread.createAutoreleasePool();  // one pool only
            // One reference and one entry from create, then one more of each, so both entries are
            // needed to delete this probe and it counts as one death.
            Probe* twice = Probe::create(&deaths);
            twice->retain();
            twice->autorelease();
            Probe::create(&deaths);
            // an object that autoreleases another while the pool drains
            CCPoolManager::threadPool()->addObject(new AutoreleasingOnDeath(&deaths));
            deathsWhileHeld = deaths;
        }
        // Asked on the worker itself, as the thread pool belongs to the calling thread. The inner
        // scope has ended by now, and the thread object took its pool with it.
        poolGoneAfterwards = CCPoolManager::threadPool() == nullptr;
    });
    worker.join();

    EXPECT_EQ(deathsWhileHeld, 0);
    EXPECT_TRUE(poolGoneAfterwards);
    EXPECT_EQ(deaths, 3);  // the two probes and the one made while the pool drained
    // The main pool still holds only the probe made at the start, so nothing from the worker was
    // added to it and nothing was drained.
    EXPECT_EQ(mainPool->count(), 1u);
    EXPECT_EQ(CCPoolManager::threadPool(), nullptr);
    drain();
    EXPECT_EQ(deaths, 4);
}

TEST_F(ObjectPoolTest, CopyOfAClassWithoutCopyIsNullAndEqualityIsIdentity) {
    CCInteger* a = CCInteger::create(5);
    CCInteger* b = CCInteger::create(5);
    EXPECT_EQ(a->copy(), nullptr);
    CCObject* set = CCSet::create();
    EXPECT_EQ(set->copy(), nullptr);

    EXPECT_TRUE(a->isEqual(a));
    // Two integers of the same value are still different objects, as this class compares by
    // identity; strings compare their contents.
    EXPECT_FALSE(a->isEqual(b));
    CCString* s1 = CCString::create("same");
    CCString* s2 = CCString::create("same");
    EXPECT_TRUE(s1->isEqual(s2));
}

}  // namespace
