// The appearance actions: blink, fades and tints.
#include "CCActionAppearance.h"

#include <cmath>

#include "CCActionFactory.h"
#include "CCProtocols.h"
#include "base_nodes/CCNode.h"

// Changes a node's visibility, opacity or colour as a function of progress. Actions that depend on
// the node's earlier look record it in startWithTarget, and update then computes each value from
// that record instead of from the previous frame, so truncation does not build up and uneven
// frames do no harm. Fades and tints look up the colour interface at each use and skip nodes that
// lack it. Copies carry the settings but not the recorded look, which is taken afresh when the
// copy starts.
NS_CC_BEGIN

namespace {

// A computed opacity or channel as a byte: truncated toward zero, then its low eight bits
// (300 becomes 44, -10 becomes 246).
GLubyte wrappedByte(float value) { return static_cast<GLubyte>(static_cast<int>(value)); }

// A cast across the class hierarchy, which needs the runtime check. It yields null for a node
// without the interface and also for a null node, so callers test the result before using it.
CCRGBAProtocol* colourSide(CCNode* pNode) { return dynamic_cast<CCRGBAProtocol*>(pNode); }

}  // namespace

// CCBlink -----------------------------------------------------------------------------------------

CCBlink* CCBlink::create(float duration, unsigned int uBlinks) {
    return action_factory::createInitialised<CCBlink>(duration, uBlinks);
}

bool CCBlink::initWithDuration(float duration, unsigned int uBlinks) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_nTimes = uBlinks;
    return true;
}

void CCBlink::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // Recorded at each start, because update overwrites the flag and stop needs the earlier value.
    m_bOriginalState = pTarget->isVisible();
}

void CCBlink::stop() {
    // Must run before the base stop, which clears m_pTarget.
    m_pTarget->setVisible(m_bOriginalState);
    CCActionInterval::stop();
}

CCObject* CCBlink::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCBlink> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    // Repeats the initialisation with this action's settings. The recorded visibility is left out,
    // since the copy reads it from its own target.
    scope.copy->initWithDuration(m_fDuration, m_nTimes);
    return scope.copy;
}

void CCBlink::update(float time) {
    // the step that ends the blink sets nothing: stop puts the start visibility back
    if (m_pTarget != NULL && !isDone()) {
        // Progress is cut into m_nTimes equal slices, and the position within the slice decides.
        // With 2 blinks a slice is 0.5: progress 0.6 leaves 0.1, not above 0.25, so the node is
        // hidden; 0.8 leaves 0.3, so it is shown. Exactly half a slice still counts as hidden.
        float slice = 1.0f / static_cast<float>(m_nTimes);
        float m = fmodf(time, slice);
        m_pTarget->setVisible(m > slice / 2 ? true : false);
    }
}

// The reverse is a blink with the same settings, not a mirrored one: it too begins each slice
// hidden.
CCActionInterval* CCBlink::reverse(void) { return CCBlink::create(m_fDuration, m_nTimes); }

// CCFadeIn, CCFadeOut, CCFadeTo -------------------------------------------------------------------

CCFadeIn* CCFadeIn::create(float d) { return action_factory::createInitialised<CCFadeIn>(d); }

CCObject* CCFadeIn::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCFadeIn> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    // Nothing to add after the base copy, as this class has no fields of its own.
    return scope.copy;
}

void CCFadeIn::update(float time) {
    CCRGBAProtocol* pRGBAProtocol = colourSide(m_pTarget);
    if (pRGBAProtocol != NULL) {
        // The current opacity is not consulted, so a node at 200 drops to 0 when progress is 0.
        // Halfway gives 127.5, stored as 127. Progress above 1 wraps: 1.1 gives 280, stored as 24.
        pRGBAProtocol->setOpacity(wrappedByte(255 * time));
    }
}

CCActionInterval* CCFadeIn::reverse(void) { return CCFadeOut::create(m_fDuration); }

CCFadeOut* CCFadeOut::create(float d) { return action_factory::createInitialised<CCFadeOut>(d); }

CCObject* CCFadeOut::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCFadeOut> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    return scope.copy;
}

void CCFadeOut::update(float time) {
    CCRGBAProtocol* pRGBAProtocol = colourSide(m_pTarget);
    if (pRGBAProtocol != NULL) {
        // Starts from full opacity whatever the node had before. At progress 0.25 the result is
        // 191.25, stored as 191.
        pRGBAProtocol->setOpacity(wrappedByte(255 * (1 - time)));
    }
}

CCActionInterval* CCFadeOut::reverse(void) { return CCFadeIn::create(m_fDuration); }

CCFadeTo* CCFadeTo::create(float duration, GLubyte opacity) {
    return action_factory::createInitialised<CCFadeTo>(duration, opacity);
}

