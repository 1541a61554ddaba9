#ifndef PEL2D_CCTRANSITIONFADETILES_H
#define PEL2D_CCTRANSITIONFADETILES_H

// Transitions that cover, blend or cut the scenes instead of moving them: fading through a
// colour, cross-fading snapshots of the two scenes, switching the out scene off tile by tile, splitting the picture
// into sliding columns or rows, and fading the out scene away tile by tile in four directions. The tiled ones end with
// a CCStopGrid so that no grid stays active.

#include "CCTransition.h"
#include "ccTypes.h"

NS_CC_BEGIN

/// The tag of the colour layer a fading transition draws over the scenes.
const unsigned int kSceneFade = 0xFADEFADE;

/// The colour covers the out scene over the first half, the scenes swap under it, and it
/// uncovers the in scene over the second half.
class CC_DLL CCTransitionFade : public CCTransitionScene {
public:
    CCTransitionFade();

    /// Through black.
    static CCTransitionFade* create(float duration, CCScene* scene);
    static CCTransitionFade* create(float duration, CCScene* scene, const ccColor3B& color);

    /// Through black.
    virtual bool initWithDuration(float t, CCScene* scene);
    virtual bool initWithDuration(float t, CCScene* scene, const ccColor3B& color);

    virtual void onEnter();
    virtual void onExit();

protected:
    ccColor4B m_tColor;
};

/// A snapshot of the out scene fades away over a snapshot of the in scene, both taken when the
/// transition enters; the live scenes are not drawn meanwhile. When no snapshot can be made the
/// in scene is shown at once and the transition ends.
class CC_DLL CCTransitionCrossFade : public CCTransitionScene {
public:
    static CCTransitionCrossFade* create(float t, CCScene* scene);

    virtual void draw();
    virtual void onEnter();
    virtual void onExit();
};

/// The out scene's tiles switch off in a fixed random order, showing the in scene beneath.
class CC_DLL CCTransitionTurnOffTiles : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionTurnOffTiles* create(float t, CCScene* scene);
    virtual void onEnter();
    /// The action itself.
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action);

protected:
    virtual void sceneOrder();
};

/// The picture splits into three columns sliding apart, the scenes swap, and the in scene's
/// picture closes up again; eased in and out with rate 3.
class CC_DLL CCTransitionSplitCols : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionSplitCols* create(float t, CCScene* scene);
    virtual void onEnter();
    /// One half's split.
    virtual CCActionInterval* action(void);
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action);
};

/// The same with three rows.
class CC_DLL CCTransitionSplitRows : public CCTransitionSplitCols {
public:
    static CCTransitionSplitRows* create(float t, CCScene* scene);
    virtual CCActionInterval* action(void);
};

/// The out scene's tiles shrink away from the bottom left towards the top right.
class CC_DLL CCTransitionFadeTR : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionFadeTR* create(float t, CCScene* scene);
    virtual void onEnter();
    /// The tile effect for a grid of this size.
    virtual CCActionInterval* actionWithSize(const CCSize& size);
    /// The action itself.
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action);

protected:
    virtual void sceneOrder();
};

/// From the top right towards the bottom left.
class CC_DLL CCTransitionFadeBL : public CCTransitionFadeTR {
public:
    static CCTransitionFadeBL* create(float t, CCScene* scene);
    virtual CCActionInterval* actionWithSize(const CCSize& size);
};

/// Row by row upwards.
class CC_DLL CCTransitionFadeUp : public CCTransitionFadeTR {
public:
    static CCTransitionFadeUp* create(float t, CCScene* scene);
    virtual CCActionInterval* actionWithSize(const CCSize& size);
};

/// Row by row downwards.
class CC_DLL CCTransitionFadeDown : public CCTransitionFadeTR {
public:
    static CCTransitionFadeDown* create(float t, CCScene* scene);
    virtual CCActionInterval* actionWithSize(const CCSize& size);
};

/// The grid of the turn-off and fade-tile transitions: 12 rows of square-ish tiles, 12 times
/// the window's aspect ratio (truncated) columns.
CCSize ccTransitionTileGridSize(void);

NS_CC_END

#endif  // PEL2D_CCTRANSITIONFADETILES_H
