// The living side of zeroing weak references: the block is made on demand and marked dead when
// the object goes.
#include "CCWeakReference.h"

NS_CC_BEGIN

CCWeakReferenceBlock* CCWeakReferenceable::weakReferenceBlock() const {
    if (m_pWeakBlock == nullptr) {
        m_pWeakBlock = new CCWeakReferenceBlock();
    }
    return m_pWeakBlock;
}

CCWeakReferenceable::~CCWeakReferenceable() {
    if (m_pWeakBlock != nullptr) {
        m_pWeakBlock->m_bAlive = false;
        m_pWeakBlock->release();
        m_pWeakBlock = nullptr;
    }
}

NS_CC_END
