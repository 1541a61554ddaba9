// The director: singleton, frame, scene stack, animation control, purge and statistics.
// Projection and window metrics are in CCDirectorProjection.cpp.
#include "CCDirector.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <typeinfo>

#include "CCConfiguration.h"
#include "CCDisplayChanges.h"
#include "CCScheduler.h"
#include "actions/CCActionManager.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCCLocale.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "base_nodes/CCNode.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "label_nodes/CCLabelBMFont.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "layers_scenes_transitions_nodes/CCTransition.h"
#include "platform/CCAccelerometer.h"
#include "platform/CCApplicationProtocol.h"
#include "platform/CCCommon.h"
#include "platform/CCEGLViewProtocol.h"
#include "platform/CCFileUtils.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/CCNotificationCenter.h"
#include "support/CCPointExtension.h"
#include "support/user_default/CCUserDefault.h"
#include "textures/CCTextureCache.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

// Runs the application's frames and moves it from scene to scene. Each timer tick enters
// mainLoop(), which tears the director down if end() was called, or else, unless stopped, draws a
// frame and pops the autorelease pool. A frame measures the elapsed time, steps the scheduler,
// swaps in a waiting scene, visits the nodes and presents the result. Pushing, replacing and
// popping edit the stack and note the scene in m_pNextScene; setNextScene() makes the switch when
// a frame is next drawn. The time stamp m_pLastUpdate is shared by the delta time, the statistics
// and the start and resume calls.
NS_CC_BEGIN

unsigned int g_uNumberOfDraws = 0;

namespace {

// Holds the reference made at creation, which purgeDirector() gives up; the destructor clears the
// pointer, so a later sharedDirector() call builds a new director.
CCDisplayLinkDirector* s_SharedDirector = NULL;

// Both the allocation of m_pszFPS and the limit given to each cc_snprintf() into it, so the two
// cannot drift apart.
const int kFPSTextLength = 10;

// Seconds from an earlier time stamp to a later one; 0 when the clock did not advance (or went
// back).
float secondsBetween(const cc_timeval& earlier, const cc_timeval& later) {
    int64_t us = CCTime::microsecondsBetween(earlier, later);
    if (us <= 0) {
        return 0.0f;
    }
    // Divided in double and narrowed to float only at the end: 16667 microseconds become 0.016667
    // s.
    return static_cast<float>(static_cast<double>(us) / 1000000.0);
}

}  // namespace

CCDirector* CCDirector::sharedDirector(void) {
    if (s_SharedDirector == NULL) {
        // The pointer is set before init() runs, so a sharedDirector() call made during init()
        // gets this object instead of starting another one.
        s_SharedDirector = new CCDisplayLinkDirector();
        s_SharedDirector->init();
    }
    return s_SharedDirector;
}

CCDirector::CCDirector(void)
    : m_pScheduler(NULL),
      m_pActionManager(NULL),
      m_pTouchDispatcher(NULL),
      m_pKeypadDispatcher(NULL),
      m_pAccelerometer(NULL),
      m_fDeltaTime(0.0f),
      m_bPurgeDirecotorInNextLoop(false),
      m_pobOpenGLView(NULL),
      m_dAnimationInterval(1.0 / 60),
      m_dOldAnimationInterval(1.0 / 60),
      m_bDisplayStats(false),
      m_fAccumDt(0.0f),
      m_fFrameRate(0.0f),
      m_pFPSLabel(NULL),
      m_pSPFLabel(NULL),
      m_pDrawsLabel(NULL),
      m_bPaused(false),
      m_uTotalFrames(0),
      m_uFrames(0),
      m_fSecondsPerFrame(0.0f),
      m_pRunningScene(NULL),
      m_pNextScene(NULL),
      m_bSendCleanupToScene(false),
      m_pobScenesStack(NULL),
      m_pLastUpdate(NULL),
      m_bNextDeltaTimeZero(false),
      m_eProjection(kCCDirectorProjectionDefault),
      m_obWinSizeInPoints(CCSizeZero),
      m_fContentScaleFactor(1.0f),
      m_pszFPS(NULL),
      m_pNotificationNode(NULL),
      m_pProjectionDelegate(NULL) {}

