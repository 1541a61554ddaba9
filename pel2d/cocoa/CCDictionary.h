#ifndef PEL2D_CCDICTIONARY_H
#define PEL2D_CCDICTIONARY_H

#include <string>

#include <uthash.h>

#include "CCArray.h"
#include "CCObject.h"
#include "CCString.h"

NS_CC_BEGIN

class CCDictionary;

/// One entry of a CCDictionary: its key (a string or an integer, by the dictionary's key
/// kind) and its retained value. Only the dictionary creates and deletes elements.
class CC_DLL CCDictElement {
private:
    CCDictElement(const std::string& strKey, CCObject* pObject);
    CCDictElement(long iKey, CCObject* pObject);

public:
    ~CCDictElement();

    const char* getStrKey() const { return m_strKey.c_str(); }
    long getIntKey() const { return m_iKey; }
    CCObject* getObject() const { return m_pObject; }

private:
    // The whole key is kept, however long, so the value is found under its own key.
    std::string m_strKey;
    long m_iKey;
    CCObject* m_pObject;

public:
    UT_hash_handle hh;

    friend class CCDictionary;
};

// Walks a dictionary in insertion order. The successor is read before the body runs, so
// the body may remove the current element (removeObjectForElememt). __el__ must be a
// CCDictElement* declared by the caller; a null dictionary is an empty walk.
#define CCDICT_FOREACH(__dict__, __el__)                                             \
    for (::pel2d::CCDictElement* pel2dNext_##__el__ =                                \
             ::pel2d::ccDictWalkNext((__el__) = ::pel2d::ccDictWalkFirst(__dict__)); \
         (__el__) != NULL; (__el__) = pel2dNext_##__el__, pel2dNext_##__el__ = ::pel2d::ccDictWalkNext(__el__))

/// A map of retained objects keyed by strings or by integers (one kind per dictionary,
/// fixed by the first insertion), kept in insertion order.
class CC_DLL CCDictionary : public CCObject {
public:
    CCDictionary();
    ~CCDictionary();

    unsigned int count();
    /// Null when empty; otherwise an autoreleased array of new key objects (CCString or
    /// CCInteger) in insertion order.
    CCArray* allKeys();
    /// Null when empty; otherwise the keys whose value is this very object (possibly
    /// none), autoreleased.
    CCArray* allKeysForObject(CCObject* object);

    CCObject* objectForKey(const std::string& key);
    CCObject* objectForKey(long key);
    /// The value when it is a CCString, otherwise an autoreleased empty string.
    const CCString* valueForKey(const std::string& key);
    const CCString* valueForKey(long key);

    /// Inserts or replaces. A replaced value is released only after the new one is
    /// stored, and the key moves to the end of the insertion order.
    void setObject(CCObject* pObject, const std::string& key);
    void setObject(CCObject* pObject, long key);

    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(long key);
    /// Removes the value of every CCString key in the array; nothing for null.
    void removeObjectsForKeys(CCArray* pKeyArray);
    /// Removes one element (the current element of a CCDICT_FOREACH walk may be removed).
    void removeObjectForElememt(CCDictElement* pElement);
    void removeAllObjects();

    /// A deep copy owned by the caller: every value is copied. The zone is ignored.
    virtual CCObject* copyWithZone(CCZone* pZone);

    CCObject* randomObject();

    static CCDictionary* create();
    static CCDictionary* createWithDictionary(CCDictionary* srcDict);
    /// The dictionary of a property-list file, autoreleased (empty when unreadable).
    static CCDictionary* createWithContentsOfFile(const char* pFileName);
    /// The same, owned by the caller (not autoreleased).
    static CCDictionary* createWithContentsOfFileThreadSafe(const char* pFileName);

private:
    void setObjectUnSafe(CCObject* pObject, const std::string& key);
    void setObjectUnSafe(CCObject* pObject, const long key);

public:
    /// First element in insertion order; null when empty.
    CCDictElement* m_pElements;

    enum CCDictType { kCCDictUnknown = 0, kCCDictStr, kCCDictInt };
    CCDictType m_eDictType;
};

// Helpers of the walking macro.
inline CCDictElement* ccDictWalkFirst(const CCDictionary* pDict) { return pDict != NULL ? pDict->m_pElements : NULL; }

inline CCDictElement* ccDictWalkNext(const CCDictElement* pElement) {
    return pElement != NULL ? static_cast<CCDictElement*>(pElement->hh.next) : NULL;
}

/// The value under the string key when it is of the kind asked for (CCString, CCDictionary,
/// CCArray...), else null; null for a null dictionary. Property lists read from files are
/// outside input: their values are taken through this check.
template <typename T>
T* ccDictionaryEntry(CCDictionary* pDict, const char* key) {
    return pDict != NULL ? dynamic_cast<T*>(pDict->objectForKey(std::string(key))) : NULL;
}

NS_CC_END

#endif  // PEL2D_CCDICTIONARY_H
