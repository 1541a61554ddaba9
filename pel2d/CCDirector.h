#ifndef PEL2D_CCDIRECTOR_H
#define PEL2D_CCDIRECTOR_H

// The director: the one object every frame passes through. It owns the per-frame services
// (scheduler, action manager, touch and keypad dispatchers, accelerometer), keeps the scene
// stack and the running scene, measures the time between frames, steps the scheduler, clears,
// visits the running scene and asks the GL view to present. It also owns the screen geometry:
// the GL view, window size, content scale, projection and the conversions between view and GL
// coordinates.

#include "CCPlatformMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "cocoa/TypeInfo.h"
#include "kmath.h"
#include "platform/CCTime.h"

NS_CC_BEGIN

class CCScene;
class CCNode;
class CCLabelTTF;
class CCScheduler;
class CCActionManager;
class CCTouchDispatcher;
class CCKeypadDispatcher;
class CCAccelerometer;
class CCEGLViewProtocol;

/// Projection kinds.
typedef enum {
    /// Orthographic over the window in points.
    kCCDirectorProjection2D = 0,
    /// 60-degree perspective seen from getZEye().
    kCCDirectorProjection3D = 1,
    /// Set by the delegate's applyCustomProjection.
    kCCDirectorProjectionCustom = 2,
    kCCDirectorProjectionDefault = kCCDirectorProjection3D,

    kDirectorProjection2D = kCCDirectorProjection2D,
    kDirectorProjection3D = kCCDirectorProjection3D,
    kDirectorProjectionCustom = kCCDirectorProjectionCustom,
} ccDirectorProjection;

/// Supplies a custom projection.
class CC_DLL CCDirectorDelegate {
public:
    virtual void applyCustomProjection() = 0;

protected:
    ~CCDirectorDelegate() {}
};

/// Draw calls issued since the statistics last read it (the drawing code adds to it).
extern unsigned int CC_DLL g_uNumberOfDraws;

class CC_DLL CCDirector : public CCObject, public TypeInfo {
public:
    CCDirector(void);
    virtual ~CCDirector(void);
    virtual bool init(void);
    virtual uint32_t getClassTypeInfo();

    /// The director, created on first use.
    static CCDirector* sharedDirector(void);

    // scene stack -------------------------------------------------------------------------
    CCScene* getRunningScene(void) { return m_pRunningScene; }

    double getAnimationInterval(void) { return m_dAnimationInterval; }
    /// Requested time between frames, in seconds, kept as given (getAnimationInterval reports
    /// it); the frame driver raises periods below 1/60 s to 1/60 s. A negative or non-finite
    /// value is refused with a message.
    virtual void setAnimationInterval(double dValue) = 0;

    bool isDisplayStats(void) { return m_bDisplayStats; }
    void setDisplayStats(bool bDisplayStats) { m_bDisplayStats = bDisplayStats; }
    bool isStatsVisible(void) { return m_bDisplayStats; }
    void setStatsVisible(bool bVisible) { m_bDisplayStats = bVisible; }

    float getSecondsPerFrame() { return m_fSecondsPerFrame; }

    /// The GL view, owned by the director; null until one is bound.
    CCEGLViewProtocol* getOpenGLView(void) { return m_pobOpenGLView; }
    /// Binds the view (the previous one is deleted): window size from its design resolution,
    /// statistics labels, GL defaults, touch delegate.
    void setOpenGLView(CCEGLViewProtocol* pobOpenGLView);

    bool isNextDeltaTimeZero(void) { return m_bNextDeltaTimeZero; }
    void setNextDeltaTimeZero(bool bNextDeltaTimeZero);

    bool isPaused(void) { return m_bPaused; }
    unsigned int getTotalFrames(void) { return m_uTotalFrames; }

    ccDirectorProjection getProjection(void) { return m_eProjection; }
    void setProjection(ccDirectorProjection kProjection);
    /// Whole window viewport through the view.
    void setViewport();

    bool isSendCleanupToScene(void) { return m_bSendCleanupToScene; }

    /// A node visited after the running scene every frame; retained.
    CCNode* getNotificationNode();
    void setNotificationNode(CCNode* node);

    CCDirectorDelegate* getDelegate() const;
    void setDelegate(CCDirectorDelegate* pDelegate);

    // window size -------------------------------------------------------------------------
    CCSize getWinSize(void);
    CCSize getWinSizeInPixels(void);
    CCSize getVisibleSize();
    CCPoint getVisibleOrigin();

    /// A view point (origin top left, y down) in GL coordinates (origin bottom left).
    CCPoint convertToGL(const CCPoint& obPoint);
    /// A GL point in view coordinates.
    CCPoint convertToUI(const CCPoint& obPoint);

