/*
 * Stores retained objects in a uthash table whose elements carry their own key, and whose links
 * keep the insertion order that the walks follow. The first setObject fixes the key kind, and
 * lookups or removals by key before that return at once. Both setObject overloads leave the retain
 * and the linking to setObjectUnSafe, and removals end in removeObjectForElememt, which unlinks
 * the element and gives the reference back. Key lists and copies are built by walking the same
 * table.
 */
#include "CCDictionary.h"

#include "CCInteger.h"
#include "platform/CCFileUtils.h"

NS_CC_BEGIN

CCDictElement::CCDictElement(const std::string& strKey, CCObject* pObject)
    : m_strKey(strKey), m_iKey(0), m_pObject(pObject) {
    // The hash links start out null; adding the element to a table fills them in.
    memset(&hh, 0, sizeof(hh));
}

CCDictElement::CCDictElement(long iKey, CCObject* pObject) : m_iKey(iKey), m_pObject(pObject) {
    memset(&hh, 0, sizeof(hh));
}

CCDictElement::~CCDictElement() {}

CCDictionary::CCDictionary() : m_pElements(NULL), m_eDictType(kCCDictUnknown) {}

CCDictionary::~CCDictionary() { removeAllObjects(); }

unsigned int CCDictionary::count() { return HASH_COUNT(m_pElements); }

CCArray* CCDictionary::allKeys() {
    unsigned int iKeyCount = this->count();
    if (iKeyCount <= 0) {
        return NULL;
    }

    CCArray* pArray = CCArray::createWithCapacity(iKeyCount);
    CCDictElement* pElement = NULL;
    CCDICT_FOREACH(this, pElement) {
        CCObject* pKey = NULL;
        if (m_eDictType == kCCDictStr) {
            pKey = new CCString(pElement->m_strKey);
        } else {
            pKey = new CCInteger(static_cast<int>(pElement->m_iKey));
        }
        pArray->addObject(pKey);
        // Gives back the reference from new, leaving the key to the array.
        pKey->release();
    }
    return pArray;
}

CCArray* CCDictionary::allKeysForObject(CCObject* object) {
    unsigned int iKeyCount = this->count();
    if (iKeyCount <= 0) {
        return NULL;
    }

    CCArray* pArray = CCArray::create();
    CCDictElement* pElement = NULL;
    CCDICT_FOREACH(this, pElement) {
        if (object != pElement->m_pObject) {
            continue;
        }
        CCObject* pKey = NULL;
        if (m_eDictType == kCCDictStr) {
            pKey = new CCString(pElement->m_strKey);
        } else {
            pKey = new CCInteger(static_cast<int>(pElement->m_iKey));
        }
        pArray->addObject(pKey);
        pKey->release();
    }
    return pArray;
}

CCObject* CCDictionary::objectForKey(const std::string& key) {
    if (m_eDictType == kCCDictUnknown) {
        return NULL;
    }
    CCDictElement* pElement = NULL;
    // Hashes the key's bytes by length, so a key with an embedded zero byte stays distinct from
    // the text before that byte.
    HASH_FIND(hh, m_pElements, key.data(), key.size(), pElement);
    return pElement != NULL ? pElement->m_pObject : NULL;
}

CCObject* CCDictionary::objectForKey(long key) {
    if (m_eDictType == kCCDictUnknown) {
        return NULL;
    }
    CCDictElement* pElement = NULL;
    // Hashes the bytes of a long, the type of m_iKey, so the lookup sees the same bytes that
    // HASH_ADD stored.
    HASH_FIND(hh, m_pElements, &key, sizeof(key), pElement);
    return pElement != NULL ? pElement->m_pObject : NULL;
}

const CCString* CCDictionary::valueForKey(const std::string& key) {
    // A missing key and a value of another class both come out of the cast as null, so the caller
    // gets a string in either case.
    CCString* pStr = dynamic_cast<CCString*>(objectForKey(key));
    if (pStr == NULL) {
        pStr = CCString::create("");
    }
    return pStr;
}

