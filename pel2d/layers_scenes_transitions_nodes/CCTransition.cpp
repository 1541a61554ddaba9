// The transition scene's protocol with the director, and the oriented base of the flips.
#include "CCTransition.h"

#include "CCCamera.h"
#include "CCDirector.h"
#include "actions/CCActionInstant.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

// Runs two scenes side by side without making them children, so their drawing, enter, exit and
// cleanup calls are passed on by hand here. Subclasses supply the animation and must end it with
// finish, which leads through a scheduled setNewScene to the director's replaceScene. Both scenes
// stay retained until the transition is destroyed.
NS_CC_BEGIN

namespace {

// Back to the plain placement a running scene has.
void resetScene(CCScene* pScene, bool visible) {
    pScene->setVisible(visible);
    pScene->setPosition(0, 0);
    pScene->setScale(1.0f);
    pScene->setRotation(0.0f);
    // The camera is separate from position, scale and rotation, so a view moved by an action needs
    // its own reset.
    pScene->getCamera()->restore();
}

}  // namespace

// CCTransitionScene -------------------------------------------------------------------------------

CCTransitionScene::CCTransitionScene()
    : m_pInScene(NULL), m_pOutScene(NULL), m_fDuration(0), m_bIsInSceneOnTop(false), m_bIsSendCleanupToScene(false) {}

CCTransitionScene::~CCTransitionScene() {
    CC_SAFE_RELEASE(m_pInScene);
    CC_SAFE_RELEASE(m_pOutScene);
}

CCTransitionScene* CCTransitionScene::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionScene>(t, scene);
}

bool CCTransitionScene::initWithDuration(float t, CCScene* scene) {
    CCDirector* pDirector = CCDirector::sharedDirector();
    // the in scene is entered by the transition: it must exist and must not be running already
    if (scene == NULL || scene == pDirector->getRunningScene() || !CCScene::init()) {
        return false;
    }
    m_fDuration = t;

    m_pInScene = scene;
    m_pInScene->retain();

    m_pOutScene = pDirector->getRunningScene();
    if (m_pOutScene == NULL) {
        m_pOutScene = CCScene::create();
        m_pOutScene->init();
    }
    m_pOutScene->retain();

    // Called once both scenes are set; being virtual, it lets a subclass choose the drawing order.
    sceneOrder();
    return true;
}

void CCTransitionScene::sceneOrder() { m_bIsInSceneOnTop = true; }

void CCTransitionScene::draw() {
    CCScene::draw();
    if (!hasScenes()) {
        return;
    }
    // The scene visited last covers the other.
    if (m_bIsInSceneOnTop) {
        m_pOutScene->visit();
        m_pInScene->visit();
    } else {
        m_pInScene->visit();
        m_pOutScene->visit();
    }
}

void CCTransitionScene::finish() {
    resetScene(m_pInScene, true);
    resetScene(m_pOutScene, false);
    // Interval 0 fires on every scheduler tick, so setNewScene unschedules itself first.
    // Scheduling also keeps the scene switch out of the action that called finish.
    schedule(schedule_selector(CCTransitionScene::setNewScene), 0);
}

void CCTransitionScene::setNewScene(float dt) {
    CC_UNUSED_PARAM(dt);
    unschedule(schedule_selector(CCTransitionScene::setNewScene));

    CCDirector* pDirector = CCDirector::sharedDirector();
    // read before replaceScene sets it: true when this transition replaced the out scene
    m_bIsSendCleanupToScene = pDirector->isSendCleanupToScene();
    pDirector->replaceScene(m_pInScene);

    // a pushed out scene that is popped back later must be seen
    m_pOutScene->setVisible(true);
}

void CCTransitionScene::hideOutShowIn() {
    m_pInScene->setVisible(true);
    m_pOutScene->setVisible(false);
}

CCActionInstant* CCTransitionScene::finishAction(void) {
    return CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish));
}

CCActionInstant* CCTransitionScene::hideOutShowInAction(void) {
    return CCCallFunc::create(this, callfunc_selector(CCTransitionScene::hideOutShowIn));
}

void CCTransitionScene::onEnter() {
    CCScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    // Touch dispatch stays off until onExit turns it on again, so neither scene gets touches
    // during the animation.
    CCDirector::sharedDirector()->getTouchDispatcher()->setDispatchEvents(false);
    m_pOutScene->onExitTransitionDidStart();
    m_pInScene->onEnter();
}

void CCTransitionScene::onExit() {
    CCScene::onExit();
    if (!hasScenes()) {
        return;
    }
    CCDirector::sharedDirector()->getTouchDispatcher()->setDispatchEvents(true);
    m_pOutScene->onExit();
    m_pInScene->onEnterTransitionDidFinish();
}

void CCTransitionScene::cleanup() {
    CCScene::cleanup();
    // The flag is false until setNewScene reads it from the director. When it stays false, as for
    // a pushed transition, the out scene is not cleaned up and can be returned to.
    if (m_bIsSendCleanupToScene && m_pOutScene != NULL) {
        m_pOutScene->cleanup();
    }
}

// CCTransitionSceneOriented -----------------------------------------------------------------------

CCTransitionSceneOriented::~CCTransitionSceneOriented() {}

CCTransitionSceneOriented* CCTransitionSceneOriented::create(float t, CCScene* scene, tOrientation orientation) {
    return createInitialised<CCTransitionSceneOriented>(t, scene, orientation);
}

bool CCTransitionSceneOriented::initWithDuration(float t, CCScene* scene, tOrientation orientation) {
    if (!CCTransitionScene::initWithDuration(t, scene)) {
        return false;
    }
    // Set after the base init, which has already called sceneOrder; an override that read the
    // orientation there would still see the constructor's left-over default.
    m_eOrientation = orientation;
    return true;
}

NS_CC_END
