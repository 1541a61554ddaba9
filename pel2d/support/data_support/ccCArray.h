#ifndef PEL2D_CCCARRAY_H
#define PEL2D_CCCARRAY_H

// Flat growable blocks of pointers.
//
// _ccArray holds CCObject pointers and owns one reference per slot (null is never
// stored). _ccCArray holds raw pointers and owns nothing; after every operation of its
// family one free slot remains (num < max).
//
// Capacity starts at the requested value (1 for 0) and only ever doubles; only
// ccArrayShrink makes a block smaller. Callers keep indexes in range: nothing here tests
// them.

#include "CCPlatformMacros.h"

NS_CC_BEGIN

class CCObject;

/// Index returned for an absent object or value.
constexpr unsigned int CC_INVALID_INDEX = 0xffffffffu;

typedef struct _ccArray {
    unsigned int num;  // slots in use, from slot 0
    unsigned int max;  // slots allocated; never 0
    CCObject** arr;
} ccArray;

ccArray* ccArrayNew(unsigned int capacity);
/// Releases every object (last slot first), frees the record and nulls the pointer.
void ccArrayFree(ccArray*& arr);
void ccArrayDoubleCapacity(ccArray* arr);
void ccArrayEnsureExtraCapacity(ccArray* arr, unsigned int extra);
void ccArrayShrink(ccArray* arr);

unsigned int ccArrayGetIndexOfObject(ccArray* arr, CCObject* object);
bool ccArrayContainsObject(ccArray* arr, CCObject* object);

/// Appends and retains; the caller guarantees a free slot.
void ccArrayAppendObject(ccArray* arr, CCObject* object);
void ccArrayAppendObjectWithResize(ccArray* arr, CCObject* object);
/// Appends every object of plus; the caller guarantees the room.
void ccArrayAppendArray(ccArray* arr, ccArray* plus);
void ccArrayAppendArrayWithResize(ccArray* arr, ccArray* plus);
/// Inserts and retains at index (index == num appends).
void ccArrayInsertObjectAtIndex(ccArray* arr, CCObject* object, unsigned int index);
void ccArraySwapObjectsAtIndexes(ccArray* arr, unsigned int index1, unsigned int index2);

/// Releases the objects from the last slot to the first; the capacity stays.
void ccArrayRemoveAllObjects(ccArray* arr);
/// Ordered removal; releases the object when bReleaseObj is true.
void ccArrayRemoveObjectAtIndex(ccArray* arr, unsigned int index, bool bReleaseObj = true);
/// Releases the object and moves the last one into its slot.
void ccArrayFastRemoveObjectAtIndex(ccArray* arr, unsigned int index);
void ccArrayFastRemoveObject(ccArray* arr, CCObject* object);
/// Ordered removal of the first occurrence; nothing when absent.
void ccArrayRemoveObject(ccArray* arr, CCObject* object, bool bReleaseObj = true);
/// For each object of minus, removes (and releases) its first occurrence.
void ccArrayRemoveArray(ccArray* arr, ccArray* minus);
/// Removes (and releases) every slot whose object minus contains, keeping the order.
void ccArrayFullRemoveArray(ccArray* arr, ccArray* minus);

typedef struct _ccCArray {
    unsigned int num;
    unsigned int max;
    void** arr;
} ccCArray;

ccCArray* ccCArrayNew(unsigned int capacity);
/// Frees the record (the values are not touched; the caller's pointer is not cleared).
void ccCArrayFree(ccCArray* arr);
void ccCArrayDoubleCapacity(ccCArray* arr);
void ccCArrayEnsureExtraCapacity(ccCArray* arr, unsigned int extra);
unsigned int ccCArrayGetIndexOfValue(ccCArray* arr, void* value);
bool ccCArrayContainsValue(ccCArray* arr, void* value);
void ccCArrayInsertValueAtIndex(ccCArray* arr, void* value, unsigned int index);
void ccCArrayAppendValue(ccCArray* arr, void* value);
void ccCArrayAppendValueWithResize(ccCArray* arr, void* value);
void ccCArrayAppendArray(ccCArray* arr, ccCArray* plus);
void ccCArrayAppendArrayWithResize(ccCArray* arr, ccCArray* plus);
void ccCArrayRemoveAllValues(ccCArray* arr);
void ccCArrayRemoveValueAtIndex(ccCArray* arr, unsigned int index);
void ccCArrayFastRemoveValueAtIndex(ccCArray* arr, unsigned int index);
void ccCArrayRemoveValue(ccCArray* arr, void* value);
void ccCArrayRemoveArray(ccCArray* arr, ccCArray* minus);
void ccCArrayFullRemoveArray(ccCArray* arr, ccCArray* minus);

NS_CC_END

#endif  // PEL2D_CCCARRAY_H
