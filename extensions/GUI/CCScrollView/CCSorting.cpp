// The sorted array of the table view.
#include "CCSorting.h"

// Keeps an array in ascending id order by finding each place with a linear scan. Insertion,
// removal, id change and lookup share indexOfSortedObject, which may answer with the place where
// an absent id belongs, so callers that need an existing object compare the ids again. Nothing
// here sorts again: an id changed directly on an element must leave the order intact.
NS_CC_EXT_BEGIN

namespace {

CCSortableObject* sortable(CCObject* object) { return dynamic_cast<CCSortableObject*>(object); }

CCObject* asObject(CCSortableObject* object) { return dynamic_cast<CCObject*>(object); }

}  // namespace

CCArrayForObjectSorting::CCArrayForObjectSorting() { init(); }

void CCArrayForObjectSorting::insertSortedObject(CCSortableObject* object) {
    CCObject* obj = asObject(object);
    if (obj == NULL) {
        return;
    }
    // An object whose id is already present goes in front of the one that has it, since the scan
    // stops at the first equal id.
    insertObject(obj, indexOfSortedObject(object));
}

void CCArrayForObjectSorting::removeSortedObject(CCSortableObject* object) {
    if (count() == 0) {
        return;
    }
    unsigned int idx = indexOfSortedObject(object);
    if (idx < count() && idx != CC_INVALID_INDEX) {
        CCSortableObject* found = sortable(objectAtIndex(idx));
        if (found != NULL && found->getObjectID() == object->getObjectID()) {
            removeObjectAtIndex(idx);
        }
    }
}

void CCArrayForObjectSorting::setObjectID_ofSortedObject(unsigned int tag, CCSortableObject* object) {
    unsigned int idx = indexOfSortedObject(object);
    if (idx < count() && idx != CC_INVALID_INDEX) {
        CCSortableObject* found = sortable(objectAtIndex(idx));
        if (found != NULL && found->getObjectID() == object->getObjectID()) {
            CCObject* keep = objectAtIndex(idx);
            // Removal drops the array's reference, which may be the last one, so the object is
            // held until it is back in. The id changes while it is outside, so the scan sees only
            // ordered ids.
            keep->retain();
            removeObjectAtIndex(idx);
            found->setObjectID(tag);
            insertSortedObject(found);
            keep->release();
        }
    }
}

CCSortableObject* CCArrayForObjectSorting::objectWithObjectID(unsigned int tag) {
    if (count() == 0) {
        return NULL;
    }
    CCSortedObject key;
    key.setObjectID(tag);
    unsigned int idx = indexOfSortedObject(&key);
    if (idx < count() && idx != CC_INVALID_INDEX) {
        CCSortableObject* found = sortable(objectAtIndex(idx));
        if (found != NULL && found->getObjectID() == tag) {
            return found;
        }
    }
    return NULL;
}

unsigned int CCArrayForObjectSorting::indexOfSortedObject(CCSortableObject* object) {
    if (object == NULL) {
        return CC_INVALID_INDEX;
    }
    unsigned int uOfSortObjectID = object->getObjectID();
    unsigned int prevObjectID = 0;
    for (unsigned int idx = 0; idx < count(); ++idx) {
        CCSortableObject* current = sortable(objectAtIndex(idx));
        unsigned int curObjectID = current != NULL ? current->getObjectID() : 0;
        // With ids 2, 5, 9, a search for 5 gives 1, for 7 gives 2 (5 <= 7 < 9), and for 12 falls
        // through to the count, 3.
        if (uOfSortObjectID == curObjectID || (uOfSortObjectID >= prevObjectID && uOfSortObjectID < curObjectID)) {
            return idx;
        }
        prevObjectID = curObjectID;
    }
    return count();
}

NS_CC_EXT_END