// Allocates the stack, the text buffer, the time stamp and the services without freeing earlier
// ones, so it must run once per object; sharedDirector() does that right after construction.
bool CCDirector::init(void) {
    setDefaultValues();

    m_pRunningScene = NULL;
    m_pNextScene = NULL;
    m_pNotificationNode = NULL;

    m_dOldAnimationInterval = m_dAnimationInterval = 1.0 / 60;
    m_pobScenesStack = new CCArray();
    m_pobScenesStack->init();

    m_eProjection = kCCDirectorProjectionDefault;
    m_pProjectionDelegate = NULL;

    m_fAccumDt = 0.0f;
    m_fFrameRate = 0.0f;
    m_pFPSLabel = NULL;
    m_pSPFLabel = NULL;
    m_pDrawsLabel = NULL;
    m_bDisplayStats = false;
    m_uTotalFrames = m_uFrames = 0;
    m_pszFPS = new char[kFPSTextLength];
    m_pLastUpdate = new struct cc_timeval();
    m_pLastUpdate->tv_sec = 0;
    m_pLastUpdate->tv_usec = 0;

    m_bPaused = false;
    m_bPurgeDirecotorInNextLoop = false;
    m_bNextDeltaTimeZero = false;
    m_bSendCleanupToScene = false;
    m_fDeltaTime = 0.0f;
    m_fSecondsPerFrame = 0.0f;

    m_obWinSizeInPoints = CCSizeZero;
    m_pobOpenGLView = NULL;
    m_fContentScaleFactor = 1.0f;

    // the services keep the reference their creation gives them
    m_pScheduler = new CCScheduler();
    m_pActionManager = new CCActionManager();
    // Actions advance because their manager is itself an update target of the scheduler.
    // setScheduler() and setActionManager() do not repeat this registration, so whoever replaces
    // either object has to make it for the new pair.
    m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kCCPrioritySystem, false);

    m_pTouchDispatcher = new CCTouchDispatcher();
    m_pTouchDispatcher->init();

    m_pKeypadDispatcher = new CCKeypadDispatcher();
    m_pAccelerometer = new CCAccelerometer();

    // the autorelease pool of the whole run
    CCPoolManager::sharedPoolManager()->push();

    // a new director draws every frame until the application says otherwise
    CCDisplayChanges::setSkipsUnchangedFrames(false);

    return true;
}

// m_pNextScene is not released here because it borrows the stack's reference. The pool is popped
// after the members are released, so anything they autorelease on the way out still has a pool to
// land in.
CCDirector::~CCDirector(void) {
    CC_SAFE_RELEASE(m_pFPSLabel);
    CC_SAFE_RELEASE(m_pSPFLabel);
    CC_SAFE_RELEASE(m_pDrawsLabel);
    CC_SAFE_RELEASE(m_pRunningScene);
    CC_SAFE_RELEASE(m_pNotificationNode);
    CC_SAFE_RELEASE(m_pobScenesStack);
    CC_SAFE_RELEASE(m_pScheduler);
    CC_SAFE_RELEASE(m_pActionManager);
    CC_SAFE_RELEASE(m_pTouchDispatcher);
    CC_SAFE_RELEASE(m_pKeypadDispatcher);
    CC_SAFE_DELETE(m_pAccelerometer);

    // the run's autorelease pool, then the manager
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::purgePoolManager();

    CC_SAFE_DELETE(m_pLastUpdate);
    CC_SAFE_DELETE_ARRAY(m_pszFPS);

    if (s_SharedDirector == this) {
        s_SharedDirector = NULL;
    }
}

void CCDirector::setDefaultValues(void) {}

uint32_t CCDirector::getClassTypeInfo() {
    static uint32_t id = 0;
    static std::once_flag once;
    // The hash is computed on the first call only; concurrent first callers wait in call_once
    // until it is ready.
    std::call_once(once, [] { id = getHashCodeByString(typeid(CCDirector).name()); });
    return id;
}