    /// Eye distance of the 3D projection: window height / 1.1566.
    float getZEye(void);

    // scene management --------------------------------------------------------------------
    /// Pushes the scene and starts the animation; it becomes running at the next frame.
    void runWithScene(CCScene* pScene);
    // pushScene and replaceScene refuse a transition scene (nothing changes) while another
    // transition runs or waits to run.
    void pushScene(CCScene* pScene);
    void popScene(void);
    void popToRootScene(void);
    void replaceScene(CCScene* pScene);

    /// Purges the director at the next mainLoop.
    void end(void);
    void pause(void);
    void resume(void);

    virtual void stopAnimation(void) = 0;
    virtual void startAnimation(void) = 0;

    /// One frame: delta time, scheduler step, clear, scene switch, visit, present.
    void drawScene(void);

    void purgeCachedData(void);
    void setDefaultValues(void);

    void setGLDefaultValues(void);
    void setAlphaBlending(bool bOn);
    void setDepthTest(bool bOn);

    virtual void mainLoop(void) = 0;

    /// Content scale factor: pixels per point.
    void setContentScaleFactor(float scaleFactor);
    float getContentScaleFactor(void);

    CCScheduler* getScheduler() { return m_pScheduler; }
    void setScheduler(CCScheduler* pScheduler);
    CCActionManager* getActionManager() { return m_pActionManager; }
    void setActionManager(CCActionManager* pActionManager);
    CCTouchDispatcher* getTouchDispatcher() { return m_pTouchDispatcher; }
    void setTouchDispatcher(CCTouchDispatcher* pTouchDispatcher);
    CCKeypadDispatcher* getKeypadDispatcher() { return m_pKeypadDispatcher; }
    void setKeypadDispatcher(CCKeypadDispatcher* pKeypadDispatcher);
    CCAccelerometer* getAccelerometer() { return m_pAccelerometer; }
    /// Takes ownership; the previous accelerometer is deleted.
    void setAccelerometer(CCAccelerometer* pAccelerometer);

    float getDeltaTime() { return m_fDeltaTime; }

    /// Leaves both outputs as given: there is no frame-rate image.
    void getFPSImageData(unsigned char** datapointer, unsigned int* length);

    /// Rebuilds the statistics labels for the current window size.
    void createStatsLabel();

protected:
    friend class CCEGLViewProtocol;

    void purgeDirector();
    void showStats();
    void calculateMPF();
    void calculateDeltaTime();
    void setNextScene(void);
    /// Whether the scene is a transition that must wait: one transition at a time.
    bool refusesTransition(CCScene* pScene);

    CCScheduler* m_pScheduler;
    CCActionManager* m_pActionManager;
    CCTouchDispatcher* m_pTouchDispatcher;
    CCKeypadDispatcher* m_pKeypadDispatcher;
    CCAccelerometer* m_pAccelerometer;

    float m_fDeltaTime;
    bool m_bPurgeDirecotorInNextLoop;  // end() was called
    CCEGLViewProtocol* m_pobOpenGLView;
    double m_dAnimationInterval;
    double m_dOldAnimationInterval;

    bool m_bDisplayStats;
    float m_fAccumDt;
    float m_fFrameRate;
    // statistics labels (system-font labels), retained
    CCLabelTTF* m_pFPSLabel;
    CCLabelTTF* m_pSPFLabel;
    CCLabelTTF* m_pDrawsLabel;

    bool m_bPaused;
    unsigned int m_uTotalFrames;
    unsigned int m_uFrames;
    float m_fSecondsPerFrame;

    CCScene* m_pRunningScene;
    CCScene* m_pNextScene;  // held by the stack
    bool m_bSendCleanupToScene;
    CCArray* m_pobScenesStack;
    struct cc_timeval* m_pLastUpdate;
    bool m_bNextDeltaTimeZero;
    ccDirectorProjection m_eProjection;
    CCSize m_obWinSizeInPoints;
    float m_fContentScaleFactor;
    char* m_pszFPS;
    CCNode* m_pNotificationNode;
    CCDirectorDelegate* m_pProjectionDelegate;
};

/// The director's concrete kind: frames come from the application's frame timer, which calls
/// mainLoop once per tick.
class CCDisplayLinkDirector : public CCDirector {
public:
    CCDisplayLinkDirector(void) : m_bInvalid(false) {}

    virtual void mainLoop(void);
    virtual void setAnimationInterval(double dValue);
    virtual void startAnimation(void);
    virtual void stopAnimation();

    /// The animation is stopped: mainLoop draws nothing.
    bool isAnimationStopped() const { return m_bInvalid; }

protected:
    bool m_bInvalid;
};

NS_CC_END

#endif  // PEL2D_CCDIRECTOR_H
