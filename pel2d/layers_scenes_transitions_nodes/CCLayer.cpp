// The input layer and the RGBA layer.
#include "CCLayer.h"

#include "CCDirector.h"
#include "base_nodes/CCColorCascade.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "platform/CCAccelerometer.h"
#include "script_support/CCScriptSupport.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

// Connects a node to touch, accelerometer and keypad input, and adds a variant with cascading
// colour and opacity. For each input the layer keeps an enabled flag: a setter changes the flag
// and, only while the layer runs, the registration too, while onEnter registers what the flags ask
// for and onExit takes it back. Events that arrive are handed to the script engine if the layer is
// scripted. The RGBA layer keeps its own values apart from the displayed ones, which are worked
// out from the parent's and passed on to the children when cascading is on.
NS_CC_BEGIN

namespace {

// Null when no script engine is set, so callers test the result before using it.
CCScriptEngineProtocol* scriptEngine() { return CCScriptEngineManager::sharedManager()->getScriptEngine(); }

}  // namespace

CCLayer::CCLayer()
    : m_bTouchEnabled(false),
      m_bAccelerometerEnabled(false),
      m_bKeypadEnabled(false),
      m_pScriptTouchHandlerEntry(NULL),
      m_pScriptKeypadHandlerEntry(NULL),
      m_pScriptAccelerateHandlerEntry(NULL),
      m_nTouchPriority(0),
      m_eTouchMode(kCCTouchesAllAtOnce) {
    // The layer is placed by its lower left corner although its anchor is the centre, so scaling
    // and rotation still turn about the middle.
    m_bIgnoreAnchorPointForPosition = true;
    setAnchorPoint(ccp(0.5f, 0.5f));
}

// Drops the references that the register methods took on the handler entries.
CCLayer::~CCLayer() {
    unregisterScriptTouchHandler();
    unregisterScriptKeypadHandler();
    unregisterScriptAccelerateHandler();
}

// The layer takes the size of the window at this moment; without a director there is no size to
// take and initialisation fails.
bool CCLayer::init() {
    CCDirector* pDirector = CCDirector::sharedDirector();
    if (pDirector == NULL) {
        return false;
    }
    setContentSize(pDirector->getWinSize());
    m_bTouchEnabled = false;
    m_bAccelerometerEnabled = false;
    return true;
}

