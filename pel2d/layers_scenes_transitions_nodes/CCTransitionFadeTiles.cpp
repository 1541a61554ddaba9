// The fading and tiled transitions.
#include "CCTransitionFadeTiles.h"

#include "CCDirector.h"
#include "CCLayer.h"
#include "actions/CCActionAppearance.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionGrid.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionTiledGrid.h"
#include "misc_nodes/CCRenderTexture.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"

// Replaces one scene with another by covering, blending or cutting up the picture. Each onEnter
// calls the base onEnter first and then hands the rest to an action sequence containing
// finishAction, so the effect's own timeline decides when the transition ends; the cross-fade also
// has a direct way out. The split pair and the four tile-fading classes each share one onEnter,
// and the subclasses change only the virtual method that supplies the action. The two fades hang
// an extra layer under the tag kSceneFade, which their onExit removes again.
NS_CC_BEGIN

CCSize ccTransitionTileGridSize(void) {
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    // a window without area has no picture to cut; any grid will do, none can be made
    if (!(s.width > 0 && s.height > 0)) {
        return CCSizeMake(12, 12);
    }
    float aspect = s.width / s.height;
    // The cast drops the fraction so that the column count is whole: a window of 1136 by 640 has
    // aspect 1.775, 12 * 1.775 is 21.3, and the grid becomes 21 columns by 12 rows.
    return CCSizeMake(static_cast<float>(static_cast<int>(12 * aspect)), 12);
}

// CCTransitionFade --------------------------------------------------------------------------------

CCTransitionFade::CCTransitionFade() { m_tColor = ccc4(0, 0, 0, 0); }

CCTransitionFade* CCTransitionFade::create(float duration, CCScene* scene) { return create(duration, scene, ccBLACK); }

CCTransitionFade* CCTransitionFade::create(float duration, CCScene* scene, const ccColor3B& color) {
    return createInitialised<CCTransitionFade>(duration, scene, color);
}

// Overrides the form without a colour, so a caller that knows only the base class still gets
// m_tColor set.
bool CCTransitionFade::initWithDuration(float t, CCScene* scene) { return initWithDuration(t, scene, ccBLACK); }

bool CCTransitionFade::initWithDuration(float t, CCScene* scene, const ccColor3B& color) {
    if (!CCTransitionScene::initWithDuration(t, scene)) {
        return false;
    }
    // Only red, green and blue come from the caller. Alpha starts at 0, so the layer is invisible
    // until CCFadeIn raises it.
    m_tColor = ccc4(color.r, color.g, color.b, 0);
    return true;
}

void CCTransitionFade::onEnter() {
    CCTransitionScene::onEnter();

    CCLayerColor* l = CCLayerColor::create(m_tColor);
    // The in scene stays hidden until hideOutShowInAction runs, when the layer is opaque and the
    // swap cannot be seen.
    m_pInScene->setVisible(false);

    // kSceneFade does not fit a signed 32-bit int, so the tag is the converted value. Adding,
    // looking up and removing must all use the same cast or the tags will not match.
    addChild(l, 2, static_cast<int>(kSceneFade));
    CCNode* f = getChildByTag(static_cast<int>(kSceneFade));

    // With a duration of 2 the layer turns opaque from 0 to 1, the scenes swap at 1, the layer
    // clears from 1 to 2, and finish is called last.
    f->runAction(CCSequence::create(CCFadeIn::create(m_fDuration / 2), hideOutShowInAction(),
                                    CCFadeOut::create(m_fDuration / 2), finishAction(), NULL));
}

void CCTransitionFade::onExit() {
    CCTransitionScene::onExit();
    // Passing false detaches the layer without cleaning up its actions.
    removeChildByTag(static_cast<int>(kSceneFade), false);
}

// CCTransitionCrossFade ---------------------------------------------------------------------------

namespace {

// A window-sized picture of the scene as it is now, centred on the window; null when no render
// target can be made.
CCRenderTexture* snapshotOf(CCScene* scene, const CCSize& size) {
    CCRenderTexture* texture = CCRenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (texture == NULL) {
        return NULL;
    }
    // The sprite and the render texture node are both anchored at their middle, so placing the
    // node at half the window size lines the picture up with the window.
    texture->getSprite()->setAnchorPoint(ccp(0.5f, 0.5f));
    texture->setPosition(ccp(size.width / 2, size.height / 2));
    texture->setAnchorPoint(ccp(0.5f, 0.5f));
    // What is drawn between begin and end goes into the texture instead of the screen, so the
    // visit must stay inside this pair.
    texture->begin();
    scene->visit();
    texture->end();
    return texture;
}

}  // namespace

CCTransitionCrossFade* CCTransitionCrossFade::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionCrossFade>(t, scene);
}

void CCTransitionCrossFade::draw() {
    // only the snapshots are seen
}