// frame ---------------------------------------------------------------------------------------

void CCDirector::drawScene(void) {
    // Measured before the pause test, so the time stamp keeps moving while paused and the paused
    // span does not pile up into one large step.
    calculateDeltaTime();

    // Pausing stops the scheduler, and with it timers and actions, but the scene is still drawn.
    if (!m_bPaused) {
        m_pScheduler->update(m_fDeltaTime);
    }

    // A frame that would show what the last one showed, or that no one could see, is left
    // undrawn when the application skips such frames; it still counts.
    if (!CCDisplayChanges::frameIsDue(m_pNextScene != NULL || m_bDisplayStats)) {
        m_uTotalFrames++;
        return;
    }
    // what changes from here on (also while the scene is visited) is for the next frame
    CCDisplayChanges::frameDrawn();

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // a scene pushed by this frame's scheduler step is shown in this frame
    if (m_pNextScene != NULL) {
        setNextScene();
    }

    // Paired with the pop below, so that transforms applied during the visits do not build up from
    // frame to frame.
    kmGLPushMatrix();

    if (m_pRunningScene != NULL) {
        m_pRunningScene->visit();
    }
    if (m_pNotificationNode != NULL) {
        m_pNotificationNode->visit();
    }
    // Visited last, so the labels are drawn over the scene and the notification node.
    if (m_bDisplayStats) {
        showStats();
    }

    kmGLPopMatrix();

    m_uTotalFrames++;

    if (m_pobOpenGLView != NULL) {
        m_pobOpenGLView->swapBuffers();
    }

    // Runs after the swap, so the measured time includes presenting. showStats() has already run
    // in this frame, so the value reaches the label in a later one.
    if (m_bDisplayStats) {
        calculateMPF();
    }
}

void CCDirector::calculateDeltaTime(void) {
    struct cc_timeval now;
    // When the clock cannot be read, the stamp and the zero request stay as they are; the next
    // good reading then covers the whole gap, or consumes the request.
    if (CCTime::gettimeofdayPel2d(&now, NULL) != 0) {
        m_fDeltaTime = 0.0f;
        return;
    }

    // The request works once: it zeroes this frame's step and is cleared, while the stamp below
    // still moves on, so the time left out does not return in the next frame.
    if (m_bNextDeltaTimeZero) {
        m_fDeltaTime = 0.0f;
        m_bNextDeltaTimeZero = false;
    } else {
        m_fDeltaTime = secondsBetween(*m_pLastUpdate, now);
    }

    *m_pLastUpdate = now;
}

void CCDirector::setNextDeltaTimeZero(bool bNextDeltaTimeZero) { m_bNextDeltaTimeZero = bNextDeltaTimeZero; }

// Needs a non-null m_pNextScene, which drawScene() checks. From plain scene A to plain B, A gets
// its exit calls and B its enter calls. From A to a transition T, A gets no exit calls here, but T
// is entered. From T to B, T gets the exit calls and B no enter calls, since the transition has
// made them. Both kinds are determined first because the swap overwrites m_pRunningScene.
void CCDirector::setNextScene(void) {
    bool runningIsTransition = dynamic_cast<CCTransitionScene*>(m_pRunningScene) != NULL;
    bool newIsTransition = dynamic_cast<CCTransitionScene*>(m_pNextScene) != NULL;

    // a transition scene makes these calls itself for the scenes it moves between
    if (!newIsTransition) {
        if (m_pRunningScene != NULL) {
            m_pRunningScene->onExitTransitionDidStart();
            m_pRunningScene->onExit();
        }
        // The flag is set by the call that queued the scene: true after a replace or a pop, where
        // the old scene leaves the stack, and false after a push, where it stays below.
        if (m_bSendCleanupToScene && m_pRunningScene != NULL) {
            m_pRunningScene->cleanup();
        }
    }

    if (m_pRunningScene != NULL) {
        m_pRunningScene->release();
    }
    m_pRunningScene = m_pNextScene;
    // The running scene gets a reference of its own, apart from the stack's. That keeps it alive
    // when replaceScene() or popScene() drops it from the stack before the next switch.
    m_pNextScene->retain();
    m_pNextScene = NULL;

    if (!runningIsTransition && m_pRunningScene != NULL) {
        m_pRunningScene->onEnter();
        m_pRunningScene->onEnterTransitionDidFinish();
    }
}

