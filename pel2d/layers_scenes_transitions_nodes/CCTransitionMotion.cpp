// The moving, zooming and flipping transitions.
#include "CCTransitionMotion.h"

#include "CCDirector.h"
#include "actions/CCActionCamera.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionTransform.h"
#include "support/CCPointExtension.h"

// Replaces one scene with another by running node actions on the scenes themselves. Each onEnter
// calls the base onEnter, puts the scenes into their starting state and then starts the actions;
// finishAction closes just one of the sequences, one that lasts the whole duration, so finish is
// called once and not early. The move-in and slide-in families keep onEnter in their left-hand
// class and let subclasses override the start position, the move or the drawing order. The six
// flips differ only in the values they pass to runFlip, which builds both scenes' sequences.
NS_CC_BEGIN

namespace {

// The slide transitions keep the scenes this much short of a whole window apart.
const float kSlideAdjust = 0.5f;

// Asks the director on each call, so a transition uses the window size at the time it enters, not
// when it was created.
CCSize winSize() { return CCDirector::sharedDirector()->getWinSize(); }

// Selects how runFlip builds its sequences: turning only, or turning combined with scaling.
enum FlipKind {
    kFlipPlain,
    kFlipZoom,
    // the zoom flip with one more show before finish
    kFlipZoomAngular,
};

// One flip: the out scene turns away with its camera over the first half of the duration and
// the in scene turns in over the second; forwardOn is the orientation that turns the in scene
// from 270 degrees onwards. The in scene's actions start before the out scene's.
void runFlip(CCTransitionSceneOriented* transition, tOrientation forwardOn, float angleXIn, float angleXOut,
             FlipKind kind) {
    CCScene* inScene = transition->getInScene();
    CCScene* outScene = transition->getOutScene();
    float d = transition->getDuration();
    inScene->setVisible(false);

    // By default the out scene turns from 0 to -90 and the in scene from 90 to 0. With forwardOn
    // the out scene turns from 0 to 90 and the in scene from 270 to 360. Either way both turn in
    // the same direction and the change happens at a quarter turn, when the picture is edge-on.
    float inAngleZ = 90;
    float deltaZ = -90;
    if (transition->getOrientation() == forwardOn) {
        inAngleZ = 270;
        deltaZ = 90;
    }
    // The radius stays 1 and the X angle stays fixed, since their deltas are 0; only the Z angle
    // moves. The X angle tilts the axis the scene appears to turn about.
    CCActionInterval* orbitIn = CCOrbitCamera::create(d / 2, 1, 0, inAngleZ, deltaZ, angleXIn, 0);
    CCActionInterval* orbitOut = CCOrbitCamera::create(d / 2, 1, 0, 0, deltaZ, angleXOut, 0);

    CCFiniteTimeAction* inAction = NULL;
    CCFiniteTimeAction* outAction = NULL;
    if (kind == kFlipPlain) {
        // The delay holds the in scene back until the out scene has turned away, and CCShow comes
        // before the orbit because the scene was hidden above. This sequence carries finishAction
        // because it is the one whose visible motion ends last.
        inAction =
            CCSequence::create(CCDelayTime::create(d / 2), CCShow::create(), orbitIn, transition->finishAction(), NULL);
        // The closing delay pads this sequence to the full duration, the same length as the in
        // scene's.
        outAction = CCSequence::create(orbitOut, CCHide::create(), CCDelayTime::create(d / 2), NULL);
    } else {
        // CCSpawn pads its shorter members with a delay after them, so the instant CCShow takes
        // effect as the growth begins, not when it ends.
        CCFiniteTimeAction* grow = CCSpawn::create(orbitIn, CCScaleTo::create(d / 2, 1), CCShow::create(), NULL);
        if (kind == kFlipZoomAngular) {
            inAction = CCSequence::create(CCDelayTime::create(d / 2), grow, CCShow::create(),
                                          transition->finishAction(), NULL);
        } else {
            inAction = CCSequence::create(CCDelayTime::create(d / 2), grow, transition->finishAction(), NULL);
        }
        outAction = CCSequence::create(CCSpawn::create(orbitOut, CCScaleTo::create(d / 2, 0.5f), NULL),
                                       CCHide::create(), CCDelayTime::create(d / 2), NULL);
        // CCScaleTo takes its starting scale from the node when it begins, so this must be set
        // beforehand. The out scene shrinks to 0.5 as well, so the two sizes match where one
        // replaces the other.
        inScene->setScale(0.5f);
    }
    inScene->runAction(inAction);
    outScene->runAction(outAction);
}

}  // namespace

