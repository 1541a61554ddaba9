/*
 * Gives the C-style ccArray record an object interface with reference counting. The constructors
 * and init methods set up the record in `data`, and most other methods hand it straight to the
 * ccArray functions. Since `data` is read without a null test, it has to point to a record
 * whenever the array is used. The create functions pass their new array to the autorelease pool,
 * so a caller who wants to keep it must retain it, while copyWithZone and the ThreadSafe loader
 * leave the reference with the caller.
 */
#include "CCArray.h"

#include <cstdlib>

#include "platform/CCFileUtils.h"

NS_CC_BEGIN

CCArray::CCArray() : data(NULL) { init(); }

// Starting `data` at null matters, because initWithCapacity hands it to ccArrayFree before
// allocating.
CCArray::CCArray(unsigned int capacity) : data(NULL) { initWithCapacity(capacity); }

CCArray::~CCArray() { ccArrayFree(data); }

CCArray* CCArray::create() {
    CCArray* pArray = new CCArray();
    // The constructor has already run init(); this second call replaces one empty record with
    // another.
    if (pArray->init()) {
        pArray->autorelease();
    } else {
        CC_SAFE_DELETE(pArray);
    }
    return pArray;
}

CCArray* CCArray::createWithObject(CCObject* pObject) {
    CCArray* pArray = new CCArray();
    if (pArray->initWithObject(pObject)) {
        pArray->autorelease();
    } else {
        CC_SAFE_DELETE(pArray);
    }
    return pArray;
}

// The argument list is closed after both outcomes, so va_end matches va_start even when the first
// object is null.
CCArray* CCArray::create(CCObject* pObject, ...) {
    va_list args;
    va_start(args, pObject);
    CCArray* pArray = new CCArray();
    if (pArray->initWithObjectsAndList(pObject, args)) {
        pArray->autorelease();
    } else {
        CC_SAFE_DELETE(pArray);
    }
    va_end(args);
    return pArray;
}

CCArray* CCArray::createWithCapacity(unsigned int capacity) {
    CCArray* pArray = new CCArray();
    if (pArray->initWithCapacity(capacity)) {
        pArray->autorelease();
    } else {
        CC_SAFE_DELETE(pArray);
    }
    return pArray;
}

// copy() returns a reference owned by the caller, and autorelease passes that on to the pool. The
// elements are copied too, so changing one in the result leaves the source's element alone.
CCArray* CCArray::createWithArray(CCArray* otherArray) {
    CCObject* pCopy = otherArray->copy();
    if (pCopy) {
        pCopy->autorelease();
    }
    return static_cast<CCArray*>(pCopy);
}

CCArray* CCArray::createWithContentsOfFile(const char* pFileName) {
    CCArray* pRet = createWithContentsOfFileThreadSafe(pFileName);
    if (pRet != NULL) {
        pRet->autorelease();
    }
    return pRet;
}

// Does the loading for createWithContentsOfFile as well. It does not autorelease the array itself,
// so the caller has to release it. A null name gives null without touching the file system.
CCArray* CCArray::createWithContentsOfFileThreadSafe(const char* pFileName) {
    if (pFileName == NULL) {
        return NULL;
    }
    return CCFileUtils::sharedFileUtils()->createCCArrayWithContentsOfFile(pFileName);
}

// Calling this on a filled array discards its contents, since initWithCapacity replaces the
// record.
bool CCArray::init() { return initWithCapacity(1); }

bool CCArray::initWithObject(CCObject* pObject) {
    ccArrayFree(data);
    bool bRet = initWithCapacity(1);
    if (bRet) {
        addObject(pObject);
    }
    return bRet;
}

bool CCArray::initWithObjects(CCObject* pObject, ...) {
    va_list args;
    va_start(args, pObject);
    bool bRet = initWithObjectsAndList(pObject, args);
    va_end(args);
    return bRet;
}

// Shared by create and initWithObjects, which own the va_list: they start it before the call and
// end it afterwards.
bool CCArray::initWithObjectsAndList(CCObject* pObject, va_list args) {
    ccArrayFree(data);
    // Allocating before the null test leaves a valid empty record even when the method returns
    // false.
    initWithCapacity(1);
    if (!pObject) {
        return false;
    }
    addObject(pObject);
    // Null is the sole stop signal. Without it, va_arg would read beyond the arguments passed.
    for (CCObject* i = va_arg(args, CCObject*); i != NULL; i = va_arg(args, CCObject*)) {
        addObject(i);
    }
    return true;
}

// Frees the old record before allocating, so anything stored earlier is gone afterwards.
bool CCArray::initWithCapacity(unsigned int capacity) {
    ccArrayFree(data);
    data = ccArrayNew(capacity);
    return true;
}

bool CCArray::initWithArray(CCArray* otherArray) {
    // otherArray may be this array: keep its objects alive while the record is rebuilt.
    ccArray* old = data;
    data = NULL;
    initWithCapacity(old == otherArray->data ? old->num : otherArray->data->num);
    ccArrayAppendArrayWithResize(data, old == otherArray->data ? old : otherArray->data);
    ccArrayFree(old);
    return true;
}

unsigned int CCArray::count() const { return data->num; }

unsigned int CCArray::capacity() const { return data->max; }

unsigned int CCArray::indexOfObject(CCObject* object) const { return ccArrayGetIndexOfObject(data, object); }