// scene stack ----------------------------------------------------------------------------------

void CCDirector::runWithScene(CCScene* pScene) {
    if (pScene == NULL) {
        return;
    }
    // The scene only waits in m_pNextScene here; startAnimation() then stamps the clock and lets
    // mainLoop() draw.
    pushScene(pScene);
    startAnimation();
}

// A plain scene passes even during a transition, which lets a running transition hand over to its
// destination. For a transition, one that is queued but not yet shown counts as busy as well.
bool CCDirector::refusesTransition(CCScene* pScene) {
    if (dynamic_cast<CCTransitionScene*>(pScene) == NULL) {
        return false;
    }
    // a second transition would get no enter calls and the first one's end would replace it
    bool busy = dynamic_cast<CCTransitionScene*>(m_pRunningScene) != NULL ||
                dynamic_cast<CCTransitionScene*>(m_pNextScene) != NULL;
    if (busy) {
        fprintf(stderr, "Pel2d: a transition is running; another one is refused until it ends\n");
    }
    return busy;
}

void CCDirector::pushScene(CCScene* pScene) {
    if (pScene == NULL || refusesTransition(pScene)) {
        return;
    }
    // The covered scene stays in the stack and may come back, so its actions and timers must
    // survive the switch.
    m_bSendCleanupToScene = false;
    // The stack's reference is the one that keeps the scene alive until the switch, as
    // m_pNextScene does not retain it.
    m_pobScenesStack->addObject(pScene);
    m_pNextScene = pScene;
}

// Swaps the top entry and keeps the depth: with A, B on the stack, replacing by C writes slot 1
// and leaves A, C. With an empty stack there is nothing to replace and the call does nothing.
void CCDirector::replaceScene(CCScene* pScene) {
    unsigned int index = m_pobScenesStack->count();
    if (pScene == NULL || index == 0 || refusesTransition(pScene)) {
        return;
    }
    m_bSendCleanupToScene = true;
    m_pobScenesStack->replaceObjectAtIndex(index - 1, pScene);
    m_pNextScene = pScene;
}

void CCDirector::popScene(void) {
    if (m_pobScenesStack->count() == 0) {
        return;
    }
    m_pobScenesStack->removeLastObject();
    unsigned int c = m_pobScenesStack->count();
    if (c == 0) {
        // Popping the last scene ends the director. The running scene keeps its own reference and
        // gets its exit calls in purgeDirector().
        end();
    } else {
        // The popped scene has left the stack for good, so the switch should also stop its actions
        // and timers.
        m_bSendCleanupToScene = true;
        m_pNextScene = static_cast<CCScene*>(m_pobScenesStack->objectAtIndex(c - 1));
    }
}

// Takes the scenes above the root down at once instead of leaving that to the switch. With R, A, B
// on the stack, B and then A are cleaned up and removed, and R is queued. If the root is the only
// scene, the director ends, as it does in popScene().
void CCDirector::popToRootScene(void) {
    unsigned int c = m_pobScenesStack->count();
    if (c == 0) {
        return;
    }
    if (c == 1) {
        m_pobScenesStack->removeLastObject();
        end();
        return;
    }
    while (c > 1) {
        CCScene* current = static_cast<CCScene*>(m_pobScenesStack->lastObject());
        // Scenes lower in the stack got their exit calls when another scene covered them, so only
        // one that is still running gets them here.
        if (current->isRunning()) {
            current->onExitTransitionDidStart();
            current->onExit();
        }
        // Needed for covered scenes too: pushing over them left their actions and timers in place.
        current->cleanup();
        m_pobScenesStack->removeLastObject();
        c--;
    }
    m_pNextScene = static_cast<CCScene*>(m_pobScenesStack->lastObject());
    // The loop has already cleaned up the scenes it removed, so the switch must not do it again.
    m_bSendCleanupToScene = false;
}