// Zooms -------------------------------------------------------------------------------------------

CCTransitionRotoZoom* CCTransitionRotoZoom::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionRotoZoom>(t, scene);
}

void CCTransitionRotoZoom::onEnter() {
    CCTransitionScene::onEnter();

    // This must match the factor of the CCScaleBy below: its reverse multiplies by 1 / 0.001 =
    // 1000, which brings 0.001 back to full size. Zero would stay zero.
    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    // Both scenes turn and scale about their middle; another anchor point would make them swing
    // off centre.
    m_pInScene->setAnchorPoint(ccp(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(ccp(0.5f, 0.5f));

    // The trailing delay is there for the reverse. Played backwards it comes first, so the in
    // scene waits out the half in which the out scene shrinks, then turns by -720 degrees while
    // growing.
    CCActionInterval* rotozoom = CCSequence::create(
        CCSpawn::create(CCScaleBy::create(m_fDuration / 2, 0.001f), CCRotateBy::create(m_fDuration / 2, 360 * 2), NULL),
        CCDelayTime::create(m_fDuration / 2), NULL);

    m_pOutScene->runAction(rotozoom);
    m_pInScene->runAction(CCSequence::create(rotozoom->reverse(), finishAction(), NULL));
}

CCTransitionJumpZoom* CCTransitionJumpZoom::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionJumpZoom>(t, scene);
}

void CCTransitionJumpZoom::onEnter() {
    CCTransitionScene::onEnter();
    CCSize s = winSize();

    m_pInScene->setScale(0.5f);
    // One window width to the right, so that the jump by -s.width lands the in scene at x = 0.
    m_pInScene->setPosition(ccp(s.width, 0));
    m_pInScene->setAnchorPoint(ccp(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(ccp(0.5f, 0.5f));

    // Two hops of a quarter of the window's width in height: in a window 800 wide the scene
    // travels 800 to the left and rises 200 on each hop.
    CCActionInterval* jump = CCJumpBy::create(m_fDuration / 4, ccp(-s.width, 0), s.width / 4, 2);
    // each scene jumps with its own copy: one action object cannot move two targets
    CCActionInterval* jumpIn = static_cast<CCActionInterval*>(jump->copy()->autorelease());
    CCActionInterval* scaleIn = CCScaleTo::create(m_fDuration / 4, 1.0f);
    CCActionInterval* scaleOut = CCScaleTo::create(m_fDuration / 4, 0.5f);

    CCActionInterval* jumpZoomOut = CCSequence::create(scaleOut, jump, NULL);
    CCActionInterval* jumpZoomIn = CCSequence::create(jumpIn, scaleIn, NULL);

    m_pOutScene->runAction(jumpZoomOut);
    // With a duration of 2 the out scene shrinks from 0 to 0.5 and jumps from 0.5 to 1; after its
    // delay the in scene jumps from 1 to 1.5 and grows from 1.5 to 2, then finish is called.
    m_pInScene->runAction(CCSequence::create(CCDelayTime::create(m_fDuration / 2), jumpZoomIn, finishAction(), NULL));
}

// Move in -----------------------------------------------------------------------------------------

CCTransitionMoveInL* CCTransitionMoveInL::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionMoveInL>(t, scene);
}

void CCTransitionMoveInL::onEnter() {
    CCTransitionScene::onEnter();
    // The in scene must be at its starting place before the action runs, since the move begins
    // from wherever the scene is then.
    initScenes();
    CCActionInterval* a = action();
    m_pInScene->runAction(CCSequence::create(easeActionWithAction(a), finishAction(), NULL));
}

// The target is absolute, so one action serves all four directions and the subclasses override
// initScenes alone.
CCActionInterval* CCTransitionMoveInL::action() { return CCMoveTo::create(m_fDuration, ccp(0, 0)); }

CCActionInterval* CCTransitionMoveInL::easeActionWithAction(CCActionInterval* action) {
    // With rate 2 the progress is the square root of the elapsed fraction: after a quarter of the
    // time the scene has covered half the way, and it slows down from there.
    return CCEaseOut::create(action, 2.0f);
}

void CCTransitionMoveInL::initScenes() { m_pInScene->setPosition(ccp(-winSize().width, 0)); }

CCTransitionMoveInR* CCTransitionMoveInR::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionMoveInR>(t, scene);
}

void CCTransitionMoveInR::initScenes() { m_pInScene->setPosition(ccp(winSize().width, 0)); }

CCTransitionMoveInT* CCTransitionMoveInT::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionMoveInT>(t, scene);
}