void CCTransitionCrossFade::onEnter() {
    CCTransitionScene::onEnter();

    CCSize size = CCDirector::sharedDirector()->getWinSize();
    CCLayerColor* layer = CCLayerColor::create(ccc4(0, 0, 0, 0));

    CCRenderTexture* inTexture = snapshotOf(m_pInScene, size);
    // The out scene is tried only after the in scene succeeded, so the single null test below
    // covers a failure of either snapshot.
    CCRenderTexture* outTexture = inTexture != NULL ? snapshotOf(m_pOutScene, size) : NULL;
    if (outTexture == NULL) {
        // nothing to blend: the in scene takes over at once
        hideOutShowIn();
        // No action has been started on this path, so finish has to be called directly; the layer
        // was never added as a child either.
        finish();
        return;
    }

    ccBlendFunc add = {GL_ONE, GL_ONE};
    // The out picture is weighted by its alpha and what lies beneath by the remainder, so the in
    // snapshot shows through as the out snapshot's opacity falls.
    ccBlendFunc over = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    inTexture->getSprite()->setBlendFunc(add);
    outTexture->getSprite()->setBlendFunc(over);

    // Both children have the same z order, so the order of adding decides the drawing: the out
    // snapshot must come second to lie on top.
    layer->addChild(inTexture);
    layer->addChild(outTexture);
    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);

    // Only the upper picture is animated. At opacity 0 just the in snapshot is left, which is when
    // the live scenes swap and finish is called.
    outTexture->getSprite()->runAction(
        CCSequence::create(CCFadeTo::create(m_fDuration, 0), hideOutShowInAction(), finishAction(), NULL));

    addChild(layer, 2, static_cast<int>(kSceneFade));
}

void CCTransitionCrossFade::onExit() {
    removeChildByTag(static_cast<int>(kSceneFade), false);
    CCTransitionScene::onExit();
}

// CCTransitionTurnOffTiles ------------------------------------------------------------------------

CCTransitionTurnOffTiles* CCTransitionTurnOffTiles::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionTurnOffTiles>(t, scene);
}

// The out scene has to be drawn on top, otherwise the in scene would cover the tiles as they
// switch off.
void CCTransitionTurnOffTiles::sceneOrder() { m_bIsInSceneOnTop = false; }

void CCTransitionTurnOffTiles::onEnter() {
    CCTransitionScene::onEnter();
    CCTurnOffTiles* toff = CCTurnOffTiles::create(m_fDuration, ccTransitionTileGridSize());
    // The sequence runs on the out scene because the grid belongs to the action's target;
    // CCStopGrid therefore has to be in this same sequence to reach that grid.
    m_pOutScene->runAction(CCSequence::create(easeActionWithAction(toff), finishAction(), CCStopGrid::create(), NULL));
}

CCActionInterval* CCTransitionTurnOffTiles::easeActionWithAction(CCActionInterval* action) { return action; }

// CCTransitionSplitCols, CCTransitionSplitRows ----------------------------------------------------

CCTransitionSplitCols* CCTransitionSplitCols::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionSplitCols>(t, scene);
}

void CCTransitionSplitCols::onEnter() {
    CCTransitionScene::onEnter();
    m_pInScene->setVisible(false);

    CCActionInterval* split = action();
    // Each split lasts half the duration, so the split and its reverse fill it exactly, with the
    // swap in between while the columns are apart.
    CCActionInterval* seq = CCSequence::create(split, hideOutShowInAction(), split->reverse(), NULL);

    // Runs on the transition itself rather than on a scene, so the same grid effect carries on
    // across the swap. The ease wraps both halves together; being symmetric, it still reaches the
    // swap at half time.
    runAction(CCSequence::create(easeActionWithAction(seq), finishAction(), CCStopGrid::create(), NULL));
}

CCActionInterval* CCTransitionSplitCols::action() { return CCSplitCols::create(m_fDuration / 2.0f, 3); }

CCActionInterval* CCTransitionSplitCols::easeActionWithAction(CCActionInterval* action) {
    // With rate 3 a quarter of the time gives 0.5 * 0.5^3 = 0.0625 of the progress, and half the
    // time gives exactly half.
    return CCEaseInOut::create(action, 3.0f);
}

CCTransitionSplitRows* CCTransitionSplitRows::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionSplitRows>(t, scene);
}

CCActionInterval* CCTransitionSplitRows::action() { return CCSplitRows::create(m_fDuration / 2.0f, 3); }

// The tile-fading transitions ---------------------------------------------------------------------

CCTransitionFadeTR* CCTransitionFadeTR::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionFadeTR>(t, scene);
}

// Keeps the out scene above, so that the tiles fading from it uncover the in scene. The three
// subclasses inherit this.
void CCTransitionFadeTR::sceneOrder() { m_bIsInSceneOnTop = false; }

void CCTransitionFadeTR::onEnter() {
    CCTransitionScene::onEnter();
    // The virtual call picks the direction: subclasses override actionWithSize alone and reuse
    // this timeline, the easing hook and the grid's removal.
    CCActionInterval* action = actionWithSize(ccTransitionTileGridSize());
    m_pOutScene->runAction(
        CCSequence::create(easeActionWithAction(action), finishAction(), CCStopGrid::create(), NULL));
}

CCActionInterval* CCTransitionFadeTR::actionWithSize(const CCSize& size) {
    return CCFadeOutTRTiles::create(m_fDuration, size);
}

CCActionInterval* CCTransitionFadeTR::easeActionWithAction(CCActionInterval* action) { return action; }

CCTransitionFadeBL* CCTransitionFadeBL::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionFadeBL>(t, scene);
}

CCActionInterval* CCTransitionFadeBL::actionWithSize(const CCSize& size) {
    return CCFadeOutBLTiles::create(m_fDuration, size);
}

CCTransitionFadeUp* CCTransitionFadeUp::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionFadeUp>(t, scene);
}

CCActionInterval* CCTransitionFadeUp::actionWithSize(const CCSize& size) {
    return CCFadeOutUpTiles::create(m_fDuration, size);
}

CCTransitionFadeDown* CCTransitionFadeDown::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionFadeDown>(t, scene);
}

CCActionInterval* CCTransitionFadeDown::actionWithSize(const CCSize& size) {
    return CCFadeOutDownTiles::create(m_fDuration, size);
}

NS_CC_END