CCLayer* CCLayer::create() {
    CCLayer* pRet = new CCLayer();
    if (pRet->init()) {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

// touches -------------------------------------------------------------------------------------

void CCLayer::registerWithTouchDispatcher() {
    CCTouchDispatcher* pDispatcher = CCDirector::sharedDirector()->getTouchDispatcher();

    // A script handler entry takes precedence: its own multi-touch, priority and swallow settings
    // are used, and the layer's touch mode and priority are not looked at.
    if (m_pScriptTouchHandlerEntry != NULL) {
        if (m_pScriptTouchHandlerEntry->isMultiTouches()) {
            pDispatcher->addStandardDelegate(this, 0);
        } else {
            pDispatcher->addTargetedDelegate(this, m_pScriptTouchHandlerEntry->getPriority(),
                                             m_pScriptTouchHandlerEntry->getSwallowsTouches());
        }
        return;
    }

    // All-at-once delivery is registered at priority 0, so m_nTouchPriority matters only in the
    // other mode. There the last argument makes the layer swallow a touch it claims, which keeps
    // that touch from delegates later in the order.
    if (m_eTouchMode == kCCTouchesAllAtOnce) {
        pDispatcher->addStandardDelegate(this, 0);
    } else {
        pDispatcher->addTargetedDelegate(this, m_nTouchPriority, true);
    }
}

// Replaces an earlier entry but does not contact the dispatcher. The entry's settings are read in
// registerWithTouchDispatcher, so on a layer already registered they take effect at its next
// registration.
void CCLayer::registerScriptTouchHandler(int nHandler, bool bIsMultiTouches, int nPriority, bool bSwallowsTouches) {
    unregisterScriptTouchHandler();
    m_pScriptTouchHandlerEntry =
        CCTouchScriptHandlerEntry::create(nHandler, bIsMultiTouches, nPriority, bSwallowsTouches);
    // Keeps the entry alive for the layer; unregisterScriptTouchHandler gives this reference back.
    m_pScriptTouchHandlerEntry->retain();
}

void CCLayer::unregisterScriptTouchHandler(void) { CC_SAFE_RELEASE_NULL(m_pScriptTouchHandlerEntry); }

// Without an engine the result is 0, which ccTouchBegan reads as a touch not claimed.
int CCLayer::excuteScriptTouchHandler(int nEventType, CCTouch* pTouch) {
    return scriptEngine() != NULL ? scriptEngine()->executeLayerTouchEvent(this, nEventType, pTouch) : 0;
}

int CCLayer::excuteScriptTouchHandler(int nEventType, CCSet* pTouches) {
    return scriptEngine() != NULL ? scriptEngine()->executeLayerTouchesEvent(this, nEventType, pTouches) : 0;
}

bool CCLayer::isTouchEnabled() { return m_bTouchEnabled; }

// On a layer that is not running only the flag changes, and onEnter registers later. The early
// return keeps a repeated call from registering the layer twice.
void CCLayer::setTouchEnabled(bool enabled) {
    if (m_bTouchEnabled == enabled) {
        return;
    }
    m_bTouchEnabled = enabled;
    if (m_bRunning) {
        if (enabled) {
            registerWithTouchDispatcher();
        } else {
            CCDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
        }
    }
}

// The dispatcher learns the mode only at registration, so an enabled layer is switched off and on
// again to be registered under the new one. If the layer is not running, this merely flips the
// flag twice.
void CCLayer::setTouchMode(ccTouchesMode mode) {
    if (m_eTouchMode != mode) {
        m_eTouchMode = mode;
        if (m_bTouchEnabled) {
            setTouchEnabled(false);
            setTouchEnabled(true);
        }
    }
}

// Registers again for the same reason as setTouchMode. The number is used only for one-by-one
// touches without a script handler entry, but a change still causes a new registration in the
// other cases.
void CCLayer::setTouchPriority(int priority) {
    if (m_nTouchPriority != priority) {
        m_nTouchPriority = priority;
        if (m_bTouchEnabled) {
            setTouchEnabled(false);
            setTouchEnabled(true);
        }
    }
}

int CCLayer::getTouchPriority() { return m_nTouchPriority; }

int CCLayer::getTouchMode() { return m_eTouchMode; }

// The result tells the dispatcher whether the layer claims the touch. A scripted layer claims it
// when the script returns non-zero; an unscripted one claims every touch, so a subclass in
// one-by-one mode must override this to let touches through to delegates behind it.
bool CCLayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    CC_UNUSED_PARAM(pEvent);
    if (m_eScriptType != kScriptTypeNone) {
        return excuteScriptTouchHandler(CCTOUCHBEGAN, pTouch) != 0;
    }
    return true;
}

// Moved, ended and cancelled touches need no answer, so the script's result is dropped.
void CCLayer::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {
    CC_UNUSED_PARAM(pEvent);
    if (m_eScriptType != kScriptTypeNone) {
        excuteScriptTouchHandler(CCTOUCHMOVED, pTouch);
    }
}

void CCLayer::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {
    CC_UNUSED_PARAM(pEvent);
    if (m_eScriptType != kScriptTypeNone) {
        excuteScriptTouchHandler(CCTOUCHENDED, pTouch);
    }
}

void CCLayer::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) {
    CC_UNUSED_PARAM(pEvent);
    if (m_eScriptType != kScriptTypeNone) {
        excuteScriptTouchHandler(CCTOUCHCANCELLED, pTouch);
    }
}

// All-at-once touches arrive as a set and are not claimed, so unlike ccTouchBegan nothing is
// returned.
void CCLayer::ccTouchesBegan(CCSet* pTouches, CCEvent* pEvent) {
    CC_UNUSED_PARAM(pEvent);
    if (m_eScriptType != kScriptTypeNone) {
        excuteScriptTouchHandler(CCTOUCHBEGAN, pTouches);
    }
}

void CCLayer::ccTouchesMoved(CCSet* pTouches, CCEvent* pEvent) {
    CC_UNUSED_PARAM(pEvent);
    if (m_eScriptType != kScriptTypeNone) {
        excuteScriptTouchHandler(CCTOUCHMOVED, pTouches);
    }
}

void CCLayer::ccTouchesEnded(CCSet* pTouches, CCEvent* pEvent) {
    CC_UNUSED_PARAM(pEvent);
    if (m_eScriptType != kScriptTypeNone) {
        excuteScriptTouchHandler(CCTOUCHENDED, pTouches);
    }
}

void CCLayer::ccTouchesCancelled(CCSet* pTouches, CCEvent* pEvent) {
    CC_UNUSED_PARAM(pEvent);
    if (m_eScriptType != kScriptTypeNone) {
        excuteScriptTouchHandler(CCTOUCHCANCELLED, pTouches);
    }
}

// accelerometer and keypad --------------------------------------------------------------------

bool CCLayer::isAccelerometerEnabled() { return m_bAccelerometerEnabled; }