void CCTransitionMoveInT::initScenes() { m_pInScene->setPosition(ccp(0, winSize().height)); }

CCTransitionMoveInB* CCTransitionMoveInB::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionMoveInB>(t, scene);
}

void CCTransitionMoveInB::initScenes() { m_pInScene->setPosition(ccp(0, -winSize().height)); }

// Slide in ----------------------------------------------------------------------------------------

CCTransitionSlideInL* CCTransitionSlideInL::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionSlideInL>(t, scene);
}

void CCTransitionSlideInL::onEnter() {
    CCTransitionScene::onEnter();
    initScenes();

    // Called twice because each scene needs an action object of its own. Both have the same length
    // and easing, which keeps the scenes joined while they move.
    CCActionInterval* in = action();
    CCActionInterval* out = action();

    m_pInScene->runAction(easeActionWithAction(in));
    // Only the out scene's sequence carries finishAction, so finish is called once although two
    // actions run.
    m_pOutScene->runAction(CCSequence::create(easeActionWithAction(out), finishAction(), NULL));
}

// The half point taken off makes the scenes overlap: in a window 480 wide the in scene starts at
// -479.5 and reaches to 0.5, while the out scene begins at 0. The drawing order decides which one
// shows in that strip; here it is the out scene.
void CCTransitionSlideInL::sceneOrder() { m_bIsInSceneOnTop = false; }

void CCTransitionSlideInL::initScenes() { m_pInScene->setPosition(ccp(-(winSize().width - kSlideAdjust), 0)); }

CCActionInterval* CCTransitionSlideInL::action() {
    // The move is relative, so its length must equal the offset set in initScenes: -479.5 + 479.5
    // puts the in scene at 0. A subclass that changes one has to change the other.
    return CCMoveBy::create(m_fDuration, ccp(winSize().width - kSlideAdjust, 0));
}

CCActionInterval* CCTransitionSlideInL::easeActionWithAction(CCActionInterval* action) {
    return CCEaseOut::create(action, 2.0f);
}

CCTransitionSlideInR* CCTransitionSlideInR::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionSlideInR>(t, scene);
}

// Has to be overridden, since the inherited order would put the in scene underneath.
void CCTransitionSlideInR::sceneOrder() { m_bIsInSceneOnTop = true; }

void CCTransitionSlideInR::initScenes() { m_pInScene->setPosition(ccp(winSize().width - kSlideAdjust, 0)); }

CCActionInterval* CCTransitionSlideInR::action() {
    return CCMoveBy::create(m_fDuration, ccp(-(winSize().width - kSlideAdjust), 0));
}

CCTransitionSlideInT* CCTransitionSlideInT::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionSlideInT>(t, scene);
}

void CCTransitionSlideInT::sceneOrder() { m_bIsInSceneOnTop = false; }

void CCTransitionSlideInT::initScenes() { m_pInScene->setPosition(ccp(0, winSize().height - kSlideAdjust)); }

CCActionInterval* CCTransitionSlideInT::action() {
    // Downwards is negative y, the opposite sign to the start position above the window.
    return CCMoveBy::create(m_fDuration, ccp(0, -(winSize().height - kSlideAdjust)));
}

CCTransitionSlideInB* CCTransitionSlideInB::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionSlideInB>(t, scene);
}

// Like the slide from the right, this puts the in scene on top in the overlapping strip.
void CCTransitionSlideInB::sceneOrder() { m_bIsInSceneOnTop = true; }

void CCTransitionSlideInB::initScenes() { m_pInScene->setPosition(ccp(0, -(winSize().height - kSlideAdjust))); }

CCActionInterval* CCTransitionSlideInB::action() {
    return CCMoveBy::create(m_fDuration, ccp(0, winSize().height - kSlideAdjust));
}

// Shrink and grow ---------------------------------------------------------------------------------

CCTransitionShrinkGrow* CCTransitionShrinkGrow::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionShrinkGrow>(t, scene);
}

void CCTransitionShrinkGrow::onEnter() {
    CCTransitionScene::onEnter();

    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    // The float divisor matters, as 2 / 3 in integers would be 0. In a window 480 wide the in
    // scene grows about x = 320 and the out scene shrinks about x = 160, both at mid height.
    m_pInScene->setAnchorPoint(ccp(2 / 3.0f, 0.5f));
    m_pOutScene->setAnchorPoint(ccp(1 / 3.0f, 0.5f));

    CCActionInterval* scaleOut = CCScaleTo::create(m_fDuration, 0.01f);
    CCActionInterval* scaleIn = CCScaleTo::create(m_fDuration, 1.0f);

    m_pInScene->runAction(easeActionWithAction(scaleIn));
    // Both scalings last the full duration and overlap completely; finish follows the shrinking
    // one.
    m_pOutScene->runAction(CCSequence::create(easeActionWithAction(scaleOut), finishAction(), NULL));
}