// Sets a flag and nothing more, because the call may come from a scene or timer that the current
// frame is still running; those objects must last until the frame is over.
void CCDirector::end() { m_bPurgeDirecotorInNextLoop = true; }

// Takes everything down in dependency order. Timers and touch delegates go first, so that no
// callback reaches a scene being dismantled; then the scenes, the labels and the shared caches.
// The view comes after the caches, because textures and shaders need GL to be deleted. mainLoop()
// calls this outside a frame.
void CCDirector::purgeDirector() {
    getScheduler()->unscheduleAll();
    m_pTouchDispatcher->removeAllDelegates();

    if (m_pRunningScene != NULL) {
        m_pRunningScene->onExitTransitionDidStart();
        m_pRunningScene->onExit();
        m_pRunningScene->cleanup();
        m_pRunningScene->release();
    }
    m_pRunningScene = NULL;
    // Cleared along with the stack, whose reference it borrows.
    m_pNextScene = NULL;
    m_pobScenesStack->removeAllObjects();

    stopAnimation();

    CC_SAFE_RELEASE_NULL(m_pFPSLabel);
    CC_SAFE_RELEASE_NULL(m_pSPFLabel);
    CC_SAFE_RELEASE_NULL(m_pDrawsLabel);

    // the engine's singletons and caches, in this order
    CCLabelBMFont::purgeCachedData();
    ccDrawFree();
    CCAnimationCache::purgeSharedAnimationCache();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCTextureCache::purgeSharedTextureCache();
    CCShaderCache::purgeSharedShaderCache();
    CCFileUtils::purgeFileUtils();
    CCConfiguration::purgeConfiguration();
    CCUserDefault::purgeSharedUserDefault();
    CCNotificationCenter::purgeNotificationCenter();
    ccGLInvalidateStateCache();

    if (m_pobOpenGLView != NULL) {
        CCEGLViewProtocol* view = m_pobOpenGLView;
        // The member is cleared before end() is called, so code reached from there finds no view
        // bound.
        m_pobOpenGLView = NULL;
        view->end();
    }

    // Gives up the creation reference. Unless someone else retains the director, this destroys it,
    // so no member may be touched afterwards, here or in mainLoop().
    release();
}

void CCDirector::purgeCachedData(void) {
    CCLabelBMFont::purgeCachedData();
    // Dropping textures means GL calls, so the texture cache is left alone until a view is bound.
    if (m_pobOpenGLView != NULL) {
        CCTextureCache::sharedTextureCache()->removeUnusedTextures();
    }
    CCFileUtils::sharedFileUtils()->purgeCachedEntries();
}

// animation and services -------------------------------------------------------------------

void CCDirector::pause(void) {
    // Without this return a second pause() would save the paused 0.25 s as the old interval, and
    // resume() would stay at four frames a second.
    if (m_bPaused) {
        return;
    }
    m_dOldAnimationInterval = m_dAnimationInterval;
    // draw the scene four times a second while paused
    setAnimationInterval(1 / 4.0);
    m_bPaused = true;
}

void CCDirector::resume(void) {
    if (!m_bPaused) {
        return;
    }
    // Restores the interval saved by pause(); one set in between is overwritten.
    setAnimationInterval(m_dOldAnimationInterval);
    // setAnimationInterval() renews the stamp only while the animation is running, so it is
    // renewed here for the stopped case too. The first step after resuming then leaves out the
    // paused time since the last frame.
    CCTime::gettimeofdayPel2d(m_pLastUpdate, NULL);
    m_bPaused = false;
    m_fDeltaTime = 0.0f;
}

void CCDirector::setScheduler(CCScheduler* pScheduler) {
    if (m_pScheduler != pScheduler) {
        CC_SAFE_RETAIN(pScheduler);
        CC_SAFE_RELEASE(m_pScheduler);
        m_pScheduler = pScheduler;
    }
}

void CCDirector::setActionManager(CCActionManager* pActionManager) {
    if (m_pActionManager != pActionManager) {
        CC_SAFE_RETAIN(pActionManager);
        CC_SAFE_RELEASE(m_pActionManager);
        m_pActionManager = pActionManager;
    }
}