void CCLayer::setAccelerometerEnabled(bool enabled) {
    if (enabled == m_bAccelerometerEnabled) {
        return;
    }
    m_bAccelerometerEnabled = enabled;
    if (m_bRunning) {
        CCAccelerometer* accelerometer = CCDirector::sharedDirector()->getAccelerometer();
        // The director may have no accelerometer to offer; the flag is kept all the same.
        if (accelerometer != NULL) {
            accelerometer->setDelegate(enabled ? this : NULL);
        }
    }
}

// The interval is not stored: a call made while the layer is disabled or not running is lost, so
// set it after the layer has entered.
void CCLayer::setAccelerometerInterval(double interval) {
    if (m_bAccelerometerEnabled && m_bRunning) {
        CCAccelerometer* accelerometer = CCDirector::sharedDirector()->getAccelerometer();
        if (accelerometer != NULL) {
            accelerometer->setAccelerometerInterval(static_cast<float>(interval));
        }
    }
}

void CCLayer::didAccelerate(CCAcceleration* pAccelerationValue) {
    if (m_eScriptType != kScriptTypeNone && scriptEngine() != NULL) {
        scriptEngine()->executeAccelerometerEvent(this, pAccelerationValue);
    }
}

// Replaces an earlier entry and holds a reference on the new one until it is unregistered.
void CCLayer::registerScriptAccelerateHandler(int nHandler) {
    unregisterScriptAccelerateHandler();
    m_pScriptAccelerateHandlerEntry = CCScriptHandlerEntry::create(nHandler);
    m_pScriptAccelerateHandlerEntry->retain();
}

void CCLayer::unregisterScriptAccelerateHandler(void) { CC_SAFE_RELEASE_NULL(m_pScriptAccelerateHandlerEntry); }

bool CCLayer::isKeypadEnabled() { return m_bKeypadEnabled; }

// Works like setTouchEnabled: the dispatcher is touched only while the layer runs, otherwise
// onEnter adds the delegate.
void CCLayer::setKeypadEnabled(bool enabled) {
    if (enabled == m_bKeypadEnabled) {
        return;
    }
    m_bKeypadEnabled = enabled;
    if (m_bRunning) {
        CCKeypadDispatcher* pDispatcher = CCDirector::sharedDirector()->getKeypadDispatcher();
        if (enabled) {
            pDispatcher->addDelegate(this);
        } else {
            pDispatcher->removeDelegate(this);
        }
    }
}

void CCLayer::registerScriptKeypadHandler(int nHandler) {
    unregisterScriptKeypadHandler();
    m_pScriptKeypadHandlerEntry = CCScriptHandlerEntry::create(nHandler);
    m_pScriptKeypadHandlerEntry->retain();
}

void CCLayer::unregisterScriptKeypadHandler(void) { CC_SAFE_RELEASE_NULL(m_pScriptKeypadHandlerEntry); }

void CCLayer::keyBackClicked(void) {
    // A JavaScript layer receives the back key even without a registered handler entry; other
    // layers need the entry.
    if (scriptEngine() != NULL && (m_pScriptKeypadHandlerEntry != NULL || m_eScriptType == kScriptTypeJavascript)) {
        scriptEngine()->executeLayerKeypadEvent(this, kTypeBackClicked);
    }
}

void CCLayer::keyMenuClicked(void) {
    // Unlike the back key, the menu key needs a handler entry whatever the script type.
    if (scriptEngine() != NULL && m_pScriptKeypadHandlerEntry != NULL) {
        scriptEngine()->executeLayerKeypadEvent(this, kTypeMenuClicked);
    }
}

// life cycle ----------------------------------------------------------------------------------

void CCLayer::onEnter() {
    CCDirector* pDirector = CCDirector::sharedDirector();
    // touches first: before the children enter and before the layer runs
    if (m_bTouchEnabled) {
        registerWithTouchDispatcher();
    }

    // The base class lets the children enter and marks the layer as running, after which the
    // setters act on the dispatchers directly.
    CCNode::onEnter();

    // Comes after the children have entered, so of several nested layers with the accelerometer
    // enabled the outermost makes the last setDelegate call.
    if (m_bAccelerometerEnabled && pDirector->getAccelerometer() != NULL) {
        pDirector->getAccelerometer()->setDelegate(this);
    }
    if (m_bKeypadEnabled) {
        pDirector->getKeypadDispatcher()->addDelegate(this);
    }
}

// Undoes the registrations made in onEnter or by the setters. The flags are left as they are, so a
// layer that enters again is registered again.
void CCLayer::onExit() {
    CCDirector* pDirector = CCDirector::sharedDirector();
    if (m_bTouchEnabled) {
        pDirector->getTouchDispatcher()->removeDelegate(this);
    }
    if (m_bAccelerometerEnabled && pDirector->getAccelerometer() != NULL) {
        pDirector->getAccelerometer()->setDelegate(NULL);
    }
    if (m_bKeypadEnabled) {
        pDirector->getKeypadDispatcher()->removeDelegate(this);
    }

    CCNode::onExit();
}

