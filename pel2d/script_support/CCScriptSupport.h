#ifndef PEL2D_CCSCRIPTSUPPORT_H
#define PEL2D_CCSCRIPTSUPPORT_H

#include "cocoa/CCObject.h"

// Hooks for an embedded script engine. No engine is installed in Pelorin, so every hook
// finds none and does nothing; the call sites test for one all the same.

NS_CC_BEGIN

class CCTimer;
class CCLayer;
class CCNode;
class CCTouch;
class CCSet;
class CCArray;
class CCAcceleration;
class CCCallFunc;
class CCNotificationCenter;

enum ccScriptType { kScriptTypeNone = 0, kScriptTypeLua, kScriptTypeJavascript };

/// A script callback registered with the engine: its handler id and a process-wide
/// entry id (the first entry made gets 1).
class CC_DLL CCScriptHandlerEntry : public CCObject {
public:
    static CCScriptHandlerEntry* create(int nHandler);
    ~CCScriptHandlerEntry();

    int getHandler() const { return m_nHandler; }
    int getEntryId() const { return m_nEntryId; }

protected:
    explicit CCScriptHandlerEntry(int nHandler);

    int m_nHandler;
    int m_nEntryId;
};

/// A script callback fired by the scheduler through its own timer.
class CC_DLL CCSchedulerScriptHandlerEntry : public CCScriptHandlerEntry {
public:
    static CCSchedulerScriptHandlerEntry* create(int nHandler, float fInterval, bool bPaused);
    ~CCSchedulerScriptHandlerEntry();

    CCTimer* getTimer() { return m_pTimer; }
    bool isPaused() const { return m_bPaused; }
    void markedForDeletion() { m_bMarkedForDeletion = true; }
    bool isMarkedForDeletion() const { return m_bMarkedForDeletion; }

private:
    explicit CCSchedulerScriptHandlerEntry(int nHandler);
    bool init(float fInterval, bool bPaused);

    CCTimer* m_pTimer;
    bool m_bPaused;
    bool m_bMarkedForDeletion;
};

/// A script touch callback of a layer.
class CC_DLL CCTouchScriptHandlerEntry : public CCScriptHandlerEntry {
public:
    static CCTouchScriptHandlerEntry* create(int nHandler, bool bIsMultiTouches, int nPriority, bool bSwallowsTouches);
    ~CCTouchScriptHandlerEntry();

    bool isMultiTouches() const { return m_bIsMultiTouches; }
    int getPriority() const { return m_nPriority; }
    bool getSwallowsTouches() const { return m_bSwallowsTouches; }

private:
    explicit CCTouchScriptHandlerEntry(int nHandler);
    bool init(bool bIsMultiTouches, int nPriority, bool bSwallowsTouches);

    bool m_bIsMultiTouches;
    int m_nPriority;
    bool m_bSwallowsTouches;
};

/// The interface of a script engine. Event codes: node events 0 enter, 1 exit, 2 enter
/// transition finished, 3 exit transition started, 4 cleanup; touch phases 0 began,
/// 1 moved, 2 ended, 3 cancelled; keypad events 1 back, 2 menu.
class CC_DLL CCScriptEngineProtocol {
public:
    virtual ~CCScriptEngineProtocol() {}

    virtual ccScriptType getScriptType() { return kScriptTypeNone; }
    /// A CCObject is going away: drop its script counterpart.
    virtual void removeScriptObjectByCCObject(CCObject* pObj) = 0;
    virtual void removeScriptHandler(int nHandler) { CC_UNUSED_PARAM(nHandler); }

    virtual int executeString(const char* codes) = 0;
    virtual int executeScriptFile(const char* filename) = 0;
    virtual int executeGlobalFunction(const char* functionName) = 0;
    virtual int executeNodeEvent(CCNode* pNode, int nAction) = 0;
    virtual int executeMenuItemEvent(CCObject* pMenuItem) = 0;
    virtual int executeNotificationEvent(CCNotificationCenter* pNotificationCenter, const char* pszName) = 0;
    virtual int executeCallFuncActionEvent(CCCallFunc* pAction, CCObject* pTarget = NULL) = 0;
    virtual int executeSchedule(int nHandler, float dt, CCNode* pNode = NULL) = 0;
    virtual int executeLayerTouchesEvent(CCLayer* pLayer, int eventType, CCSet* pTouches) = 0;
    virtual int executeLayerTouchEvent(CCLayer* pLayer, int eventType, CCTouch* pTouch) = 0;
    virtual int executeLayerKeypadEvent(CCLayer* pLayer, int eventType) = 0;
    virtual int executeAccelerometerEvent(CCLayer* pLayer, CCAcceleration* pAccelerationValue) = 0;
    virtual int executeEvent(int nHandler, const char* pEventName, CCObject* pEventSource = NULL,
                             const char* pEventSourceClassName = NULL) = 0;
    virtual int executeEventWithArgs(int nHandler, CCArray* pArgs) = 0;

    /// Reports a failed assertion; the answer is not used by the engine.
    virtual bool handleAssert(bool cond, const char* msg) = 0;
};

/// Holds the one optional script engine (owned: replacing or removing it deletes it).
class CC_DLL CCScriptEngineManager {
public:
    ~CCScriptEngineManager();

    CCScriptEngineProtocol* getScriptEngine() { return m_pScriptEngine; }
    void setScriptEngine(CCScriptEngineProtocol* pScriptEngine);
    void removeScriptEngine();

    static CCScriptEngineManager* sharedManager();
    static void purgeSharedManager();

private:
    CCScriptEngineManager() : m_pScriptEngine(NULL) {}

    CCScriptEngineProtocol* m_pScriptEngine;
};

NS_CC_END

#endif  // PEL2D_CCSCRIPTSUPPORT_H
