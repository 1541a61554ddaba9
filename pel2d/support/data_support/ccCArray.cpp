/*
 * Implements two families of growable pointer blocks on malloc and realloc: one retains and
 * releases the CCObject pointers it stores, the other keeps plain pointers and manages no
 * lifetimes. The object family makes room before storing, so its plain append functions need
 * ccArrayEnsureExtraCapacity to have run first. The plain family grows as soon as an append fills
 * the block, so the next append finds a slot waiting. Object removals take the pointer out of the
 * array before releasing it, since a release can run a destructor that reaches the array again.
 * Growing or shrinking can move the block, which invalidates saved slot addresses.
 */
#include "ccCArray.h"

#include <cstdlib>
#include <cstring>

#include "cocoa/CCObject.h"

NS_CC_BEGIN

// Allocation failures are not recoverable for the engine's bookkeeping; stop cleanly
// rather than write through a null block.
static void* checkedAlloc(void* p) {
    if (!p) {
        abort();
    }
    return p;
}

ccArray* ccArrayNew(unsigned int capacity) {
    // A capacity of 0 would stay 0 when doubled, and ccArrayEnsureExtraCapacity would never
    // finish.
    if (capacity == 0) {
        capacity = 1;
    }
    ccArray* arr = static_cast<ccArray*>(checkedAlloc(malloc(sizeof(ccArray))));
    arr->num = 0;
    arr->arr = static_cast<CCObject**>(checkedAlloc(calloc(capacity, sizeof(CCObject*))));
    arr->max = capacity;
    return arr;
}

void ccArrayFree(ccArray*& arr) {
    if (arr == NULL) {
        return;
    }
    ccArrayRemoveAllObjects(arr);
    free(arr->arr);
    free(arr);
    arr = NULL;
}

void ccArrayDoubleCapacity(ccArray* arr) {
    arr->max *= 2;
    arr->arr = static_cast<CCObject**>(checkedAlloc(realloc(arr->arr, arr->max * sizeof(CCObject*))));
}

// With max 4, num 3 and extra 6 the need is 9, so the capacity goes from 4 to 8 to 16.
void ccArrayEnsureExtraCapacity(ccArray* arr, unsigned int extra) {
    while (arr->max < arr->num + extra) {
        ccArrayDoubleCapacity(arr);
    }
}

void ccArrayShrink(ccArray* arr) {
    // An empty array shrinks to one slot rather than none, which keeps doubling possible; the
    // second test skips a pointless realloc when it is already that small.
    if (arr->max > arr->num && !(arr->num == 0 && arr->max == 1)) {
        unsigned int newSize = arr->num != 0 ? arr->num : 1;
        arr->max = newSize;
        arr->arr = static_cast<CCObject**>(checkedAlloc(realloc(arr->arr, newSize * sizeof(CCObject*))));
    }
}

// Compares addresses, so equal but distinct objects do not match.
unsigned int ccArrayGetIndexOfObject(ccArray* arr, CCObject* object) {
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (arr->arr[i] == object) {
            return i;
        }
    }
    return CC_INVALID_INDEX;
}

bool ccArrayContainsObject(ccArray* arr, CCObject* object) {
    return ccArrayGetIndexOfObject(arr, object) != CC_INVALID_INDEX;
}

void ccArrayAppendObject(ccArray* arr, CCObject* object) {
    object->retain();
    arr->arr[arr->num] = object;
    arr->num++;
}

void ccArrayAppendObjectWithResize(ccArray* arr, CCObject* object) {
    ccArrayEnsureExtraCapacity(arr, 1);
    ccArrayAppendObject(arr, object);
}

void ccArrayAppendArray(ccArray* arr, ccArray* plus) {
    // plus may be arr itself: append only the objects present at the start.
    unsigned int n = plus->num;
    for (unsigned int i = 0; i < n; ++i) {
        ccArrayAppendObject(arr, plus->arr[i]);
    }
}

// When both arguments are the same array, growth may move the block being read; ccArrayAppendArray
// fetches plus->arr afresh for each object, so it follows the move.
void ccArrayAppendArrayWithResize(ccArray* arr, ccArray* plus) {
    ccArrayEnsureExtraCapacity(arr, plus->num);
    ccArrayAppendArray(arr, plus);
}

