// The sprite-only actions.
#include "CCActionSprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CCActionFactory.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"

// Flips sprites and plays frame animations on them. A flip writes its fixed flag to the sprite
// whenever update runs. The animation player takes its length and the start share of each frame in
// initWithAnimation, looks up the sprite and resets its counters in startWithTarget, and then lets
// update show the frames whose share has been reached, loop by loop. It therefore needs init
// before start and start before update.
NS_CC_BEGIN

CCSprite* ccSpriteTargetOf(CCNode* pTarget, const char* actionName) {
    // A null target fails the cast too and is reported in the same way.
    CCSprite* pSprite = dynamic_cast<CCSprite*>(pTarget);
    if (pSprite == NULL) {
        fprintf(stderr, "Pel2d: %s needs a sprite; its target is not one, so it does nothing\n", actionName);
    }
    return pSprite;
}

// CCFlipX -----------------------------------------------------------------------------------------

CCFlipX* CCFlipX::create(bool x) {
    return action_factory::createIf<CCFlipX>([&](CCFlipX* p) { return p->initWithFlipX(x); });
}

bool CCFlipX::initWithFlipX(bool x) {
    m_bFlipX = x;
    return true;
}

void CCFlipX::update(float time) {
    CC_UNUSED_PARAM(time);
    // Looked up on every update, so a wrong target is reported each time; CCAnimate looks it up
    // once per start and keeps the result.
    CCSprite* pSprite = ccSpriteTargetOf(m_pTarget, "CCFlipX");
    if (pSprite != NULL) {
        pSprite->setFlipX(m_bFlipX);
    }
}

CCFiniteTimeAction* CCFlipX::reverse() { return CCFlipX::create(!m_bFlipX); }

CCObject* CCFlipX::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCFlipX> scope(pZone);
    CCActionInstant::copyWithZone(pZone);
    scope.copy->initWithFlipX(m_bFlipX);
    return scope.copy;
}

// CCFlipY -----------------------------------------------------------------------------------------

CCFlipY* CCFlipY::create(bool y) {
    return action_factory::createIf<CCFlipY>([&](CCFlipY* p) { return p->initWithFlipY(y); });
}

bool CCFlipY::initWithFlipY(bool y) {
    m_bFlipY = y;
    return true;
}

void CCFlipY::update(float time) {
    CC_UNUSED_PARAM(time);
    CCSprite* pSprite = ccSpriteTargetOf(m_pTarget, "CCFlipY");
    if (pSprite != NULL) {
        pSprite->setFlipY(m_bFlipY);
    }
}

CCFiniteTimeAction* CCFlipY::reverse() { return CCFlipY::create(!m_bFlipY); }

CCObject* CCFlipY::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCFlipY> scope(pZone);
    CCActionInstant::copyWithZone(pZone);
    scope.copy->initWithFlipY(m_bFlipY);
    return scope.copy;
}

// CCAnimate ---------------------------------------------------------------------------------------

CCAnimate::CCAnimate()
    : m_pAnimation(NULL), m_nNextFrame(0), m_pOrigFrame(NULL), m_uExecutedLoops(0), m_pSprite(NULL) {}

CCAnimate::~CCAnimate() {
    CC_SAFE_RELEASE(m_pAnimation);
    CC_SAFE_RELEASE(m_pOrigFrame);
}

CCAnimate* CCAnimate::create(CCAnimation* pAnimation) {
    return action_factory::createIf<CCAnimate>([&](CCAnimate* p) { return p->initWithAnimation(pAnimation); });
}

bool CCAnimate::initWithAnimation(CCAnimation* pAnimation) {
    if (pAnimation == NULL) {
        return false;
    }
    float singleDuration = pAnimation->getDuration();
    // A single run of 0.4 seconds with 3 loops gives 1.2 seconds.
    if (!CCActionInterval::initWithDuration(singleDuration * pAnimation->getLoops())) {
        return false;
    }
    m_nNextFrame = 0;
    setAnimation(pAnimation);
    // A frame saved during an earlier run must not be put back after the action is initialised
    // again.
    CC_SAFE_RELEASE_NULL(m_pOrigFrame);
    m_uExecutedLoops = 0;
    // from the delay units alone, so a delay per unit of 0 still places every frame
    m_splitTimes = pAnimation->frameStartFractions();
    return true;
}

