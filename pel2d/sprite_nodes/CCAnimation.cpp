// Animation frames and animations.
#include "sprite_nodes/CCAnimation.h"

#include <cmath>

#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

// Builds timed frame lists and works out their timing. The static creators run an init method
// through createAnimation, which hands back an autoreleased object; the init methods fill
// m_pFrames and add up m_fTotalDelayUnits as frames go in. getDuration relies on that running
// total, whereas frameStartFractions reads the delay units from the frames themselves. Objects
// held in fields are retained by their setters and released in the destructors. An init method
// must run before frames are added, because the constructor leaves the list null.
NS_CC_BEGIN

// CCAnimationFrame --------------------------------------------------------------------------------

CCAnimationFrame::CCAnimationFrame() : m_pSpriteFrame(NULL), m_fDelayUnits(0.0f), m_pUserInfo(NULL) {}

CCAnimationFrame::~CCAnimationFrame() {
    CC_SAFE_RELEASE(m_pSpriteFrame);
    CC_SAFE_RELEASE(m_pUserInfo);
}

bool CCAnimationFrame::initWithSpriteFrame(CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo) {
    setSpriteFrame(spriteFrame);
    setDelayUnits(delayUnits);
    setUserInfo(userInfo);
    return true;
}

void CCAnimationFrame::setSpriteFrame(CCSpriteFrame* pSpriteFrame) {
    if (m_pSpriteFrame != pSpriteFrame) {
        // Retaining the new frame before releasing the old one keeps it alive even if the old one
        // held the last reference to it.
        CC_SAFE_RETAIN(pSpriteFrame);
        CC_SAFE_RELEASE(m_pSpriteFrame);
        m_pSpriteFrame = pSpriteFrame;
    }
}

void CCAnimationFrame::setUserInfo(CCDictionary* pUserInfo) {
    if (m_pUserInfo != pUserInfo) {
        CC_SAFE_RETAIN(pUserInfo);
        CC_SAFE_RELEASE(m_pUserInfo);
        m_pUserInfo = pUserInfo;
    }
}

// When the zone already carries an object, that one is filled in place, so a derived class can
// pass its own instance; otherwise a new one is made. The caller owns a newly made copy.
CCObject* CCAnimationFrame::copyWithZone(CCZone* pZone) {
    CCAnimationFrame* copy = NULL;
    if (pZone != NULL && pZone->m_pCopyObject != NULL) {
        copy = static_cast<CCAnimationFrame*>(pZone->m_pCopyObject);
    } else {
        copy = new CCAnimationFrame();
    }
    CCSpriteFrame* frameCopy = NULL;
    if (m_pSpriteFrame != NULL) {
        frameCopy = static_cast<CCSpriteFrame*>(m_pSpriteFrame->copy());
        // copy() hands over a reference and setSpriteFrame takes its own, so this one is given to
        // the autorelease pool to balance the count.
        frameCopy->autorelease();
    }
    CCDictionary* infoCopy = NULL;
    if (m_pUserInfo != NULL) {
        infoCopy = static_cast<CCDictionary*>(m_pUserInfo->copy());
        infoCopy->autorelease();
    }
    copy->initWithSpriteFrame(frameCopy, m_fDelayUnits, infoCopy);
    return copy;
}

// CCAnimation -------------------------------------------------------------------------------------

CCAnimation::CCAnimation()
    : m_fTotalDelayUnits(0.0f), m_fDelayPerUnit(0.0f), m_pFrames(NULL), m_bRestoreOriginalFrame(false), m_uLoops(0) {}

CCAnimation::~CCAnimation(void) { CC_SAFE_RELEASE(m_pFrames); }

namespace {

// Shared by the static creators: init is called with the new animation and reports success. On
// failure the animation is deleted and the creator returns null.
template <typename Init>
CCAnimation* createAnimation(Init init) {
    CCAnimation* animation = new CCAnimation();
    if (!init(animation)) {
        delete animation;
        return NULL;
    }
    animation->autorelease();
    return animation;
}

}  // namespace

CCAnimation* CCAnimation::create(void) {
    return createAnimation([](CCAnimation* a) { return a->init(); });
}

CCAnimation* CCAnimation::createWithSpriteFrames(CCArray* frames, float delay) {
    return createAnimation([&](CCAnimation* a) { return a->initWithSpriteFrames(frames, delay); });
}

CCAnimation* CCAnimation::create(CCArray* animationFrames, float delayPerUnit, unsigned int loops) {
    return createAnimation(
        [&](CCAnimation* a) { return a->initWithAnimationFrames(animationFrames, delayPerUnit, loops); });
}

bool CCAnimation::init() { return initWithSpriteFrames(NULL, 0.0f); }

