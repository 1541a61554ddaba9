#ifndef PEL2D_CCTRANSITIONMOTION_H
#define PEL2D_CCTRANSITIONMOTION_H

// Transitions that move the two scenes themselves with node actions: rotating and jumping
// zooms, moving in and sliding in from each side, shrink and grow, and the camera flips. Each
// ends with a call of finish appended to its last sequence.

#include "CCTransition.h"

NS_CC_BEGIN

/// The out scene shrinks away turning twice; then the in scene grows back turning the other way.
class CC_DLL CCTransitionRotoZoom : public CCTransitionScene {
public:
    static CCTransitionRotoZoom* create(float t, CCScene* scene);
    virtual void onEnter();
};

/// The out scene shrinks and jumps out to the left; the in scene jumps in from the right and
/// grows.
class CC_DLL CCTransitionJumpZoom : public CCTransitionScene {
public:
    static CCTransitionJumpZoom* create(float t, CCScene* scene);
    virtual void onEnter();
};

/// The in scene moves in from the left over the out scene, which stays.
class CC_DLL CCTransitionMoveInL : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionMoveInL* create(float t, CCScene* scene);
    virtual void onEnter();
    /// Where the in scene starts.
    virtual void initScenes(void);
    /// The in scene's move.
    virtual CCActionInterval* action(void);
    /// Eased out with rate 2.
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action);
};

class CC_DLL CCTransitionMoveInR : public CCTransitionMoveInL {
public:
    static CCTransitionMoveInR* create(float t, CCScene* scene);
    virtual void initScenes(void);
};

class CC_DLL CCTransitionMoveInT : public CCTransitionMoveInL {
public:
    static CCTransitionMoveInT* create(float t, CCScene* scene);
    virtual void initScenes(void);
};

class CC_DLL CCTransitionMoveInB : public CCTransitionMoveInL {
public:
    static CCTransitionMoveInB* create(float t, CCScene* scene);
    virtual void initScenes(void);
};

/// Both scenes slide right by the window width less half a point, edge to edge; the in scene
/// comes in from the left under the out scene.
class CC_DLL CCTransitionSlideInL : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionSlideInL* create(float t, CCScene* scene);
    virtual void onEnter();
    virtual void initScenes(void);
    /// One scene's slide (called once per scene).
    virtual CCActionInterval* action(void);
    /// Eased out with rate 2.
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action);

protected:
    virtual void sceneOrder();
};

class CC_DLL CCTransitionSlideInR : public CCTransitionSlideInL {
public:
    static CCTransitionSlideInR* create(float t, CCScene* scene);
    virtual void initScenes(void);
    virtual CCActionInterval* action(void);

protected:
    virtual void sceneOrder();
};

class CC_DLL CCTransitionSlideInT : public CCTransitionSlideInL {
public:
    static CCTransitionSlideInT* create(float t, CCScene* scene);
    virtual void initScenes(void);
    virtual CCActionInterval* action(void);

protected:
    virtual void sceneOrder();
};

class CC_DLL CCTransitionSlideInB : public CCTransitionSlideInL {
public:
    static CCTransitionSlideInB* create(float t, CCScene* scene);
    virtual void initScenes(void);
    virtual CCActionInterval* action(void);

protected:
    virtual void sceneOrder();
};

/// The out scene shrinks towards its left third while the in scene grows from its right third.
class CC_DLL CCTransitionShrinkGrow : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionShrinkGrow* create(float t, CCScene* scene);
    virtual void onEnter();
    /// Eased out with rate 2.
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action);
};

/// The flips turn the out scene away with its camera over the first half and the in scene in
/// over the second. With orientation right-over (FlipX, angular) or up-over (FlipY) the in scene
/// turns from 270 degrees onwards, otherwise from 90 degrees back.
class CC_DLL CCTransitionFlipX : public CCTransitionSceneOriented {
public:
    /// Right over.
    static CCTransitionFlipX* create(float t, CCScene* s);
    static CCTransitionFlipX* create(float t, CCScene* s, tOrientation o);
    virtual void onEnter();
};

class CC_DLL CCTransitionFlipY : public CCTransitionSceneOriented {
public:
    /// Up over.
    static CCTransitionFlipY* create(float t, CCScene* s);
    static CCTransitionFlipY* create(float t, CCScene* s, tOrientation o);
    virtual void onEnter();
};

/// A flip about the diagonal.
class CC_DLL CCTransitionFlipAngular : public CCTransitionSceneOriented {
public:
    /// Right over.
    static CCTransitionFlipAngular* create(float t, CCScene* s);
    static CCTransitionFlipAngular* create(float t, CCScene* s, tOrientation o);
    virtual void onEnter();
};

/// The flips that also shrink the out scene to half its size and grow the in scene back.
class CC_DLL CCTransitionZoomFlipX : public CCTransitionSceneOriented {
public:
    static CCTransitionZoomFlipX* create(float t, CCScene* s);
    static CCTransitionZoomFlipX* create(float t, CCScene* s, tOrientation o);
    virtual void onEnter();
};

class CC_DLL CCTransitionZoomFlipY : public CCTransitionSceneOriented {
public:
    static CCTransitionZoomFlipY* create(float t, CCScene* s);
    static CCTransitionZoomFlipY* create(float t, CCScene* s, tOrientation o);
    virtual void onEnter();
};

class CC_DLL CCTransitionZoomFlipAngular : public CCTransitionSceneOriented {
public:
    static CCTransitionZoomFlipAngular* create(float t, CCScene* s);
    static CCTransitionZoomFlipAngular* create(float t, CCScene* s, tOrientation o);
    virtual void onEnter();
};

NS_CC_END

#endif  // PEL2D_CCTRANSITIONMOTION_H