void CCAnimate::setAnimation(CCAnimation* pAnimation) {
    // Only the animation changes here; the duration and m_splitTimes stay as initWithAnimation
    // took them.
    if (pAnimation != m_pAnimation) {
        action_factory::assignRetained(m_pAnimation, pAnimation);
    }
}

CCObject* CCAnimate::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCAnimate> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    // The copied animation is autoreleased because the new action takes a reference of its own.
    scope.copy->initWithAnimation(static_cast<CCAnimation*>(m_pAnimation->copy()->autorelease()));
    return scope.copy;
}

void CCAnimate::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_pSprite = ccSpriteTargetOf(pTarget, "CCAnimate");

    CC_SAFE_RELEASE_NULL(m_pOrigFrame);
    // The frame is retained because the sprite is about to show others and may let go of it.
    // Releasing the old one first keeps a repeated start from leaking it.
    if (m_pSprite != NULL && m_pAnimation->getRestoreOriginalFrame()) {
        m_pOrigFrame = m_pSprite->displayFrame();
        CC_SAFE_RETAIN(m_pOrigFrame);
    }
    // The same action may be started again, so both counters return to the first frame of the
    // first loop.
    m_nNextFrame = 0;
    m_uExecutedLoops = 0;
}

void CCAnimate::stop(void) {
    if (m_pAnimation->getRestoreOriginalFrame() && m_pTarget != NULL && m_pSprite != NULL && m_pOrigFrame != NULL) {
        m_pSprite->setDisplayFrame(m_pOrigFrame);
    }
    CCActionInterval::stop();
}

void CCAnimate::update(float t) {
    if (m_pSprite == NULL) {
        return;
    }
    // within all but the last step: the share of the current loop
    if (t < 1.0f) {
        // With 2 loops, a t of 0.75 becomes 1.5: loop 1, share 0.5. A t of 1 skips this block,
        // because 2.0 would turn into share 0 of a further loop; left at 1 it lets all remaining
        // frames pass, so the run ends on the last one.
        t *= static_cast<float>(m_pAnimation->getLoops());
        unsigned int loopNumber = static_cast<unsigned int>(t);
        if (loopNumber > m_uExecutedLoops) {
            m_nNextFrame = 0;
            m_uExecutedLoops++;
        }
        t = fmodf(t, 1.0f);
    }

    CCArray* frames = m_pAnimation->getFrames();
    // the frames the shares were taken for, should the list have changed since
    int numberOfFrames = static_cast<int>(std::min<size_t>(frames != NULL ? frames->count() : 0, m_splitTimes.size()));
    for (int i = m_nNextFrame; i < numberOfFrames; i++) {
        // The start shares rise along the list, so the first one beyond t ends the search. With
        // shares 0, 0.25, 0.5 and 0.75 and t at 0.5, frames 0 to 2 pass and frame 2 stays.
        if (m_splitTimes[static_cast<size_t>(i)] > t) {
            break;
        }
        CCAnimationFrame* frame = dynamic_cast<CCAnimationFrame*>(frames->objectAtIndex(static_cast<unsigned int>(i)));
        if (frame != NULL) {
            m_pSprite->setDisplayFrame(frame->getSpriteFrame());
        }
        // Keeps a frame already passed from being set again in this loop.
        m_nNextFrame = i + 1;
    }
}

CCActionInterval* CCAnimate::reverse(void) {
    CCArray* frames = m_pAnimation->getFrames();
    CCArray* reversed = CCArray::createWithCapacity(frames != NULL ? frames->count() : 0);
    if (frames != NULL) {
        // The index is signed so that it can drop below 0 and end the loop. The frames are copied,
        // so the two animations share no frame objects.
        for (int i = static_cast<int>(frames->count()) - 1; i >= 0; --i) {
            CCObject* frame = frames->objectAtIndex(static_cast<unsigned int>(i));
            if (frame == NULL) {
                break;
            }
            reversed->addObject(frame->copy()->autorelease());
        }
    }
    CCAnimation* animation = CCAnimation::create(reversed, m_pAnimation->getDelayPerUnit(), m_pAnimation->getLoops());
    animation->setRestoreOriginalFrame(m_pAnimation->getRestoreOriginalFrame());
    return CCAnimate::create(animation);
}

NS_CC_END
