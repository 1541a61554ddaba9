#ifndef PEL2D_EXTENSIONS_CCSORTING_H
#define PEL2D_EXTENSIONS_CCSORTING_H

// Objects with an unsigned id, and an array that keeps them in ascending id order (the table
// view's cells in use, ordered by row).

#include "ExtensionMacros.h"
#include "cocoa/CCArray.h"

NS_CC_EXT_BEGIN

// The invalid index and id is the engine's CC_INVALID_INDEX.

class CC_DLL CCSortableObject {
public:
    virtual ~CCSortableObject() {}
    virtual void setObjectID(unsigned int objectID) = 0;
    virtual unsigned int getObjectID() = 0;
};

/// An id only: the key of a search.
class CC_DLL CCSortedObject : public CCObject, public CCSortableObject {
public:
    CCSortedObject() : m_objectID(0) {}
    virtual void setObjectID(unsigned int objectID) { m_objectID = objectID; }
    virtual unsigned int getObjectID() { return m_objectID; }

private:
    unsigned int m_objectID;
};

/// Elements must be CCObjects that are also CCSortableObject.
class CC_DLL CCArrayForObjectSorting : public CCArray {
public:
    CCArrayForObjectSorting();

    /// Inserts (retains) at the place indexOfSortedObject gives.
    void insertSortedObject(CCSortableObject* object);
    /// Removes the object with the same id, when there is one.
    void removeSortedObject(CCSortableObject* object);
    /// Gives the object with the same id the new id and moves it into order.
    void setObjectID_ofSortedObject(unsigned int tag, CCSortableObject* object);
    /// The object with exactly that id, or null.
    CCSortableObject* objectWithObjectID(unsigned int tag);
    /// The first position whose id equals the object's, or where the object belongs; the count
    /// when it belongs at the end; CC_INVALID_INDEX for null.
    unsigned int indexOfSortedObject(CCSortableObject* obj);
};

NS_CC_EXT_END

#endif  // PEL2D_EXTENSIONS_CCSORTING_H
