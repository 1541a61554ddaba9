// The instant actions: show, hide, toggle, remove, place and the call actions.
#include "CCActionInstant.h"

#include <mutex>
#include <typeinfo>

#include "CCActionFactory.h"
#include "base_nodes/CCNode.h"
#include "script_support/CCScriptSupport.h"

// These actions do their whole work in one step: step() calls update(1) whatever the elapsed time,
// and isDone() is true from the beginning. The node actions change m_pTarget in update(), so they
// have to be started on a node first. The call actions send update() on to a virtual execute(),
// which calls a selector on a second, retained object and, for some classes, a script handler.
// Copies are built in layers: a subclass provides the object, the base classes fill in their part,
// and the subclass then adds its own fields.
NS_CC_BEGIN

namespace {

// Calls the selector on the target. A function of its own, on plain arguments: GCC 12's
// undefined-behaviour instrumentation of a member-pointer call on a member of `this` reads a
// register it never set.
template <typename Selector, typename... Args>
void callOn(CCObject* target, Selector selector, Args... args) {
    (target->*selector)(args...);
}

// Asked for at each use and not kept, so a change of engine is noticed; the callers test the
// result for null.
CCScriptEngineProtocol* scriptEngine() { return CCScriptEngineManager::sharedManager()->getScriptEngine(); }

}  // namespace

// CCActionInstant -------------------------------------------------------------------------------

CCObject* CCActionInstant::copyWithZone(CCZone* pZone) {
    // The scope has to come before the base copy, which fills the object the scope provides. When
    // a subclass is being copied, that is the subclass's object, and no plain CCActionInstant is
    // made.
    CCCopyScope<CCActionInstant> scope(pZone);
    CCFiniteTimeAction::copyWithZone(pZone);
    return scope.copy;
}

// True even before the first step, so it does not tell whether the action has run.
bool CCActionInstant::isDone() { return true; }

// A dt of 0 is enough to run the action. A second step would run it again, which for
// CCToggleVisibility flips the node back.
void CCActionInstant::step(float dt) {
    CC_UNUSED_PARAM(dt);
    update(1);
}

void CCActionInstant::update(float time) { CC_UNUSED_PARAM(time); }

// The default reverse is an equal action that does the same thing again; a class with a real
// opposite overrides this, as CCShow and CCHide do. The autorelease balances the reference from
// copy().
CCFiniteTimeAction* CCActionInstant::reverse() { return static_cast<CCFiniteTimeAction*>(copy()->autorelease()); }

// CCShow, CCHide, CCToggleVisibility ------------------------------------------------------------

CCShow* CCShow::create() {
    CCShow* pRet = new CCShow();
    pRet->autorelease();
    return pRet;
}

void CCShow::update(float time) {
    CC_UNUSED_PARAM(time);
    m_pTarget->setVisible(true);
}

// The earlier state is not remembered: the reverse hides the node even if it was already visible
// before the show.
CCFiniteTimeAction* CCShow::reverse() { return CCHide::create(); }

CCObject* CCShow::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCShow> scope(pZone);
    CCActionInstant::copyWithZone(pZone);
    return scope.copy;
}

CCHide* CCHide::create() {
    CCHide* pRet = new CCHide();
    pRet->autorelease();
    return pRet;
}

void CCHide::update(float time) {
    CC_UNUSED_PARAM(time);
    m_pTarget->setVisible(false);
}

CCFiniteTimeAction* CCHide::reverse() { return CCShow::create(); }

CCObject* CCHide::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCHide> scope(pZone);
    CCActionInstant::copyWithZone(pZone);
    return scope.copy;
}

CCToggleVisibility* CCToggleVisibility::create() {
    CCToggleVisibility* pRet = new CCToggleVisibility();
    pRet->autorelease();
    return pRet;
}

void CCToggleVisibility::update(float time) {
    CC_UNUSED_PARAM(time);
    // The state is read when the action runs, not when it is created. Flipping is its own
    // opposite, so a second run restores the first state.
    m_pTarget->setVisible(!m_pTarget->isVisible());
}

CCObject* CCToggleVisibility::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCToggleVisibility> scope(pZone);
    CCActionInstant::copyWithZone(pZone);
    return scope.copy;
}

// CCRemoveSelf ----------------------------------------------------------------------------------

CCRemoveSelf* CCRemoveSelf::create(bool isNeedCleanUp) {
    return action_factory::createIf<CCRemoveSelf>([=](CCRemoveSelf* p) { return p->init(isNeedCleanUp); });
}

bool CCRemoveSelf::init(bool isNeedCleanUp) {
    m_bIsNeedCleanUp = isNeedCleanUp;
    return true;
}

