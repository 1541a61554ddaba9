#ifndef PEL2D_CCARRAY_H
#define PEL2D_CCARRAY_H

#include <cstdarg>

#include "CCObject.h"
#include "data_support/ccCArray.h"

// Walks the objects of a CCArray in index order. The walk covers the objects present
// when it starts (objects appended meanwhile are not visited), stops early at a null slot
// and never reads past the array's current count; a null array is an empty walk.
// __object__ must be a CCObject*.
#define CCARRAY_FOREACH(__array__, __object__)                                                                 \
    for (unsigned int pel2dIdx_##__object__ = 0, pel2dEnd_##__object__ = ::pel2d::ccArrayWalkCount(__array__); \
         pel2dIdx_##__object__ < pel2dEnd_##__object__ &&                                                      \
         pel2dIdx_##__object__ < ::pel2d::ccArrayWalkCount(__array__) &&                                       \
         ((__object__) = ::pel2d::ccArrayWalkAt(__array__, pel2dIdx_##__object__)) != NULL;                    \
         ++pel2dIdx_##__object__)

// The same walk from the last object to the first.
#define CCARRAY_FOREACH_REVERSE(__array__, __object__)                                                 \
    for (unsigned int pel2dIdx_##__object__ = ::pel2d::ccArrayWalkCount(__array__);                    \
         pel2dIdx_##__object__ > 0 && pel2dIdx_##__object__ <= ::pel2d::ccArrayWalkCount(__array__) && \
         ((__object__) = ::pel2d::ccArrayWalkAt(__array__, pel2dIdx_##__object__ - 1)) != NULL;        \
         --pel2dIdx_##__object__)

NS_CC_BEGIN

/// An ordered, growable array of retained objects. The backing record `data` is public:
/// engine loops read its count and slots directly.
class CC_DLL CCArray : public CCObject {
public:
    ~CCArray();

    /// An empty autoreleased array of capacity 1.
    static CCArray* create();
    /// An autoreleased array of the listed objects; the list ends with null. Null when
    /// the first object is null.
    static CCArray* create(CCObject* pObject, ...) CC_REQUIRES_NULL_TERMINATION;
    static CCArray* createWithObject(CCObject* pObject);
    static CCArray* createWithCapacity(unsigned int capacity);
    /// An autoreleased deep copy of the other array.
    static CCArray* createWithArray(CCArray* otherArray);
    /// The array of a property-list file, autoreleased; null when it cannot be read.
    static CCArray* createWithContentsOfFile(const char* pFileName);
    /// The same, owned by the caller (not autoreleased).
    static CCArray* createWithContentsOfFileThreadSafe(const char* pFileName);

    bool init();
    bool initWithObject(CCObject* pObject);
    bool initWithObjects(CCObject* pObject, ...) CC_REQUIRES_NULL_TERMINATION;
    bool initWithCapacity(unsigned int capacity);
    bool initWithArray(CCArray* otherArray);

    unsigned int count() const;
    unsigned int capacity() const;
    /// First index holding the object, CC_INVALID_INDEX when absent.
    unsigned int indexOfObject(CCObject* object) const;
    CCObject* objectAtIndex(unsigned int index);
    CCObject* lastObject();
    CCObject* randomObject();
    bool containsObject(CCObject* object) const;
    /// True when both arrays have the same count and equal (isEqual) objects at every
    /// index.
    bool isEqualToArray(CCArray* pOtherArray);

    void addObject(CCObject* object);
    void addObjectsFromArray(CCArray* otherArray);
    void insertObject(CCObject* object, unsigned int index);

    void removeLastObject(bool bReleaseObj = true);
    void removeObject(CCObject* object, bool bReleaseObj = true);
    void removeObjectAtIndex(unsigned int index, bool bReleaseObj = true);
    void removeObjectsInArray(CCArray* otherArray);
    void removeAllObjects();
    void fastRemoveObject(CCObject* object);
    void fastRemoveObjectAtIndex(unsigned int index);

    void exchangeObject(CCObject* object1, CCObject* object2);
    void exchangeObjectAtIndex(unsigned int index1, unsigned int index2);
    /// Stores the new object at index and releases the one that was there; the old
    /// object is released only after the new one is stored. The flag is kept for
    /// callers; the old object's reference is always given back.
    void replaceObjectAtIndex(unsigned int uIndex, CCObject* pObject, bool bReleaseObject = true);
    void reverseObjects();
    /// Shrinks the capacity to the count (1 when empty).
    void reduceMemoryFootprint();

    /// A deep copy owned by the caller: every element is copied. The zone is ignored.
    virtual CCObject* copyWithZone(CCZone* pZone);

    CCArray();
    explicit CCArray(unsigned int capacity);

public:
    ccArray* data;

private:
    bool initWithObjectsAndList(CCObject* pObject, va_list args);
};

// Helpers of the walking macros.
inline unsigned int ccArrayWalkCount(const CCArray* pArray) { return pArray != NULL ? pArray->data->num : 0; }

inline CCObject* ccArrayWalkAt(const CCArray* pArray, unsigned int index) { return pArray->data->arr[index]; }

NS_CC_END

#endif  // PEL2D_CCARRAY_H