void ccArrayInsertObjectAtIndex(ccArray* arr, CCObject* object, unsigned int index) {
    ccArrayEnsureExtraCapacity(arr, 1);
    // An index above num would wrap this unsigned difference and send memmove far outside the
    // block. With num 4 and index 1, three pointers move from slots 1-3 to slots 2-4.
    unsigned int remaining = arr->num - index;
    if (remaining > 0) {
        memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(CCObject*) * remaining);
    }
    object->retain();
    arr->arr[index] = object;
    arr->num++;
}

void ccArraySwapObjectsAtIndexes(ccArray* arr, unsigned int index1, unsigned int index2) {
    CCObject* object1 = arr->arr[index1];
    arr->arr[index1] = arr->arr[index2];
    arr->arr[index2] = object1;
}

void ccArrayRemoveAllObjects(ccArray* arr) {
    // Each slot leaves the array before its object is released, so a destructor that
    // runs here sees a consistent array (and may even append to it).
    while (arr->num > 0) {
        CCObject* object = arr->arr[--arr->num];
        if (object) {
            object->release();
        }
    }
}

// Passing false for bReleaseObj leaves the array's reference outstanding, and the caller takes
// over responsibility for it.
void ccArrayRemoveObjectAtIndex(ccArray* arr, unsigned int index, bool bReleaseObj) {
    CCObject* object = arr->arr[index];
    arr->num--;
    // Computed after num has dropped: removing index 1 of 5 leaves 3 pointers to move down.
    unsigned int remaining = arr->num - index;
    if (remaining > 0) {
        memmove(&arr->arr[index], &arr->arr[index + 1], remaining * sizeof(CCObject*));
    }
    if (bReleaseObj && object) {
        object->release();
    }
}

void ccArrayFastRemoveObjectAtIndex(ccArray* arr, unsigned int index) {
    CCObject* object = arr->arr[index];
    unsigned int last = --arr->num;
    // Takes constant time at the cost of the order. When index is the last slot, it is assigned to
    // itself.
    arr->arr[index] = arr->arr[last];
    if (object) {
        object->release();
    }
}

void ccArrayFastRemoveObject(ccArray* arr, CCObject* object) {
    unsigned int index = ccArrayGetIndexOfObject(arr, object);
    if (index != CC_INVALID_INDEX) {
        ccArrayFastRemoveObjectAtIndex(arr, index);
    }
}

void ccArrayRemoveObject(ccArray* arr, CCObject* object, bool bReleaseObj) {
    unsigned int index = ccArrayGetIndexOfObject(arr, object);
    if (index != CC_INVALID_INDEX) {
        ccArrayRemoveObjectAtIndex(arr, index, bReleaseObj);
    }
}

void ccArrayRemoveArray(ccArray* arr, ccArray* minus) {
    for (unsigned int i = 0; i < minus->num; ++i) {
        ccArrayRemoveObject(arr, minus->arr[i]);
    }
}

void ccArrayFullRemoveArray(ccArray* arr, ccArray* minus) {
    // Compact first, release afterwards: the releases may run destructors.
    unsigned int kept = 0;
    unsigned int n = arr->num;
    ccArray* removed = ccArrayNew(n);
    for (unsigned int i = 0; i < n; ++i) {
        CCObject* object = arr->arr[i];
        if (ccArrayContainsObject(minus, object)) {
            // Hands over the array's own reference without a retain; ccArrayAppendObject would add
            // one that nothing gives back.
            removed->arr[removed->num++] = object;
        } else {
            // kept never runs ahead of i, so no unexamined slot is overwritten.
            arr->arr[kept++] = object;
        }
    }
    arr->num = kept;
    // removed holds the references the array gave up; freeing it releases them.
    ccArrayFree(removed);
}

// ---------------------------------------------------------------------------------------

ccCArray* ccCArrayNew(unsigned int capacity) {
    if (capacity == 0) {
        capacity = 1;
    }
    ccCArray* arr = static_cast<ccCArray*>(checkedAlloc(malloc(sizeof(ccCArray))));
    arr->num = 0;
    arr->arr = static_cast<void**>(checkedAlloc(malloc(capacity * sizeof(void*))));
    arr->max = capacity;
    return arr;
}

void ccCArrayFree(ccCArray* arr) {
    if (arr == NULL) {
        return;
    }
    ccCArrayRemoveAllValues(arr);
    free(arr->arr);
    free(arr);
}