const CCString* CCDictionary::valueForKey(long key) {
    CCString* pStr = dynamic_cast<CCString*>(objectForKey(key));
    if (pStr == NULL) {
        pStr = CCString::create("");
    }
    return pStr;
}

// Storing the object a key already holds changes nothing: its reference count and its place in the
// order stay as they are.
void CCDictionary::setObject(CCObject* pObject, const std::string& key) {
    if (m_eDictType == kCCDictUnknown) {
        m_eDictType = kCCDictStr;
    }

    CCDictElement* pElement = NULL;
    HASH_FIND(hh, m_pElements, key.data(), key.size(), pElement);
    if (pElement == NULL) {
        setObjectUnSafe(pObject, key);
    } else if (pElement->m_pObject != pObject) {
        CCObject* pTmpObj = pElement->m_pObject;
        // Keeps the old value alive while its element is removed. If the dictionary held the last
        // reference, the count goes from 1 to 2 here, back to 1 in the removal, and reaches 0 at
        // the release below, when a destructor that looks up this key already finds the new value.
        pTmpObj->retain();
        removeObjectForElememt(pElement);
        setObjectUnSafe(pObject, key);
        pTmpObj->release();
    }
}

void CCDictionary::setObject(CCObject* pObject, long key) {
    if (m_eDictType == kCCDictUnknown) {
        m_eDictType = kCCDictInt;
    }

    CCDictElement* pElement = NULL;
    HASH_FIND(hh, m_pElements, &key, sizeof(key), pElement);
    if (pElement == NULL) {
        setObjectUnSafe(pObject, key);
    } else if (pElement->m_pObject != pObject) {
        CCObject* pTmpObj = pElement->m_pObject;
        pTmpObj->retain();
        removeObjectForElememt(pElement);
        setObjectUnSafe(pObject, key);
        pTmpObj->release();
    }
}

void CCDictionary::removeObjectForKey(const std::string& key) {
    if (m_eDictType == kCCDictUnknown) {
        return;
    }
    CCDictElement* pElement = NULL;
    HASH_FIND(hh, m_pElements, key.data(), key.size(), pElement);
    // A key that is not found leaves pElement null, which the removal ignores.
    removeObjectForElememt(pElement);
}

void CCDictionary::removeObjectForKey(long key) {
    if (m_eDictType == kCCDictUnknown) {
        return;
    }
    CCDictElement* pElement = NULL;
    HASH_FIND(hh, m_pElements, &key, sizeof(key), pElement);
    removeObjectForElememt(pElement);
}

// The key must not be in the table yet: the add does not look for duplicates, so setObject
// searches first. The object must not be null.
void CCDictionary::setObjectUnSafe(CCObject* pObject, const std::string& key) {
    pObject->retain();
    CCDictElement* pElement = new CCDictElement(key, pObject);
    const char* keyPtr = pElement->m_strKey.data();
    size_t keyLen = pElement->m_strKey.size();
    // The table keeps a pointer to the key bytes instead of a copy. They must therefore come from
    // the element's own string, not from the caller's, and that string must not change while the
    // element is linked.
    HASH_ADD_KEYPTR(hh, m_pElements, keyPtr, keyLen, pElement);
}

void CCDictionary::setObjectUnSafe(CCObject* pObject, const long key) {
    pObject->retain();
    CCDictElement* pElement = new CCDictElement(key, pObject);
    HASH_ADD(hh, m_pElements, m_iKey, sizeof(pElement->m_iKey), pElement);
}

void CCDictionary::removeObjectsForKeys(CCArray* pKeyArray) {
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(pKeyArray, pObj) {
        CCString* pStr = dynamic_cast<CCString*>(pObj);
        if (pStr) {
            removeObjectForKey(pStr->m_sString);
        }
    }
}