void CCRemoveSelf::update(float time) {
    CC_UNUSED_PARAM(time);
    // Nothing may follow this call: removal with cleanup also stops the node's actions, this one
    // among them, and can drop the last reference to the node.
    m_pTarget->removeFromParentAndCleanup(m_bIsNeedCleanUp);
}

// The reverse removes the node as well, with the same flag; it does not put it back.
CCFiniteTimeAction* CCRemoveSelf::reverse() { return CCRemoveSelf::create(m_bIsNeedCleanUp); }

CCObject* CCRemoveSelf::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCRemoveSelf> scope(pZone);
    CCActionInstant::copyWithZone(pZone);
    scope.copy->init(m_bIsNeedCleanUp);
    return scope.copy;
}

// CCPlace ---------------------------------------------------------------------------------------

CCPlace* CCPlace::create(const CCPoint& pos) {
    return action_factory::createIf<CCPlace>([&](CCPlace* p) { return p->initWithPosition(pos); });
}

bool CCPlace::initWithPosition(const CCPoint& pos) {
    // The point is copied, so the caller's own may change or go away before the action runs.
    m_tPosition = pos;
    return true;
}

CCObject* CCPlace::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCPlace> scope(pZone);
    CCActionInstant::copyWithZone(pZone);
    scope.copy->initWithPosition(m_tPosition);
    return scope.copy;
}

void CCPlace::update(float time) {
    CC_UNUSED_PARAM(time);
    m_pTarget->setPosition(m_tPosition);
}

// CCCallFunc ------------------------------------------------------------------------------------

CCCallFunc* CCCallFunc::create(CCObject* pSelectorTarget, SEL_CallFunc selector) {
    return action_factory::createIf<CCCallFunc>([&](CCCallFunc* p) {
        if (!p->initWithTarget(pSelectorTarget)) {
            return false;
        }
        // initWithTarget() handles only the callback object, so the selector is stored separately,
        // as in copyWithZone().
        p->m_pCallFunc = selector;
        return true;
    });
}

// The action takes the handler over and removes it from the engine when it is destroyed. 0 means
// no handler.
CCCallFunc* CCCallFunc::create(int nHandler) {
    CCCallFunc* pRet = new CCCallFunc();
    pRet->m_nScriptHandler = nHandler;
    pRet->autorelease();
    return pRet;
}

// The callback object is retained, so it lives at least as long as the action; if it also retains
// the action, the two keep each other alive until one lets go. Null is accepted and lets go of the
// object held before.
bool CCCallFunc::initWithTarget(CCObject* pSelectorTarget) {
    action_factory::assignRetained(m_pSelectorTarget, pSelectorTarget);
    return true;
}

// Only the object changes and the selector stays, so the new object has to be of a class that
// selector fits.
void CCCallFunc::setTargetCallback(CCObject* pSel) {
    if (pSel != m_pSelectorTarget) {
        initWithTarget(pSel);
    }
}

CCCallFunc::~CCCallFunc(void) {
    // Copies do not receive the handler, so destroying a copy does not remove the one the original
    // still uses.
    if (m_nScriptHandler != 0) {
        CCScriptEngineProtocol* engine = scriptEngine();
        if (engine != NULL) {
            engine->removeScriptHandler(m_nScriptHandler);
        }
    }
    CC_SAFE_RELEASE(m_pSelectorTarget);
}

// The callback object is shared with the copy and retained by both, not copied itself.
CCObject* CCCallFunc::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCCallFunc> scope(pZone);
    CCActionInstant::copyWithZone(pZone);
    // the script handler stays with the original
    scope.copy->initWithTarget(m_pSelectorTarget);
    scope.copy->m_pCallFunc = m_pCallFunc;
    return scope.copy;
}

void CCCallFunc::update(float time) {
    CC_UNUSED_PARAM(time);
    // Subclasses replace execute() and leave update() alone, which lets them call a selector with
    // other arguments.
    this->execute();
}

// The selector and the script handler are tested separately; if both are set, the selector runs
// first.
void CCCallFunc::execute() {
    if (m_pCallFunc != NULL) {
        callOn(m_pSelectorTarget, m_pCallFunc);
    }
    if (m_nScriptHandler != 0) {
        CCScriptEngineProtocol* engine = scriptEngine();
        if (engine != NULL) {
            engine->executeCallFuncActionEvent(this);
        }
    }
}

// CCCallFuncN -----------------------------------------------------------------------------------

namespace {

// The class id the call actions report: the type-name hash of CCCallFunc itself.
uint32_t callFuncClassTypeInfo() {
    static uint32_t id = 0;
    static std::once_flag once;
    // call_once lets several threads ask for the id first at the same time: one computes the hash,
    // and the others wait until it is stored.
    std::call_once(once, [] { id = getHashCodeByString(typeid(CCCallFunc).name()); });
    return id;
}

}  // namespace

