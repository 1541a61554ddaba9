#ifndef PEL2D_CCACTIONINSTANT_H
#define PEL2D_CCACTIONINSTANT_H

// Actions that do their whole work in one step: show, hide or toggle a node, remove it from its
// parent, place a node, or call a member function. Their duration is 0; the action manager runs
// one for exactly one step, and a sequence runs it once each time its time enters the action's
// part. Starting an instant action only records the target. The flips, which need a sprite, are
// in CCActionSprite.h.

#include "CCAction.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/TypeInfo.h"

NS_CC_BEGIN

/// Member functions a call action calls: without arguments, with the running node, with the
/// node and a caller's pointer, with an object.
typedef void (CCObject::*SEL_CallFunc)();
typedef void (CCObject::*SEL_CallFuncN)(CCNode*);
typedef void (CCObject::*SEL_CallFuncND)(CCNode*, void*);
typedef void (CCObject::*SEL_CallFuncO)(CCObject*);

#define callfunc_selector(_SELECTOR) (::pel2d::SEL_CallFunc)(&_SELECTOR)
#define callfuncN_selector(_SELECTOR) (::pel2d::SEL_CallFuncN)(&_SELECTOR)
#define callfuncND_selector(_SELECTOR) (::pel2d::SEL_CallFuncND)(&_SELECTOR)
#define callfuncO_selector(_SELECTOR) (::pel2d::SEL_CallFuncO)(&_SELECTOR)

class CC_DLL CCActionInstant : public CCFiniteTimeAction {
public:
    CCActionInstant() {}
    virtual ~CCActionInstant() {}

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    /// Always true: one step is the whole action.
    virtual bool isDone(void);
    /// update(1) whatever dt is.
    virtual void step(float dt);
    /// An autoreleased copy.
    virtual CCFiniteTimeAction* reverse(void);
};

class CC_DLL CCShow : public CCActionInstant {
public:
    static CCShow* create();

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    /// A hide action.
    virtual CCFiniteTimeAction* reverse(void);
};

class CC_DLL CCHide : public CCActionInstant {
public:
    static CCHide* create();

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    /// A show action.
    virtual CCFiniteTimeAction* reverse(void);
};

class CC_DLL CCToggleVisibility : public CCActionInstant {
public:
    static CCToggleVisibility* create();

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
};

/// Removes the target from its parent, with or without cleanup.
class CC_DLL CCRemoveSelf : public CCActionInstant {
public:
    CCRemoveSelf() : m_bIsNeedCleanUp(false) {}

    static CCRemoveSelf* create(bool isNeedCleanUp = true);
    bool init(bool isNeedCleanUp);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual CCFiniteTimeAction* reverse(void);

protected:
    bool m_bIsNeedCleanUp;
};

/// Places the target at a position.
class CC_DLL CCPlace : public CCActionInstant {
public:
    static CCPlace* create(const CCPoint& pos);
    bool initWithPosition(const CCPoint& pos);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);

protected:
    CCPoint m_tPosition;
};

/// Calls a member function without arguments (and an installed script engine's handler).
/// The selector target is retained for as long as the action exists.
class CC_DLL CCCallFunc : public CCActionInstant {
public:
    CCCallFunc() : m_pSelectorTarget(NULL), m_nScriptHandler(0), m_pCallFunc(NULL) {}
    virtual ~CCCallFunc();

    static CCCallFunc* create(CCObject* pSelectorTarget, SEL_CallFunc selector);
    /// A call of a script handler (a script engine must be installed).
    static CCCallFunc* create(int nHandler);

    /// Retains the new selector target before releasing the old one.
    virtual bool initWithTarget(CCObject* pSelectorTarget);
    /// Calls the selector when there is one, then the script handler when there is one.
    virtual void execute();

    CCObject* getTargetCallback() { return m_pSelectorTarget; }
    void setTargetCallback(CCObject* pSel);
    int getScriptHandler() { return m_nScriptHandler; }

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);

protected:
    CCObject* m_pSelectorTarget;  // retained
    int m_nScriptHandler;         // 0: none
    SEL_CallFunc m_pCallFunc;     // null: none
};

/// Calls a member function with the running node.
class CC_DLL CCCallFuncN : public CCCallFunc, public TypeInfo {
public:
    CCCallFuncN() : m_pCallFuncN(NULL) {}

    static CCCallFuncN* create(CCObject* pSelectorTarget, SEL_CallFuncN selector);
    static CCCallFuncN* create(int nHandler);

    virtual uint32_t getClassTypeInfo();
    using CCCallFunc::initWithTarget;
    virtual bool initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncN selector);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void execute();

protected:
    SEL_CallFuncN m_pCallFuncN;
};

/// Calls a member function with the running node and a caller's pointer (not owned).
class CC_DLL CCCallFuncND : public CCCallFuncN {
public:
    CCCallFuncND() : m_pCallFuncND(NULL), m_pData(NULL) {}

    static CCCallFuncND* create(CCObject* pSelectorTarget, SEL_CallFuncND selector, void* d);

    using CCCallFuncN::initWithTarget;
    virtual bool initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncND selector, void* d);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void execute();

protected:
    SEL_CallFuncND m_pCallFuncND;
    void* m_pData;
};

/// Calls a member function with an object, retained for as long as the action exists.
class CC_DLL CCCallFuncO : public CCCallFunc, public TypeInfo {
public:
    CCCallFuncO() : m_pCallFuncO(NULL), m_pObject(NULL) {}
    virtual ~CCCallFuncO();

    static CCCallFuncO* create(CCObject* pSelectorTarget, SEL_CallFuncO selector, CCObject* pObject);

    virtual uint32_t getClassTypeInfo();
    using CCCallFunc::initWithTarget;
    virtual bool initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncO selector, CCObject* pObject);

    CCObject* getObject() { return m_pObject; }
    void setObject(CCObject* pObj);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void execute();

protected:
    SEL_CallFuncO m_pCallFuncO;
    CCObject* m_pObject;  // retained
};

NS_CC_END

#endif  // PEL2D_CCACTIONINSTANT_H
