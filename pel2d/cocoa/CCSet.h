#ifndef PEL2D_CCSET_H
#define PEL2D_CCSET_H

#include <set>

#include "CCObject.h"

NS_CC_BEGIN

typedef std::set<CCObject*>::iterator CCSetIterator;

/// A set of distinct retained objects, iterated in ascending pointer order.
class CC_DLL CCSet : public CCObject {
public:
    CCSet();
    /// A set of the other's members, each retained once more (nothing is deep-copied).
    CCSet(const CCSet& rSetObject);
    virtual ~CCSet();

    static CCSet* create();

    /// A new set with the same members, owned by the caller. (Reached through a
    /// CCObject pointer, copy() is the inherited one and gives null.)
    CCSet* copy();
    CCSet* mutableCopy();

    int count();
    /// Retains and inserts; nothing when the object is already a member.
    void addObject(CCObject* pObject);
    /// Erases and releases a member; nothing for a non-member.
    void removeObject(CCObject* pObject);
    void removeAllObjects();
    bool containsObject(CCObject* pObject);

    CCSetIterator begin();
    CCSetIterator end();

    /// The member with the lowest address; null when empty.
    CCObject* anyObject();

private:
    std::set<CCObject*>* m_pSet;
};

NS_CC_END

#endif  // PEL2D_CCSET_H
