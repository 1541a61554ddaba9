/*
 * Keeps a sorted set of object pointers and holds one reference on each member for as long as it
 * stays in the set. Adding and removing look at what the container reports, so counts move only
 * when membership really changes. The destructor empties the set first, while the container still
 * exists, then deletes it.
 */
#include "CCSet.h"

NS_CC_BEGIN

CCSet::CCSet() { m_pSet = new std::set<CCObject*>; }

CCSet::CCSet(const CCSet& rSetObject) : CCObject() {
    m_pSet = new std::set<CCObject*>(*rSetObject.m_pSet);
    for (CCSetIterator iter = m_pSet->begin(); iter != m_pSet->end(); ++iter) {
        if (!(*iter)) {
            break;
        }
        (*iter)->retain();
    }
}

CCSet::~CCSet() {
    removeAllObjects();
    CC_SAFE_DELETE(m_pSet);
}

CCSet* CCSet::create() {
    CCSet* pRet = new CCSet();
    // The caller gets no reference of its own here, unlike copy(), whose result it must release.
    pRet->autorelease();
    return pRet;
}

CCSet* CCSet::copy() { return new CCSet(*this); }

CCSet* CCSet::mutableCopy() { return copy(); }

int CCSet::count() { return static_cast<int>(m_pSet->size()); }

void CCSet::addObject(CCObject* pObject) {
    // Adding the same object twice retains it once, which matches the single release on removal.
    if (m_pSet->insert(pObject).second) {
        pObject->retain();
    }
}

void CCSet::removeObject(CCObject* pObject) {
    if (m_pSet->erase(pObject) > 0) {
        pObject->release();
    }
}

void CCSet::removeAllObjects() {
    // Empty the set before releasing, so that a destructor run by a release sees a
    // consistent set.
    std::set<CCObject*> members;
    members.swap(*m_pSet);
    for (CCSetIterator it = members.begin(); it != members.end(); ++it) {
        if (*it) {
            (*it)->release();
        }
    }
}

bool CCSet::containsObject(CCObject* pObject) { return m_pSet->find(pObject) != m_pSet->end(); }

CCSetIterator CCSet::begin() { return m_pSet->begin(); }

CCSetIterator CCSet::end() { return m_pSet->end(); }

CCObject* CCSet::anyObject() {
    if (!m_pSet || m_pSet->empty()) {
        return NULL;
    }
    return *m_pSet->begin();
}

NS_CC_END