// CCCallFuncO answers with this same id, so the id cannot tell these classes apart.
uint32_t CCCallFuncN::getClassTypeInfo() { return callFuncClassTypeInfo(); }

CCCallFuncN* CCCallFuncN::create(CCObject* pSelectorTarget, SEL_CallFuncN selector) {
    return action_factory::createIf<CCCallFuncN>(
        [&](CCCallFuncN* p) { return p->initWithTarget(pSelectorTarget, selector); });
}

CCCallFuncN* CCCallFuncN::create(int nHandler) {
    CCCallFuncN* pRet = new CCCallFuncN();
    pRet->m_nScriptHandler = nHandler;
    pRet->autorelease();
    return pRet;
}

bool CCCallFuncN::initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncN selector) {
    // The call is qualified because this overload hides the one-argument version of the base.
    if (!CCCallFunc::initWithTarget(pSelectorTarget)) {
        return false;
    }
    m_pCallFuncN = selector;
    return true;
}

CCObject* CCCallFuncN::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCCallFuncN> scope(pZone);
    CCCallFunc::copyWithZone(pZone);
    // The base copy has already set the callback object; setting it again does no harm, because
    // the new reference is taken before the old one is released.
    scope.copy->initWithTarget(m_pSelectorTarget, m_pCallFuncN);
    return scope.copy;
}

// The argument is the node the action runs on, not the callback object. CCCallFunc::execute() is
// not called, so the base's own selector field plays no part here.
void CCCallFuncN::execute() {
    if (m_pCallFuncN != NULL) {
        callOn(m_pSelectorTarget, m_pCallFuncN, m_pTarget);
    }
    if (m_nScriptHandler != 0) {
        CCScriptEngineProtocol* engine = scriptEngine();
        if (engine != NULL) {
            engine->executeCallFuncActionEvent(this, m_pTarget);
        }
    }
}

// CCCallFuncND ----------------------------------------------------------------------------------

CCCallFuncND* CCCallFuncND::create(CCObject* pSelectorTarget, SEL_CallFuncND selector, void* d) {
    return action_factory::createIf<CCCallFuncND>(
        [&](CCCallFuncND* p) { return p->initWithTarget(pSelectorTarget, selector, d); });
}

bool CCCallFuncND::initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncND selector, void* d) {
    if (!CCCallFunc::initWithTarget(pSelectorTarget)) {
        return false;
    }
    // The pointer is kept as it is, neither owned nor freed here, so the data has to outlive the
    // action.
    m_pData = d;
    m_pCallFuncND = selector;
    return true;
}

CCObject* CCCallFuncND::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCCallFuncND> scope(pZone);
    CCCallFunc::copyWithZone(pZone);
    // The copy gets the same data pointer, so the data has to outlive the copies too.
    scope.copy->initWithTarget(m_pSelectorTarget, m_pCallFuncND, m_pData);
    return scope.copy;
}

// The selector receives the running node first and the caller's data second.
void CCCallFuncND::execute() {
    if (m_pCallFuncND != NULL) {
        callOn(m_pSelectorTarget, m_pCallFuncND, m_pTarget, m_pData);
    }
}

// CCCallFuncO -----------------------------------------------------------------------------------

CCCallFuncO::~CCCallFuncO() { CC_SAFE_RELEASE(m_pObject); }

uint32_t CCCallFuncO::getClassTypeInfo() { return callFuncClassTypeInfo(); }

// execute() reads the object when it runs, so one set between two runs is used by the next. Null
// clears the field.
void CCCallFuncO::setObject(CCObject* pObj) { action_factory::assignRetained(m_pObject, pObj); }

CCCallFuncO* CCCallFuncO::create(CCObject* pSelectorTarget, SEL_CallFuncO selector, CCObject* pObject) {
    return action_factory::createIf<CCCallFuncO>(
        [&](CCCallFuncO* p) { return p->initWithTarget(pSelectorTarget, selector, pObject); });
}

bool CCCallFuncO::initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncO selector, CCObject* pObject) {
    if (!CCCallFunc::initWithTarget(pSelectorTarget)) {
        return false;
    }
    // retained before the old object is let go, so giving the held object again is safe
    setObject(pObject);
    m_pCallFuncO = selector;
    return true;
}

CCObject* CCCallFuncO::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCCallFuncO> scope(pZone);
    CCCallFunc::copyWithZone(pZone);
    // The copy retains the same argument object; the object itself is not copied.
    scope.copy->initWithTarget(m_pSelectorTarget, m_pCallFuncO, m_pObject);
    return scope.copy;
}

// The selector receives the stored object in place of the running node; if none is stored, it
// receives null.
void CCCallFuncO::execute() {
    if (m_pCallFuncO != NULL) {
        callOn(m_pSelectorTarget, m_pCallFuncO, m_pObject);
    }
}

NS_CC_END