void CCDirector::setTouchDispatcher(CCTouchDispatcher* pTouchDispatcher) {
    if (m_pTouchDispatcher != pTouchDispatcher) {
        CC_SAFE_RETAIN(pTouchDispatcher);
        CC_SAFE_RELEASE(m_pTouchDispatcher);
        m_pTouchDispatcher = pTouchDispatcher;
    }
}

void CCDirector::setKeypadDispatcher(CCKeypadDispatcher* pKeypadDispatcher) {
    // There is no test for the same object here, so the retain has to come first: releasing first
    // could destroy the dispatcher that is being set again.
    CC_SAFE_RETAIN(pKeypadDispatcher);
    CC_SAFE_RELEASE(m_pKeypadDispatcher);
    m_pKeypadDispatcher = pKeypadDispatcher;
}

void CCDirector::setAccelerometer(CCAccelerometer* pAccelerometer) {
    // The accelerometer is deleted, not reference counted, so without this test setting the
    // current one again would delete it and keep a dangling pointer.
    if (m_pAccelerometer != pAccelerometer) {
        CC_SAFE_DELETE(m_pAccelerometer);
        m_pAccelerometer = pAccelerometer;
    }
}

CCNode* CCDirector::getNotificationNode() { return m_pNotificationNode; }

void CCDirector::setNotificationNode(CCNode* node) {
    // Retained before the old node is released, so passing the current node again is harmless;
    // null removes the node.
    CC_SAFE_RETAIN(node);
    CC_SAFE_RELEASE(m_pNotificationNode);
    m_pNotificationNode = node;
}

CCDirectorDelegate* CCDirector::getDelegate() const { return m_pProjectionDelegate; }

// The delegate is not retained, so it must outlive its use or be reset to null. Setting it does
// not apply its projection; that happens at the next setProjection() with the custom kind.
void CCDirector::setDelegate(CCDirectorDelegate* pDelegate) { m_pProjectionDelegate = pDelegate; }

void CCDirector::getFPSImageData(unsigned char** datapointer, unsigned int* length) {
    CC_UNUSED_PARAM(datapointer);
    CC_UNUSED_PARAM(length);
}

// statistics ---------------------------------------------------------------------------------

void CCDirector::createStatsLabel() {
    if (m_pFPSLabel != NULL && m_pSPFLabel != NULL) {
        CC_SAFE_RELEASE_NULL(m_pFPSLabel);
        CC_SAFE_RELEASE_NULL(m_pSPFLabel);
        CC_SAFE_RELEASE_NULL(m_pDrawsLabel);
        CCFileUtils::sharedFileUtils()->purgeCachedEntries();
    }

    CCSize winSize = getWinSize();
    float side = winSize.width > winSize.height ? winSize.height : winSize.width;
    // Scales from 24 at a short side of 320 and cuts to a whole size: a short side of 768 gives
    // 57.6, so 57.
    float fontSize = static_cast<float>(static_cast<int>(side / 320.0f * 24.0f));
    m_pFPSLabel = CCLabelTTF::create("00.0", "Arial", fontSize);
    m_pSPFLabel = CCLabelTTF::create("0.000", "Arial", fontSize);
    m_pDrawsLabel = CCLabelTTF::create("000", "Arial", fontSize);
    // create() returns autoreleased labels, which would be gone once the pool is popped if they
    // were not retained here.
    CC_SAFE_RETAIN(m_pFPSLabel);
    CC_SAFE_RETAIN(m_pSPFLabel);
    CC_SAFE_RETAIN(m_pDrawsLabel);

    // three lines in the lower left corner, frames per second at the bottom
    CCPoint origin = getVisibleOrigin();
    // Labels are placed by their centre, so the factors are half line heights: at a height of 20
    // the centres lie 10, 30 and 50 above the origin. Half the width puts the left edge on it.
    const struct {
        CCLabelTTF* label;
        float halfLines;
    } lines[] = {{m_pDrawsLabel, 2.5f}, {m_pSPFLabel, 1.5f}, {m_pFPSLabel, 0.5f}};
    for (const auto& line : lines) {
        if (line.label != NULL) {
            const CCSize& size = line.label->getContentSize();
            line.label->setPosition(ccpAdd(CCPoint(size.width / 2, size.height * line.halfLines), origin));
        }
    }
}

