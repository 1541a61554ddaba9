// CCSet: distinct retained members in pointer order.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ObjectTestSupport.h"
#include "cocoa/CCSet.h"

using namespace pel2d;
using pel2d_test::EngineTest;
using pel2d_test::Probe;

namespace {

// Checks CCSet through what it does to others: the retain counts of its members, the order of
// iteration and the deaths counted when the set goes. A new Probe starts with one reference, so
// membership in one set shows as a count of 2.
class SetTest : public EngineTest {};

TEST_F(SetTest, MembershipChangesRetainCountsOnlyOnce) {
    Probe* t = Probe::create();
    Probe* other = Probe::create();
    CCSet* set = CCSet::create();
    set->addObject(t);
    EXPECT_EQ(set->count(), 1);
    EXPECT_EQ(t->retainCount(), 2u);

    // A repeated add must not retain again: removal releases once, so a second reference would
    // never be given back.
    set->addObject(t);
    EXPECT_EQ(set->count(), 1);
    EXPECT_EQ(t->retainCount(), 2u);

    // Removing a non-member must not release it; its count stays at 1.
    set->removeObject(other);
    EXPECT_EQ(other->retainCount(), 1u);
    EXPECT_EQ(set->count(), 1);
    EXPECT_TRUE(set->containsObject(t));
    EXPECT_FALSE(set->containsObject(other));

    set->removeObject(t);
    EXPECT_EQ(t->retainCount(), 1u);
    EXPECT_EQ(set->count(), 0);
}

TEST_F(SetTest, IteratesInAddressOrderAndAnyObjectIsTheLowest) {
    CCSet* set = CCSet::create();
    EXPECT_EQ(set->anyObject(), nullptr);
    std::vector<CCObject*> members;
    for (int i = 0; i < 5; ++i) {
        Probe* p = Probe::create();
        members.push_back(p);
        set->addObject(p);
    }
    // Allocation need not return rising addresses, so the expected order is sorted rather than
    // taken from insertion.
    std::sort(members.begin(), members.end());
    std::vector<CCObject*> walked(set->begin(), set->end());
    EXPECT_EQ(walked, members);
    EXPECT_EQ(set->anyObject(), members.front());
}

TEST_F(SetTest, CopiesShareMembersAndDestructionReleasesEachOnce) {
    CCSet* set = new CCSet();
    Probe* members[3];
    for (Probe*& p : members) {
        p = new Probe(&deaths);
        set->addObject(p);
        // From here the set is the sole owner, so the 3 counted below is the set and its two
        // copies.
        p->release();
    }

    CCSet* copy = set->copy();
    CCSet* mutableCopy = set->mutableCopy();
    EXPECT_EQ(copy->count(), 3);
    for (Probe* p : members) {
        EXPECT_TRUE(copy->containsObject(p));
        EXPECT_EQ(p->retainCount(), 3u);
    }
    copy->release();
    mutableCopy->release();
    for (Probe* p : members) {
        EXPECT_EQ(p->retainCount(), 1u);
    }

    // The static type decides: called through CCSet, copy() gave a set, while through the base
    // pointer it gives nullptr.
    CCObject* asObject = set;
    EXPECT_EQ(asObject->copy(), nullptr);

    set->release();
    EXPECT_EQ(deaths, 3);
}

}  // namespace