void CCDictionary::removeObjectForElememt(CCDictElement* pElement) {
    if (pElement != NULL) {
        // Unlink first: releasing the value may run a destructor that looks at this
        // dictionary.
        HASH_DEL(m_pElements, pElement);
        // The value pointer is read before the element is deleted. The element's destructor does
        // not release the value, so the dictionary's reference is given back here.
        CCObject* pObject = pElement->m_pObject;
        delete pElement;
        pObject->release();
    }
}

void CCDictionary::removeAllObjects() {
    CCDictElement* pElement = NULL;
    CCDictElement* pTmp = NULL;
    // HASH_ITER reads the successor into pTmp before the body runs, which is needed because the
    // body deletes the current element.
    HASH_ITER(hh, m_pElements, pElement, pTmp) { removeObjectForElememt(pElement); }
}

CCObject* CCDictionary::copyWithZone(CCZone* pZone) {
    CC_UNUSED_PARAM(pZone);
    CCDictionary* pNewDict = new CCDictionary();

    CCDictElement* pElement = NULL;
    // A dictionary that never had an insertion has no key kind, and its copy stays empty with the
    // kind still open.
    if (m_eDictType == kCCDictInt) {
        CCDICT_FOREACH(this, pElement) {
            CCObject* pTmpObj = pElement->getObject()->copy();
            // A value whose class cannot be copied gives null and is left out, so the copy can
            // hold fewer entries than the source: a CCString beside a CCInteger loses the
            // CCInteger.
            if (pTmpObj) {
                pNewDict->setObject(pTmpObj, pElement->getIntKey());
                // setObject has retained the copied value, so the reference from copy() is given
                // back and the new dictionary is left as its owner.
                pTmpObj->release();
            }
        }
    } else if (m_eDictType == kCCDictStr) {
        CCDICT_FOREACH(this, pElement) {
            CCObject* pTmpObj = pElement->getObject()->copy();
            if (pTmpObj) {
                pNewDict->setObject(pTmpObj, pElement->m_strKey);
                pTmpObj->release();
            }
        }
    }
    return pNewDict;
}

CCObject* CCDictionary::randomObject() {
    if (m_eDictType == kCCDictUnknown) {
        return NULL;
    }
    CCArray* pKeys = allKeys();
    // Removing the last element does not reset the key kind, so a dictionary with a known kind can
    // still be empty here.
    if (pKeys == NULL) {
        return NULL;
    }
    CCObject* key = pKeys->randomObject();
    // The unchecked casts rely on allKeys, which makes CCInteger keys for this kind and CCString
    // keys for the other.
    if (m_eDictType == kCCDictInt) {
        return objectForKey(static_cast<long>(static_cast<CCInteger*>(key)->getValue()));
    }
    return objectForKey(static_cast<CCString*>(key)->m_sString);
}

CCDictionary* CCDictionary::create() {
    CCDictionary* pRet = new CCDictionary();
    pRet->autorelease();
    return pRet;
}

CCDictionary* CCDictionary::createWithDictionary(CCDictionary* srcDict) {
    // srcDict must not be null. The copy arrives with one reference for the caller, which
    // autorelease then hands to the pool.
    CCDictionary* pNewDict = static_cast<CCDictionary*>(srcDict->copy());
    pNewDict->autorelease();
    return pNewDict;
}

CCDictionary* CCDictionary::createWithContentsOfFileThreadSafe(const char* pFileName) {
    if (pFileName == NULL) {
        // Without a file name the caller still gets a dictionary of its own, an empty one.
        return new CCDictionary();
    }
    return CCFileUtils::sharedFileUtils()->createCCDictionaryWithContentsOfFile(pFileName);
}

CCDictionary* CCDictionary::createWithContentsOfFile(const char* pFileName) {
    CCDictionary* pRet = createWithContentsOfFileThreadSafe(pFileName);
    if (pRet != NULL) {
        pRet->autorelease();
    }
    return pRet;
}

NS_CC_END