bool CCFadeTo::initWithDuration(float duration, GLubyte opacity) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_toOpacity = opacity;
    return true;
}

CCObject* CCFadeTo::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCFadeTo> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    scope.copy->initWithDuration(m_fDuration, m_toOpacity);
    return scope.copy;
}

void CCFadeTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    CCRGBAProtocol* pRGBAProtocol = colourSide(pTarget);
    if (pRGBAProtocol != NULL) {
        // Taken at each start, so running the action again fades from whatever opacity the node
        // has by then. Without the interface the old value stays, but update skips such a node as
        // well.
        m_fromOpacity = pRGBAProtocol->getOpacity();
    }
}

void CCFadeTo::update(float time) {
    CCRGBAProtocol* pRGBAProtocol = colourSide(m_pTarget);
    if (pRGBAProtocol != NULL) {
        // The difference is signed, so the same formula fades down as well as up. From 200 to 50
        // it is -150, and progress 0.25 gives 162.5, stored as 162; progress 1 lands exactly on
        // the requested opacity.
        int delta = static_cast<int>(m_toOpacity) - static_cast<int>(m_fromOpacity);
        pRGBAProtocol->setOpacity(wrappedByte(m_fromOpacity + delta * time));
    }
}

// CCTintTo, CCTintBy ------------------------------------------------------------------------------

CCTintTo* CCTintTo::create(float duration, GLubyte red, GLubyte green, GLubyte blue) {
    return action_factory::createInitialised<CCTintTo>(duration, red, green, blue);
}

bool CCTintTo::initWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_to = ccc3(red, green, blue);
    return true;
}

CCObject* CCTintTo::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCTintTo> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    scope.copy->initWithDuration(m_fDuration, m_to.r, m_to.g, m_to.b);
    return scope.copy;
}

void CCTintTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    CCRGBAProtocol* pRGBAProtocol = colourSide(pTarget);
    if (pRGBAProtocol != NULL) {
        // the node's own colour, not the cascaded one it is drawn with
        m_from = pRGBAProtocol->getColor();
    }
}

void CCTintTo::update(float time) {
    CCRGBAProtocol* pRGBAProtocol = colourSide(m_pTarget);
    if (pRGBAProtocol != NULL) {
        // Each channel moves on its own, and the subtraction is done in int, so it may be
        // negative. A channel going from 255 to 55 stands at 155 halfway.
        pRGBAProtocol->setColor(ccc3(wrappedByte(m_from.r + (m_to.r - m_from.r) * time),
                                     wrappedByte(m_from.g + (m_to.g - m_from.g) * time),
                                     wrappedByte(m_from.b + (m_to.b - m_from.b) * time)));
    }
}

CCTintBy* CCTintBy::create(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue) {
    return action_factory::createInitialised<CCTintBy>(duration, deltaRed, deltaGreen, deltaBlue);
}

bool CCTintBy::initWithDuration(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_deltaR = deltaRed;
    m_deltaG = deltaGreen;
    m_deltaB = deltaBlue;
    return true;
}

CCObject* CCTintBy::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCTintBy> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    // Only the amounts are passed on. The start colour belongs to a run on a particular node and
    // is read in startWithTarget.
    scope.copy->initWithDuration(m_fDuration, m_deltaR, m_deltaG, m_deltaB);
    return scope.copy;
}

void CCTintBy::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    CCRGBAProtocol* pRGBAProtocol = colourSide(pTarget);
    if (pRGBAProtocol != NULL) {
        // Kept as shorts beside the signed amounts; update adds the scaled amounts to these
        // values, so they must stay unchanged during the run.
        ccColor3B color = pRGBAProtocol->getColor();
        m_fromR = color.r;
        m_fromG = color.g;
        m_fromB = color.b;
    }
}

void CCTintBy::update(float time) {
    CCRGBAProtocol* pRGBAProtocol = colourSide(m_pTarget);
    if (pRGBAProtocol != NULL) {
        // past 0 or 255 a channel wraps round: the low byte is kept
        pRGBAProtocol->setColor(ccc3(wrappedByte(m_fromR + m_deltaR * time), wrappedByte(m_fromG + m_deltaG * time),
                                     wrappedByte(m_fromB + m_deltaB * time)));
    }
}

CCActionInterval* CCTintBy::reverse(void) {
    // Negation promotes a GLshort to int, hence the casts back. Wrapping does not spoil the round
    // trip: 200 plus 100 is stored as 44, and 44 minus 100 is -56, whose low byte is 200 again.
    return CCTintBy::create(m_fDuration, static_cast<GLshort>(-m_deltaR), static_cast<GLshort>(-m_deltaG),
                            static_cast<GLshort>(-m_deltaB));
}

NS_CC_END