// The slot is read directly, so index must be below count().
CCObject* CCArray::objectAtIndex(unsigned int index) { return data->arr[index]; }

CCObject* CCArray::lastObject() {
    if (data->num > 0) {
        return data->arr[data->num - 1];
    }
    return NULL;
}

CCObject* CCArray::randomObject() {
    if (data->num == 0) {
        return NULL;
    }
    float r = CCRANDOM_0_1();
    // The generator can return exactly 1, which would select a slot past the end. With 4 objects,
    // 0.99 gives index 3, while 1 would give 4 and is turned into index 0.
    if (r == 1.0f) {
        r = 0.0f;
    }
    unsigned int index = static_cast<unsigned int>(static_cast<float>(data->num) * r);
    // Single-precision rounding can reach num for very large arrays.
    if (index >= data->num) {
        index = data->num - 1;
    }
    return data->arr[index];
}

bool CCArray::containsObject(CCObject* object) const { return ccArrayContainsObject(data, object); }

// Comparing counts first makes each index in the loop valid for both arrays. Elements are compared
// with isEqual, so distinct objects can match.
bool CCArray::isEqualToArray(CCArray* pOtherArray) {
    if (!pOtherArray || pOtherArray->count() != count()) {
        return false;
    }
    for (unsigned int i = 0; i < count(); ++i) {
        if (!objectAtIndex(i)->isEqual(pOtherArray->objectAtIndex(i))) {
            return false;
        }
    }
    return true;
}

void CCArray::addObject(CCObject* object) { ccArrayAppendObjectWithResize(data, object); }

void CCArray::addObjectsFromArray(CCArray* otherArray) { ccArrayAppendArrayWithResize(data, otherArray->data); }

void CCArray::insertObject(CCObject* object, unsigned int index) { ccArrayInsertObjectAtIndex(data, object, index); }

void CCArray::removeLastObject(bool bReleaseObj) { ccArrayRemoveObjectAtIndex(data, data->num - 1, bReleaseObj); }

void CCArray::removeObject(CCObject* object, bool bReleaseObj) { ccArrayRemoveObject(data, object, bReleaseObj); }

void CCArray::removeObjectAtIndex(unsigned int index, bool bReleaseObj) {
    ccArrayRemoveObjectAtIndex(data, index, bReleaseObj);
}

void CCArray::removeObjectsInArray(CCArray* otherArray) { ccArrayRemoveArray(data, otherArray->data); }

void CCArray::removeAllObjects() { ccArrayRemoveAllObjects(data); }

void CCArray::fastRemoveObjectAtIndex(unsigned int index) { ccArrayFastRemoveObjectAtIndex(data, index); }

void CCArray::fastRemoveObject(CCObject* object) { ccArrayFastRemoveObject(data, object); }

// Both positions are looked up before anything moves, so the array stays as it was if either
// object is absent. For an object stored twice, the first position is used.
void CCArray::exchangeObject(CCObject* object1, CCObject* object2) {
    unsigned int index1 = ccArrayGetIndexOfObject(data, object1);
    if (index1 == CC_INVALID_INDEX) {
        return;
    }
    unsigned int index2 = ccArrayGetIndexOfObject(data, object2);
    if (index2 == CC_INVALID_INDEX) {
        return;
    }
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void CCArray::exchangeObjectAtIndex(unsigned int index1, unsigned int index2) {
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void CCArray::replaceObjectAtIndex(unsigned int uIndex, CCObject* pObject, bool bReleaseObject) {
    CC_UNUSED_PARAM(bReleaseObject);
    // Inserting first pushes the old object to uIndex + 1, which is why that slot is removed next.
    // Replacing index 1 of [A, B, C] with X gives [A, X, B, C], then [A, X, C]. The order also
    // keeps an object alive when it replaces itself.
    ccArrayInsertObjectAtIndex(data, pObject, uIndex);
    ccArrayRemoveObjectAtIndex(data, uIndex + 1, true);
}

void CCArray::reverseObjects() {
    if (data->num > 1) {
        // Halving rounds down, leaving the middle object of an odd count in place: 5 objects need
        // two swaps, 0 with 4 and 1 with 3.
        unsigned int count = data->num / 2;
        unsigned int maxIndex = data->num - 1;
        for (unsigned int i = 0; i < count; ++i) {
            ccArraySwapObjectsAtIndexes(data, i, maxIndex - i);
        }
    }
}

void CCArray::reduceMemoryFootprint() { ccArrayShrink(data); }

CCObject* CCArray::copyWithZone(CCZone* pZone) {
    CC_UNUSED_PARAM(pZone);
    CCArray* pArray = new CCArray();
    // Reserves room for all the elements up front, and at least one slot when the source is empty.
    pArray->initWithCapacity(data->num > 0 ? data->num : 1);

    CCObject* pObj = NULL;
    // The walk ends at a null slot, and elements without a copy are skipped, so the result may
    // hold fewer objects than the source.
    CCARRAY_FOREACH(this, pObj) {
        CCObject* pCopy = pObj->copy();
        // An element without a copy is left out rather than stored as null.
        if (pCopy) {
            pArray->addObject(pCopy);
            // The new array holds its own reference by now, so the one returned by copy() is given
            // back; otherwise the element would leak.
            pCopy->release();
        }
    }
    return pArray;
}

NS_CC_END