void CCDirector::showStats(void) {
    m_uFrames++;
    m_fAccumDt += m_fDeltaTime;

    if (m_bDisplayStats && m_pFPSLabel != NULL && m_pSPFLabel != NULL && m_pDrawsLabel != NULL) {
        // The texts change about twice a second, which keeps them readable. At 0.04 s a frame the
        // sum passes the limit at 13 frames and 0.52 s, giving 25.0. The limit also keeps the
        // division below away from zero.
        if (m_fAccumDt > 0.5f) {
            // the scratch text is cut at its size, whatever the numbers
            cc_snprintf(m_pszFPS, kFPSTextLength, "%.3f", static_cast<double>(m_fSecondsPerFrame));
            m_pSPFLabel->setString(m_pszFPS);
            m_fFrameRate = m_uFrames / m_fAccumDt;
            m_uFrames = 0;
            m_fAccumDt = 0.0f;
            cc_snprintf(m_pszFPS, kFPSTextLength, "%.1f", static_cast<double>(m_fFrameRate));
            m_pFPSLabel->setString(m_pszFPS);
            cc_snprintf(m_pszFPS, kFPSTextLength, "%4lu", static_cast<unsigned long>(g_uNumberOfDraws));
            m_pDrawsLabel->setString(m_pszFPS);
        }
        m_pDrawsLabel->visit();
        m_pFPSLabel->visit();
        m_pSPFLabel->visit();
    }

    // The count was read before the labels were visited and is zeroed after, so their own draw
    // calls are left out. As this happens each time, the number shown belongs to one frame and is
    // no average.
    g_uNumberOfDraws = 0;
}

void CCDirector::calculateMPF() {
    struct cc_timeval now;
    CCTime::gettimeofdayPel2d(&now, NULL);
    m_fSecondsPerFrame = secondsBetween(*m_pLastUpdate, now);
}

// CCDisplayLinkDirector -------------------------------------------------------------------------

void CCDisplayLinkDirector::startAnimation(void) {
    // Starts the delta time from now. Without it the first step would be measured from the zero
    // stamp of init(), or would include the time the animation was stopped.
    CCTime::gettimeofdayPel2d(m_pLastUpdate, NULL);
    m_bInvalid = false;
    CCApplicationProtocol* application = CCApplicationProtocol::currentApplication();
    if (application != NULL) {
        application->setAnimationInterval(m_dAnimationInterval);
    }
}

void CCDisplayLinkDirector::mainLoop(void) {
    if (m_bPurgeDirecotorInNextLoop) {
        // Cleared before the purge, because purgeDirector() may destroy this object. The pool is
        // not popped on this path, since the destructor does that itself.
        m_bPurgeDirecotorInNextLoop = false;
        purgeDirector();
    } else if (!m_bInvalid) {
        drawScene();
        // the frame's autoreleased objects
        CCPoolManager::sharedPoolManager()->pop();
    }
}

void CCDisplayLinkDirector::stopAnimation(void) { m_bInvalid = true; }

void CCDisplayLinkDirector::setAnimationInterval(double dValue) {
    // Kept as asked: the frame driver runs the timer no faster than one frame a sixtieth. Only a
    // value that is no time between frames at all is refused.
    if (!std::isfinite(dValue) || dValue < 0) {
        CCLog("CCDirector: the animation interval %f is not a time between frames; it stays %f", dValue,
              m_dAnimationInterval);
        return;
    }
    m_dAnimationInterval = dValue;
    // A running animation is restarted to hand the new interval to the application, which also
    // renews the time stamp. A stopped one stays stopped, and the next startAnimation() passes the
    // value on.
    if (!m_bInvalid) {
        stopAnimation();
        startAnimation();
    }
}

NS_CC_END