void ccCArrayDoubleCapacity(ccCArray* arr) {
    arr->max *= 2;
    arr->arr = static_cast<void**>(checkedAlloc(realloc(arr->arr, arr->max * sizeof(void*))));
}

void ccCArrayEnsureExtraCapacity(ccCArray* arr, unsigned int extra) {
    while (arr->max < arr->num + extra) {
        ccCArrayDoubleCapacity(arr);
    }
}

unsigned int ccCArrayGetIndexOfValue(ccCArray* arr, void* value) {
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (arr->arr[i] == value) {
            return i;
        }
    }
    return CC_INVALID_INDEX;
}

bool ccCArrayContainsValue(ccCArray* arr, void* value) {
    return ccCArrayGetIndexOfValue(arr, value) != CC_INVALID_INDEX;
}

void ccCArrayInsertValueAtIndex(ccCArray* arr, void* value, unsigned int index) {
    // Grows while one slot is still free: with num 3 and max 4 the insertion would use it up, so
    // max becomes 8 first.
    if (arr->num + 1 == arr->max) {
        ccCArrayDoubleCapacity(arr);
    }
    unsigned int remaining = arr->num - index;
    if (remaining > 0) {
        memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(void*) * remaining);
    }
    arr->num++;
    arr->arr[index] = value;
}

// Writes first and grows afterwards, which relies on the slot at num being free on entry. With num
// 3 and max 4, the value lands in slot 3, num becomes 4 and the block doubles to 8.
void ccCArrayAppendValue(ccCArray* arr, void* value) {
    arr->arr[arr->num] = value;
    arr->num++;
    if (arr->num >= arr->max) {
        ccCArrayDoubleCapacity(arr);
    }
}

void ccCArrayAppendValueWithResize(ccCArray* arr, void* value) {
    ccCArrayEnsureExtraCapacity(arr, 1);
    ccCArrayAppendValue(arr, value);
}

void ccCArrayAppendArray(ccCArray* arr, ccCArray* plus) {
    unsigned int n = plus->num;
    // Each append leaves a free slot behind, so no room has to be reserved beforehand. The count
    // is fixed in advance so that appending an array to itself ends.
    for (unsigned int i = 0; i < n; ++i) {
        ccCArrayAppendValue(arr, plus->arr[i]);
    }
}

void ccCArrayAppendArrayWithResize(ccCArray* arr, ccCArray* plus) {
    ccCArrayEnsureExtraCapacity(arr, plus->num);
    ccCArrayAppendArray(arr, plus);
}

void ccCArrayRemoveAllValues(ccCArray* arr) { arr->num = 0; }

void ccCArrayRemoveValueAtIndex(ccCArray* arr, unsigned int index) {
    // last is the count after the removal: with num 4 and index 1, slot 2 is copied to 1 and slot
    // 3 to 2.
    for (unsigned int last = --arr->num; index < last; ++index) {
        arr->arr[index] = arr->arr[index + 1];
    }
}

void ccCArrayFastRemoveValueAtIndex(ccCArray* arr, unsigned int index) {
    unsigned int last = --arr->num;
    arr->arr[index] = arr->arr[last];
}

void ccCArrayRemoveValue(ccCArray* arr, void* value) {
    unsigned int index = ccCArrayGetIndexOfValue(arr, value);
    if (index != CC_INVALID_INDEX) {
        ccCArrayRemoveValueAtIndex(arr, index);
    }
}

// A value listed once in minus but present twice in arr loses only its first occurrence;
// ccCArrayFullRemoveArray drops both.
void ccCArrayRemoveArray(ccCArray* arr, ccCArray* minus) {
    for (unsigned int i = 0; i < minus->num; ++i) {
        ccCArrayRemoveValue(arr, minus->arr[i]);
    }
}

void ccCArrayFullRemoveArray(ccCArray* arr, ccCArray* minus) {
    unsigned int kept = 0;
    for (unsigned int i = 0; i < arr->num; ++i) {
        // Compacts in place and keeps the order; a write goes to slot i or an earlier one, so
        // values still to be examined are intact.
        if (!ccCArrayContainsValue(minus, arr->arr[i])) {
            arr->arr[kept++] = arr->arr[i];
        }
    }
    arr->num = kept;
}

NS_CC_END