CCActionInterval* CCTransitionShrinkGrow::easeActionWithAction(CCActionInterval* action) {
    return CCEaseOut::create(action, 2.0f);
}

// Flips -------------------------------------------------------------------------------------------

CCTransitionFlipX* CCTransitionFlipX::create(float t, CCScene* s) {
    // The default orientation is the one onEnter passes as forwardOn, so a flip made without an
    // orientation brings the in scene in from 270 degrees.
    return create(t, s, kCCTransitionOrientationRightOver);
}

CCTransitionFlipX* CCTransitionFlipX::create(float t, CCScene* s, tOrientation o) {
    return createInitialised<CCTransitionFlipX>(t, s, o);
}

void CCTransitionFlipX::onEnter() {
    CCTransitionSceneOriented::onEnter();
    runFlip(this, kCCTransitionOrientationRightOver, 0, 0, kFlipPlain);
}

CCTransitionFlipY* CCTransitionFlipY::create(float t, CCScene* s) {
    return create(t, s, kCCTransitionOrientationUpOver);
}

CCTransitionFlipY* CCTransitionFlipY::create(float t, CCScene* s, tOrientation o) {
    return createInitialised<CCTransitionFlipY>(t, s, o);
}

void CCTransitionFlipY::onEnter() {
    CCTransitionSceneOriented::onEnter();
    // An X angle of 90 for both scenes tilts the orbit by a quarter turn, so they flip vertically
    // instead of sideways.
    runFlip(this, kCCTransitionOrientationUpOver, 90, 90, kFlipPlain);
}

CCTransitionFlipAngular* CCTransitionFlipAngular::create(float t, CCScene* s) {
    return create(t, s, kCCTransitionOrientationRightOver);
}

CCTransitionFlipAngular* CCTransitionFlipAngular::create(float t, CCScene* s, tOrientation o) {
    return createInitialised<CCTransitionFlipAngular>(t, s, o);
}

void CCTransitionFlipAngular::onEnter() {
    CCTransitionSceneOriented::onEnter();
    // The tilts are opposite, -45 for the in scene and 45 for the out scene, which makes the turn
    // run along a diagonal.
    runFlip(this, kCCTransitionOrientationRightOver, -45, 45, kFlipPlain);
}

CCTransitionZoomFlipX* CCTransitionZoomFlipX::create(float t, CCScene* s) {
    return create(t, s, kCCTransitionOrientationRightOver);
}

CCTransitionZoomFlipX* CCTransitionZoomFlipX::create(float t, CCScene* s, tOrientation o) {
    return createInitialised<CCTransitionZoomFlipX>(t, s, o);
}

void CCTransitionZoomFlipX::onEnter() {
    CCTransitionSceneOriented::onEnter();
    // Uses the same angles as the plain X flip; only the kind differs, which adds the scaling to
    // 0.5 and back.
    runFlip(this, kCCTransitionOrientationRightOver, 0, 0, kFlipZoom);
}

CCTransitionZoomFlipY* CCTransitionZoomFlipY::create(float t, CCScene* s) {
    return create(t, s, kCCTransitionOrientationUpOver);
}

CCTransitionZoomFlipY* CCTransitionZoomFlipY::create(float t, CCScene* s, tOrientation o) {
    return createInitialised<CCTransitionZoomFlipY>(t, s, o);
}

void CCTransitionZoomFlipY::onEnter() {
    CCTransitionSceneOriented::onEnter();
    runFlip(this, kCCTransitionOrientationUpOver, 90, 90, kFlipZoom);
}

CCTransitionZoomFlipAngular* CCTransitionZoomFlipAngular::create(float t, CCScene* s) {
    return create(t, s, kCCTransitionOrientationRightOver);
}

CCTransitionZoomFlipAngular* CCTransitionZoomFlipAngular::create(float t, CCScene* s, tOrientation o) {
    return createInitialised<CCTransitionZoomFlipAngular>(t, s, o);
}

void CCTransitionZoomFlipAngular::onEnter() {
    CCTransitionSceneOriented::onEnter();
    // Combines the diagonal tilts with the scaling, and is the only caller that passes
    // kFlipZoomAngular.
    runFlip(this, kCCTransitionOrientationRightOver, -45, 45, kFlipZoomAngular);
}

NS_CC_END