bool CCAnimation::initWithSpriteFrames(CCArray* pFrames, float delay) {
    m_uLoops = 1;
    m_fDelayPerUnit = delay;
    // The list must exist before the loop, since addSpriteFrame appends to m_pFrames without
    // checking it.
    setFrames(CCArray::create());
    CCObject* object = NULL;
    // A null list adds nothing, which is how init() makes an empty animation.
    CCARRAY_FOREACH(pFrames, object) { addSpriteFrame(static_cast<CCSpriteFrame*>(object)); }
    return true;
}

bool CCAnimation::initWithAnimationFrames(CCArray* arrayOfAnimationFrames, float delayPerUnit, unsigned int loops) {
    m_fDelayPerUnit = delayPerUnit;
    m_uLoops = loops;
    // A given array goes through createWithArray, so the caller's array object is not the one kept
    // and later appends do not grow it.
    setFrames(arrayOfAnimationFrames != NULL ? CCArray::createWithArray(arrayOfAnimationFrames) : CCArray::create());
    CCObject* object = NULL;
    CCARRAY_FOREACH(m_pFrames, object) {
        // An element of another kind stays in the list but adds nothing to the total.
        CCAnimationFrame* frame = dynamic_cast<CCAnimationFrame*>(object);
        if (frame != NULL) {
            m_fTotalDelayUnits += frame->getDelayUnits();
        }
    }
    return true;
}

void CCAnimation::setFrames(CCArray* pFrames) {
    if (m_pFrames != pFrames) {
        CC_SAFE_RETAIN(pFrames);
        CC_SAFE_RELEASE(m_pFrames);
        m_pFrames = pFrames;
    }
}

void CCAnimation::addSpriteFrame(CCSpriteFrame* pFrame) {
    CCAnimationFrame* frame = new CCAnimationFrame();
    frame->initWithSpriteFrame(pFrame, 1.0f, NULL);
    m_pFrames->addObject(frame);
    // The array holds its own reference, so the one from new is dropped.
    frame->release();
    // Keeps the total in step with the unit just appended; getDuration depends on it.
    m_fTotalDelayUnits += 1.0f;
}

void CCAnimation::addSpriteFrameWithFileName(const char* pszFileName) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(pszFileName);
    if (texture == NULL) {
        return;
    }
    // The content size is used for the rectangle, so the frame covers the whole texture.
    CCRect rect(0, 0, texture->getContentSize().width, texture->getContentSize().height);
    addSpriteFrame(CCSpriteFrame::createWithTexture(texture, rect));
}

void CCAnimation::addSpriteFrameWithTexture(CCTexture2D* pobTexture, const CCRect& rect) {
    addSpriteFrame(CCSpriteFrame::createWithTexture(pobTexture, rect));
}

// The length of one pass, without the loop count: three frames of 1 unit at 0.2 seconds per unit
// last 0.6 seconds.
float CCAnimation::getDuration(void) { return m_fTotalDelayUnits * m_fDelayPerUnit; }

namespace {

// The share of a frame: its delay units, or nothing for a negative or non-finite count.
float shareOf(CCObject* object) {
    CCAnimationFrame* frame = dynamic_cast<CCAnimationFrame*>(object);
    float units = frame != NULL ? frame->getDelayUnits() : 0.0f;
    // A negative share would make later frames start before earlier ones, and a NaN would spread
    // through the total to every fraction.
    return std::isfinite(units) && units > 0.0f ? units : 0.0f;
}

}  // namespace

// Two passes over the frames: the first finds the total, the second places each frame. Units of 1,
// 2 and 1 total 4 and give 0, 0.25 and 0.75.
std::vector<float> CCAnimation::frameStartFractions() const {
    std::vector<float> starts;
    double total = 0.0;
    CCObject* object = NULL;
    CCARRAY_FOREACH(m_pFrames, object) { total += shareOf(object); }
    double accumulated = 0.0;
    CCARRAY_FOREACH(m_pFrames, object) {
        // The start is stored before the frame's own share is added, so frame 0 lands on 0. The
        // test on the total avoids dividing zero by zero.
        starts.push_back(total > 0.0 ? static_cast<float>(accumulated / total) : 0.0f);
        accumulated += shareOf(object);
    }
    return starts;
}

CCObject* CCAnimation::copyWithZone(CCZone* pZone) {
    CCAnimation* copy = NULL;
    if (pZone != NULL && pZone->m_pCopyObject != NULL) {
        copy = static_cast<CCAnimation*>(pZone->m_pCopyObject);
    } else {
        copy = new CCAnimation();
    }
    copy->initWithAnimationFrames(m_pFrames != NULL ? m_pFrames : CCArray::create(), m_fDelayPerUnit, m_uLoops);
    // The init method has no parameter for this flag, so it is carried over separately.
    copy->setRestoreOriginalFrame(m_bRestoreOriginalFrame);
    return copy;
}

NS_CC_END