// Sets the delegate a second time, because another layer's onExit, which sets it to NULL, may have
// run since this layer's onEnter, as when the old scene leaves at the end of a transition. The
// children are told afterwards, so an enabled child layer makes the later call here.
void CCLayer::onEnterTransitionDidFinish() {
    if (m_bAccelerometerEnabled) {
        CCAccelerometer* accelerometer = CCDirector::sharedDirector()->getAccelerometer();
        if (accelerometer != NULL) {
            accelerometer->setDelegate(this);
        }
    }
    CCNode::onEnterTransitionDidFinish();
}

// CCLayerRGBA ---------------------------------------------------------------------------------

CCLayerRGBA::CCLayerRGBA()
    : m_nDisplayedOpacity(255),
      m_nRealOpacity(255),
      m_tDisplayedColor(ccWHITE),
      m_tRealColor(ccWHITE),
      m_bCascadeOpacityEnabled(false),
      m_bCascadeColorEnabled(false) {}

CCLayerRGBA::~CCLayerRGBA() {}

CCLayerRGBA* CCLayerRGBA::create() {
    CCLayerRGBA* pRet = new CCLayerRGBA();
    if (pRet->init()) {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

// Puts both pairs of values back to opaque white and turns cascading off, so a layer initialised
// again starts afresh.
bool CCLayerRGBA::init() {
    if (!CCLayer::init()) {
        return false;
    }
    m_nDisplayedOpacity = m_nRealOpacity = 255;
    m_tDisplayedColor = m_tRealColor = ccWHITE;
    setCascadeOpacityEnabled(false);
    setCascadeColorEnabled(false);
    return true;
}

// Gives the value set on this layer, without the parent's share; getDisplayedOpacity gives the
// combined one.
GLubyte CCLayerRGBA::getOpacity() { return m_nRealOpacity; }

GLubyte CCLayerRGBA::getDisplayedOpacity() { return m_nDisplayedOpacity; }

// Without cascading the displayed opacity is simply the new value. With it, the displayed value is
// worked out again from the parent's and handed down to the children.
void CCLayerRGBA::setOpacity(GLubyte opacity) {
    m_nDisplayedOpacity = m_nRealOpacity = opacity;
    if (m_bCascadeOpacityEnabled) {
        updateDisplayedOpacity(ccCascadeParentOpacity(m_pParent));
    }
}

const ccColor3B& CCLayerRGBA::getColor() { return m_tRealColor; }

const ccColor3B& CCLayerRGBA::getDisplayedColor() { return m_tDisplayedColor; }

// Follows the same path as setOpacity, under the colour's own cascade flag.
void CCLayerRGBA::setColor(const ccColor3B& color) {
    m_tDisplayedColor = m_tRealColor = color;
    if (m_bCascadeColorEnabled) {
        updateDisplayedColor(ccCascadeParentColor(m_pParent));
    }
}

// Starts from the real opacity each time and leaves it unchanged, so repeated changes in the
// parent do not add up and the layer regains its own value when the parent does. The layer's own
// displayed value is updated even with cascading off; the flag only decides whether the children
// hear of it.
void CCLayerRGBA::updateDisplayedOpacity(GLubyte parentOpacity) {
    m_nDisplayedOpacity = ccCascadeOpacity(m_nRealOpacity, parentOpacity);
    if (m_bCascadeOpacityEnabled) {
        ccCascadeOpacityToChildren(this, m_nDisplayedOpacity);
    }
}

void CCLayerRGBA::updateDisplayedColor(const ccColor3B& parentColor) {
    m_tDisplayedColor = ccCascadeColor(m_tRealColor, parentColor);
    if (m_bCascadeColorEnabled) {
        // The children receive the displayed colour rather than the real one, so tints from
        // further up the tree reach them through this layer.
        ccCascadeColorToChildren(this, m_tDisplayedColor);
    }
}

bool CCLayerRGBA::isCascadeOpacityEnabled() { return m_bCascadeOpacityEnabled; }

// Changes the flag alone. Displayed values here and in the children stay as they are until the
// next setOpacity or updateDisplayedOpacity.
void CCLayerRGBA::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    m_bCascadeOpacityEnabled = cascadeOpacityEnabled;
}

bool CCLayerRGBA::isCascadeColorEnabled() { return m_bCascadeColorEnabled; }

// As with opacity, nothing is recalculated until the colour is next set or updated.
void CCLayerRGBA::setCascadeColorEnabled(bool cascadeColorEnabled) { m_bCascadeColorEnabled = cascadeColorEnabled; }

NS_CC_END
