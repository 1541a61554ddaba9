#ifndef PEL2D_CCTRANSITION_H
#define PEL2D_CCTRANSITION_H

// The scene that moves between two scenes. It keeps the scene that was running (the out scene)
// and the one to follow (the in scene), draws both every frame, animates them with actions and
// ends by having the director replace it with the in scene. The director recognises it in its
// scene switch and leaves the two scenes' enter and exit calls to it:
//   onEnter   touches off; out: onExitTransitionDidStart; in: onEnter; the subclass's actions.
//   finish    (the last action) both scenes reset, in visible, out hidden; setNewScene is
//             scheduled, which asks the director to replace the transition with the in scene.
//   onExit    touches on; out: onExit; in: onEnterTransitionDidFinish.
//   cleanup   the out scene is cleaned up when the transition came in through replaceScene.
// One transition runs at a time: the director refuses another while one runs.

#include "CCScene.h"

NS_CC_BEGIN

class CCActionInterval;
class CCActionInstant;

/// Which way an oriented (flip) transition turns.
typedef enum {
    kCCTransitionOrientationLeftOver = 0,
    kCCTransitionOrientationRightOver = 1,
    kCCTransitionOrientationUpOver = 0,
    kCCTransitionOrientationDownOver = 1,
} tOrientation;

class CC_DLL CCTransitionScene : public CCScene {
public:
    CCTransitionScene();
    /// Releases both scenes.
    virtual ~CCTransitionScene();

    /// Null when the in scene is null or is the running scene.
    static CCTransitionScene* create(float t, CCScene* scene);
    /// The out scene is the director's running scene (a new empty one when none runs).
    virtual bool initWithDuration(float t, CCScene* scene);

    /// Draws the two scenes in the order sceneOrder chose.
    virtual void draw();
    virtual void onEnter();
    virtual void onExit();
    virtual void cleanup();

    /// The end of every transition, called by the subclass's last action.
    void finish(void);
    /// In scene visible, out scene hidden (the fading transitions swap halfway).
    void hideOutShowIn(void);
    /// A call of finish, and one of hideOutShowIn, on this transition, for its actions.
    CCActionInstant* finishAction(void);
    CCActionInstant* hideOutShowInAction(void);

    CCScene* getInScene(void) { return m_pInScene; }
    CCScene* getOutScene(void) { return m_pOutScene; }
    float getDuration(void) { return m_fDuration; }
    bool isInSceneOnTop(void) { return m_bIsInSceneOnTop; }

protected:
    /// Whether the in scene is drawn over the out scene (true here).
    virtual void sceneOrder();

    /// A new T initialised with the arguments, autoreleased; null (the object deleted) when
    /// its init fails.
    template <typename T, typename... Args>
    static T* createInitialised(Args... args) {
        T* pScene = new T();
        if (pScene->initWithDuration(args...)) {
            pScene->autorelease();
            return pScene;
        }
        delete pScene;
        return NULL;
    }

private:
    void setNewScene(float dt);
    /// False for a transition never given its scenes (not initialised by initWithDuration):
    /// it enters, draws and leaves as a plain scene.
    bool hasScenes(void) const { return m_pInScene != NULL && m_pOutScene != NULL; }

protected:
    CCScene* m_pInScene;   // retained
    CCScene* m_pOutScene;  // retained
    float m_fDuration;
    bool m_bIsInSceneOnTop;
    bool m_bIsSendCleanupToScene;
};

/// A transition that turns one way or the other.
class CC_DLL CCTransitionSceneOriented : public CCTransitionScene {
public:
    CCTransitionSceneOriented() : m_eOrientation(kCCTransitionOrientationLeftOver) {}
    virtual ~CCTransitionSceneOriented();

    /// Null when the base init fails.
    static CCTransitionSceneOriented* create(float t, CCScene* scene, tOrientation orientation);
    virtual bool initWithDuration(float t, CCScene* scene, tOrientation orientation);
    using CCTransitionScene::initWithDuration;

    tOrientation getOrientation(void) { return m_eOrientation; }

protected:
    tOrientation m_eOrientation;
};

/// Implemented by the transitions that ease their main action.
class CC_DLL CCTransitionEaseScene {
public:
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action) = 0;

protected:
    ~CCTransitionEaseScene() {}
};

NS_CC_END

#endif  // PEL2D_CCTRANSITION_H
