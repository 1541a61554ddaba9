#ifndef PEL2D_CCWEAKREFERENCE_H
#define PEL2D_CCWEAKREFERENCE_H

// Zeroing weak references. A class that derives from CCWeakReferenceable (every CCObject does,
// and so do the extension library's delegate interfaces) can be pointed at by CCWeakPtr, which
// reads null from the moment the object's destruction reaches that base. Controls keep their
// targets, delegates and data sources this way: they never own them and never call one that is
// gone. Main thread only, like the rest of the engine.

#include "CCPlatformMacros.h"

NS_CC_BEGIN

/// Shared by an object and the weak pointers to it; outlives the object while pointers remain.
class CC_DLL CCWeakReferenceBlock {
public:
    bool isAlive() const { return m_bAlive; }

private:
    CCWeakReferenceBlock() : m_uCount(1), m_bAlive(true) {}
    CCWeakReferenceBlock(const CCWeakReferenceBlock&) = delete;
    CCWeakReferenceBlock& operator=(const CCWeakReferenceBlock&) = delete;

    void retain() { ++m_uCount; }
    void release() {
        if (--m_uCount == 0) {
            delete this;
        }
    }

    unsigned int m_uCount;  // one for the living object, one per weak pointer
    bool m_bAlive;

    friend class CCWeakReferenceable;
    template <class T>
    friend class CCWeakPtr;
};

/// Base of everything a CCWeakPtr can point at. Costs one pointer; the shared block is made
/// only when the first weak pointer is taken.
class CC_DLL CCWeakReferenceable {
public:
    CCWeakReferenceable() : m_pWeakBlock(nullptr) {}
    // A copy is a new object: no weak pointer follows it.
    CCWeakReferenceable(const CCWeakReferenceable&) : m_pWeakBlock(nullptr) {}
    CCWeakReferenceable& operator=(const CCWeakReferenceable&) { return *this; }

    /// The block that says whether this object is alive; made on the first call.
    CCWeakReferenceBlock* weakReferenceBlock() const;

protected:
    ~CCWeakReferenceable();
    /// From now on weak pointers to this object read null (an object about to be deleted calls
    /// it first, so that nothing reaches it through one while its destructors run).
    void invalidateWeakReferences() {
        if (m_pWeakBlock != nullptr) {
            m_pWeakBlock->m_bAlive = false;
        }
    }

private:
    mutable CCWeakReferenceBlock* m_pWeakBlock;
};

/// A pointer that does not keep its object alive and reads null once the object is destroyed.
template <class T>
class CCWeakPtr {
public:
    CCWeakPtr() : m_pObject(nullptr), m_pBlock(nullptr) {}
    CCWeakPtr(T* object) : m_pObject(nullptr), m_pBlock(nullptr) { reset(object); }  // NOLINT: implicit by design
    CCWeakPtr(const CCWeakPtr& other) : m_pObject(nullptr), m_pBlock(nullptr) { *this = other; }
    ~CCWeakPtr() { reset(nullptr); }

    CCWeakPtr& operator=(const CCWeakPtr& other) {
        if (this != &other) {
            if (other.m_pBlock != nullptr) {
                other.m_pBlock->retain();
            }
            drop();
            m_pObject = other.m_pObject;
            m_pBlock = other.m_pBlock;
        }
        return *this;
    }
    CCWeakPtr& operator=(T* object) {
        reset(object);
        return *this;
    }

    void reset(T* object) { reset(object, object); }

    /// Points at object, whose life is that of `lifetime` (the whole object an interface pointer
    /// belongs to, for example).
    void reset(T* object, const CCWeakReferenceable* lifetime) {
        CCWeakReferenceBlock* block = nullptr;
        if (object != nullptr && lifetime != nullptr) {
            block = lifetime->weakReferenceBlock();
            block->retain();
        }
        drop();
        m_pObject = block != nullptr ? object : nullptr;
        m_pBlock = block;
    }

    /// The object, or null when none was set or it has been destroyed since.
    T* get() const { return m_pBlock != nullptr && m_pBlock->isAlive() ? m_pObject : nullptr; }
    /// The address last set, alive or not (for comparing only, never for calling).
    const void* address() const { return m_pObject; }
    /// An object was set and has been destroyed since.
    bool expired() const { return m_pBlock != nullptr && !m_pBlock->isAlive(); }

    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    void drop() {
        if (m_pBlock != nullptr) {
            m_pBlock->release();
        }
        m_pObject = nullptr;
        m_pBlock = nullptr;
    }

    T* m_pObject;
    CCWeakReferenceBlock* m_pBlock;
};

NS_CC_END

#endif  // PEL2D_CCWEAKREFERENCE_H
