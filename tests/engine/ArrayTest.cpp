// CCArray and the flat pointer blocks behind it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjectTestSupport.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCString.h"

using namespace pel2d;
using pel2d_test::EngineTest;
using pel2d_test::Probe;

namespace {

// Exercises the reference-counted CCArray, the ccArray block functions and the ccCArray functions
// for raw values. Most tests fill an array with tagged probes, apply an operation and compare the
// tags that are left, which shows order and content at once. Ownership is tested through retain
// counts and through the deaths counter, which a probe raises when it is destroyed. Objects made
// with new belong to the test and need a release, while those from the create functions are left
// to the pool.
class ArrayTest : public EngineTest {
protected:
    // An autoreleased array of probes tagged 0 .. n-1, plus the probes themselves.
    CCArray* makeArray(int n, std::vector<Probe*>& probes) {
        // The new probes are appended to the caller's vector without clearing it, so with a reused
        // vector the positions no longer equal the tags. The vector holds plain pointers and keeps
        // no probe alive.
        CCArray* arr = CCArray::create();
        for (int i = 0; i < n; ++i) {
            Probe* p = Probe::create(nullptr, i);
            probes.push_back(p);
            arr->addObject(p);
        }
        return arr;
    }

    // Lists the tags in array order. The cast is unchecked, so the array may hold nothing but
    // probes.
    static std::vector<int> tags(CCArray* arr) {
        std::vector<int> out;
        CCObject* obj = nullptr;
        CCARRAY_FOREACH(arr, obj) { out.push_back(static_cast<Probe*>(obj)->tag()); }
        return out;
    }
};

TEST_F(ArrayTest, CapacityDoublesAndShrinksByTheRules) {
    // A capacity of 0 is raised to 1, which gives the doubling something to start from.
    ccArray* raw = ccArrayNew(0);
    EXPECT_EQ(raw->max, 1u);
    // Freeing also sets the caller's pointer to null.
    ccArrayFree(raw);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(CCArray::createWithCapacity(0)->capacity(), 1u);

    std::vector<Probe*> probes;
    CCArray* arr = makeArray(3, probes);
    // Capacity goes 1, 2, 4 as the three objects are added; reducing the footprint then cuts it to
    // the count, 3, without disturbing the elements.
    EXPECT_EQ(arr->capacity(), 4u);
    arr->reduceMemoryFootprint();
    EXPECT_EQ(arr->capacity(), 3u);
    EXPECT_EQ(tags(arr), (std::vector<int>{0, 1, 2}));

    CCArray* big = makeArray(5, probes);
    // Five objects need one more doubling, to 8. Removing them all keeps the slots, and only the
    // explicit reduction gives them back, down to 1 and never to 0.
    EXPECT_EQ(big->capacity(), 8u);
    big->removeAllObjects();
    EXPECT_EQ(big->count(), 0u);
    EXPECT_EQ(big->capacity(), 8u);
    big->reduceMemoryFootprint();
    EXPECT_EQ(big->capacity(), 1u);
    big->reduceMemoryFootprint();
    EXPECT_EQ(big->capacity(), 1u);
}

TEST_F(ArrayTest, ReorderingOperations) {
    struct Case {
        const char* name;
        int size;
        // A plain function pointer, so the lambdas cannot capture anything; whatever they need
        // comes in as the array and its probes.
        void (*op)(CCArray*, std::vector<Probe*>&);
        std::vector<int> expected;
    };
    // The two kinds of removal differ in order. Taking index 0 out of 0, 1, 2 gives 1, 2 when the
    // rest shifts down, but 2, 1 with the fast variant, which moves the last element into the
    // hole. In the same way, fast removal of tag 1 from four elements gives 0, 3, 2. Exchanging
    // with an object that is not in the array leaves everything in place.
    const std::vector<Case> cases = {
        {"fastRemoveObjectAtIndex", 3, [](CCArray* a, std::vector<Probe*>&) { a->fastRemoveObjectAtIndex(0); }, {2, 1}},
        {"removeObjectAtIndex", 3, [](CCArray* a, std::vector<Probe*>&) { a->removeObjectAtIndex(0); }, {1, 2}},
        {"reverse odd", 5, [](CCArray* a, std::vector<Probe*>&) { a->reverseObjects(); }, {4, 3, 2, 1, 0}},
        {"reverse even", 4, [](CCArray* a, std::vector<Probe*>&) { a->reverseObjects(); }, {3, 2, 1, 0}},
        {"reverse single", 1, [](CCArray* a, std::vector<Probe*>&) { a->reverseObjects(); }, {0}},
        {"insert at count appends",
         2,
         [](CCArray* a, std::vector<Probe*>&) { a->insertObject(Probe::create(nullptr, 7), a->count()); },
         {0, 1, 7}},
        {"insert in the middle",
         2,
         [](CCArray* a, std::vector<Probe*>&) { a->insertObject(Probe::create(nullptr, 7), 1); },
         {0, 7, 1}},
        {"exchangeObject", 3, [](CCArray* a, std::vector<Probe*>& p) { a->exchangeObject(p[0], p[2]); }, {2, 1, 0}},
        {"exchangeObject absent",
         3,
         [](CCArray* a, std::vector<Probe*>& p) { a->exchangeObject(p[0], Probe::create()); },
         {0, 1, 2}},
        {"exchangeObjectAtIndex",
         3,
         [](CCArray* a, std::vector<Probe*>&) { a->exchangeObjectAtIndex(0, 1); },
         {1, 0, 2}},
        {"replaceObjectAtIndex",
         3,
         [](CCArray* a, std::vector<Probe*>&) { a->replaceObjectAtIndex(1, Probe::create(nullptr, 9)); },
         {0, 9, 2}},
        {"removeLastObject", 3, [](CCArray* a, std::vector<Probe*>&) { a->removeLastObject(); }, {0, 1}},
        {"fastRemoveObject", 4, [](CCArray* a, std::vector<Probe*>& p) { a->fastRemoveObject(p[1]); }, {0, 3, 2}},
        {"removeObjectsInArray",
         4,
         [](CCArray* a, std::vector<Probe*>& p) { a->removeObjectsInArray(CCArray::create(p[3], p[1], nullptr)); },
         {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own probes, so the tags begin at 0 and p[i] is the probe with tag i.
        std::vector<Probe*> probes;
        CCArray* arr = makeArray(c.size, probes);
        c.op(arr, probes);
        EXPECT_EQ(tags(arr), c.expected);
    }
}

// An array holds one reference for each occurrence, so adding the same probe twice to an array
// brings its count from 1 to 3.
TEST_F(ArrayTest, RetainCountsFollowMembership) {
    Probe* p = new Probe(&deaths);
    CCArray* arr = new CCArray();
    arr->addObject(p);
    arr->addObject(p);
    EXPECT_EQ(p->retainCount(), 3u);
    EXPECT_EQ(arr->indexOfObject(p), 0u);

    // Only the first occurrence goes, and one reference with it.
    arr->removeObject(p);
    EXPECT_EQ(arr->count(), 1u);
    EXPECT_EQ(p->retainCount(), 2u);
    EXPECT_TRUE(arr->containsObject(p));

    // With false the element leaves the array but its reference is not released, so the count
    // stays at 2 until the release below pays it back.
    arr->removeObject(p, false);  // the caller takes the array's reference over
    EXPECT_EQ(p->retainCount(), 2u);
    p->release();

    EXPECT_EQ(arr->indexOfObject(p), CC_INVALID_INDEX);
    // The number is spelled out because it is the largest 32-bit unsigned value; code that stores
    // the index in a signed int would see -1.
    EXPECT_EQ(arr->indexOfObject(p), 4294967295u);
    arr->addObject(p);
    // The array now holds the last reference, so the probe must survive this release and die with
    // the array.
    p->release();
    EXPECT_EQ(deaths, 0);
    arr->release();
    EXPECT_EQ(deaths, 1);
}

TEST_F(ArrayTest, ReplacingAnObjectWithItselfKeepsItAlive) {
    Probe* p = new Probe(&deaths);
    CCArray* arr = CCArray::createWithObject(p);
    p->release();
    // At this point the array's reference is the only one. The new object has to be retained
    // before the old one is released; in the opposite order the count would drop to 0 and destroy
    // the probe that is about to be stored.
    arr->replaceObjectAtIndex(0, p);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(arr->count(), 1u);
    EXPECT_EQ(p->retainCount(), 1u);
}

TEST_F(ArrayTest, VariadicCreateStopsAtNullAndRefusesAnEmptyList) {
    CCString* a = CCString::create("a");
    CCString* b = CCString::create("b");
    CCArray* arr = CCArray::create(a, b, nullptr);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->count(), 2u);
    EXPECT_EQ(arr->objectAtIndex(1), b);
    EXPECT_EQ(arr->lastObject(), b);
    // A null first argument yields a null pointer, not an empty array, so callers that pass a
    // possibly null first object have to check the result.
    EXPECT_EQ(CCArray::create(static_cast<CCObject*>(nullptr), nullptr), nullptr);
    EXPECT_EQ(CCArray::create()->lastObject(), nullptr);
    EXPECT_EQ(CCArray::create()->randomObject(), nullptr);
    // Draws several times because one draw could hit a valid element by luck; it tests membership,
    // not an even spread.
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(arr->containsObject(arr->randomObject()));
    }
}

TEST_F(ArrayTest, DeepCopyMakesNewStringsAndLeavesTheSourceAlone) {
    CCString* a = CCString::create("alpha");
    CCString* b = CCString::create("beta");
    CCArray* src = CCArray::create(a, b, nullptr);
    // The caller owns the copy and releases it below. The strings in it are new objects with equal
    // text, so the source's retain counts do not move.
    CCArray* copy = static_cast<CCArray*>(src->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->retainCount(), 1u);
    ASSERT_EQ(copy->count(), 2u);
    for (unsigned int i = 0; i < 2; ++i) {
        CCString* original = static_cast<CCString*>(src->objectAtIndex(i));
        CCString* duplicate = static_cast<CCString*>(copy->objectAtIndex(i));
        EXPECT_NE(original, duplicate);
        EXPECT_STREQ(original->getCString(), duplicate->getCString());
        EXPECT_EQ(original->retainCount(), 2u);   // the pool's and the source's
        EXPECT_EQ(duplicate->retainCount(), 1u);  // the copy's only
    }
    // Holds although no element is shared, since the elements are compared by content and not by
    // address.
    EXPECT_TRUE(src->isEqualToArray(copy));
    copy->release();

    CCArray* viaCreate = CCArray::createWithArray(src);
    EXPECT_TRUE(viaCreate->isEqualToArray(src));
}

// The arrays are built from separate string objects, so the equal pair cannot pass by comparing
// pointers.
TEST_F(ArrayTest, ArraysAreEqualOnlyWithTheSameCountAndEqualElements) {
    CCArray* ab = CCArray::create(CCString::create("a"), CCString::create("b"), nullptr);
    CCArray* ab2 = CCArray::create(CCString::create("a"), CCString::create("b"), nullptr);
    CCArray* abc = CCArray::create(CCString::create("a"), CCString::create("b"), CCString::create("c"), nullptr);
    CCArray* ax = CCArray::create(CCString::create("a"), CCString::create("x"), nullptr);
    EXPECT_TRUE(ab->isEqualToArray(ab2));
    EXPECT_FALSE(ab->isEqualToArray(abc));  // a longer array with an equal beginning
    EXPECT_FALSE(abc->isEqualToArray(ab));  // a shorter one (never read past its end)
    EXPECT_FALSE(ab->isEqualToArray(ax));
    EXPECT_TRUE(CCArray::create()->isEqualToArray(CCArray::create()));
}

TEST_F(ArrayTest, WalkSkipsObjectsAppendedDuringItAndStopsAtTheCurrentCount) {
    std::vector<Probe*> probes;
    CCArray* arr = makeArray(3, probes);
    int visited = 0;
    CCObject* obj = nullptr;
    // The end of the walk is fixed when it starts: three visits add three probes, which are never
    // visited themselves. The slots may move meanwhile, so the walk must not hold on to an old
    // address.
    CCARRAY_FOREACH(arr, obj) {
        ++visited;
        arr->addObject(Probe::create());  // may reallocate the slots
    }
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(arr->count(), 6u);

    visited = 0;
    // The current count limits the walk as well. Of 6 elements the first visit leaves 4 and the
    // second leaves 2, so index 2 is already past the end and the walk stops after two visits.
    CCARRAY_FOREACH(arr, obj) {
        ++visited;
        arr->removeLastObject();
        arr->removeLastObject();
    }
    EXPECT_EQ(visited, 2);

    std::vector<int> reversed;
    // Tags 0 and 1 are the two survivors, and walking backwards gives 1 first.
    CCARRAY_FOREACH_REVERSE(arr, obj) { reversed.push_back(static_cast<Probe*>(obj)->tag()); }
    EXPECT_EQ(reversed, (std::vector<int>{1, 0}));

    CCArray* none = nullptr;
    CCARRAY_FOREACH(none, obj) { ADD_FAILURE() << "a null array has nothing to walk"; }
}

TEST_F(ArrayTest, FullRemoveTakesOutEveryOccurrence) {
    Probe* p = new Probe(&deaths, 1);
    Probe* q = Probe::create(nullptr, 2);
    Probe* r = Probe::create(nullptr, 3);
    // Made with room for exactly the four objects appended below.
    ccArray* arr = ccArrayNew(4);
    ccArrayAppendObject(arr, p);
    ccArrayAppendObject(arr, q);
    ccArrayAppendObject(arr, p);
    ccArrayAppendObject(arr, r);
    ccArray* minus = ccArrayNew(1);
    ccArrayAppendObject(minus, p);
    p->release();
    // Two references come from arr and one from minus; the test's own was just released.
    EXPECT_EQ(p->retainCount(), 3u);

    // Both occurrences of p go, while q and r keep their order. The one reference left is that of
    // minus, so freeing minus destroys p.
    ccArrayFullRemoveArray(arr, minus);
    ASSERT_EQ(arr->num, 2u);
    EXPECT_EQ(arr->arr[0], q);
    EXPECT_EQ(arr->arr[1], r);
    EXPECT_EQ(p->retainCount(), 1u);
    ccArrayFree(minus);
    EXPECT_EQ(deaths, 1);
    ccArrayFree(arr);
}

TEST_F(ArrayTest, RawValueArraysKeepOneSpareSlot) {
    // These arrays store bare pointers without retaining them, so addresses of local integers will
    // do. The last one is never added and serves as the absent value.
    int values[4] = {0, 1, 2, 3};
    void* p = &values[0];
    void* q = &values[1];
    void* r = &values[2];

    ccCArray* arr = ccCArrayNew(1);
    ccCArrayAppendValue(arr, p);
    EXPECT_EQ(arr->num, 1u);
    // The block grows as soon as an append fills it, so num stays below max after every insertion;
    // with a capacity of 1, the first value already brings it to 2.
    EXPECT_EQ(arr->max, 2u);
    ccCArrayInsertValueAtIndex(arr, q, 0);
    EXPECT_LT(arr->num, arr->max);
    ccCArrayAppendValueWithResize(arr, p);
    ccCArrayAppendValue(arr, r);
    EXPECT_LT(arr->num, arr->max);
    // [q, p, p, r]
    EXPECT_EQ(ccCArrayGetIndexOfValue(arr, p), 1u);
    EXPECT_EQ(ccCArrayGetIndexOfValue(arr, &values[3]), CC_INVALID_INDEX);

    ccCArray* minus = ccCArrayNew(0);
    ccCArrayAppendValue(minus, p);
    // Removes both occurrences of p in one call and closes the gaps, leaving q and r in order.
    ccCArrayFullRemoveArray(arr, minus);
    ASSERT_EQ(arr->num, 2u);
    EXPECT_EQ(arr->arr[0], q);
    EXPECT_EQ(arr->arr[1], r);

    ccCArrayRemoveValue(arr, q);
    ASSERT_EQ(arr->num, 1u);
    EXPECT_EQ(arr->arr[0], r);
    // q is already gone, so removing it again changes nothing.
    ccCArrayRemoveValue(arr, q);
    EXPECT_EQ(arr->num, 1u);

    ccCArrayFree(minus);
    ccCArrayFree(arr);
    // Freeing a null array is allowed and does nothing.
    ccCArrayFree(nullptr);
}

}  // namespace
