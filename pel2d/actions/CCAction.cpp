// The action base classes: CCAction, CCFiniteTimeAction, CCSpeed and CCFollow.
#include "CCAction.h"

#include "CCActionFactory.h"
#include "CCActionInterval.h"
#include "CCDirector.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCString.h"
#include "support/CCPointExtension.h"

// Gives actions their default behaviour and adds two that work through another object. The base
// holds a target and a tag, does nothing when stepped and reports itself finished, so lasting
// actions override step and isDone. CCSpeed passes start, step, stop and isDone on to an inner
// interval action, while CCFollow turns another node's position into one for its own target.
// Starting must come before stepping, because that is when the target is handed over. Copies go
// through CCCopyScope, whose zone carries a single object through the base class copies.
NS_CC_BEGIN

// CCAction ------------------------------------------------------------------------------------

CCAction::CCAction() : m_pOriginalTarget(NULL), m_pTarget(NULL), m_nTag(kCCActionTagInvalid) {}

CCAction::~CCAction() {}

CCAction* CCAction::create() {
    CCAction* pRet = new CCAction();
    pRet->autorelease();
    return pRet;
}

const char* CCAction::description() {
    return CCString::createWithFormat("<CCAction | Tag = %d>", m_nTag)->getCString();
}

// The scope may replace pZone with a zone of its own. When a subclass is copying, scope.copy is
// the subclass's object, so the tag lands there and no second object is made.
CCObject* CCAction::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCAction> scope(pZone);
    scope.copy->m_nTag = m_nTag;
    return scope.copy;
}

void CCAction::startWithTarget(CCNode* aTarget) { m_pOriginalTarget = m_pTarget = aTarget; }

void CCAction::stop() { m_pTarget = NULL; }

// An action that inherits this counts as finished the first time it is asked, so anything lasting
// longer has to override it.
bool CCAction::isDone() { return true; }

void CCAction::step(float dt) { CC_UNUSED_PARAM(dt); }

void CCAction::update(float time) { CC_UNUSED_PARAM(time); }

// CCFiniteTimeAction ----------------------------------------------------------------------------

CCFiniteTimeAction* CCFiniteTimeAction::reverse() { return NULL; }

// CCSpeed -----------------------------------------------------------------------------------------

CCSpeed::~CCSpeed() { CC_SAFE_RELEASE(m_pInnerAction); }

CCSpeed* CCSpeed::create(CCActionInterval* pAction, float fSpeed) {
    return action_factory::createIf<CCSpeed>([&](CCSpeed* p) { return p->initWithAction(pAction, fSpeed); });
}

bool CCSpeed::initWithAction(CCActionInterval* pAction, float fSpeed) {
    pAction->retain();
    m_pInnerAction = pAction;
    m_fSpeed = fSpeed;
    return true;
}

void CCSpeed::setInnerAction(CCActionInterval* pAction) { action_factory::assignRetained(m_pInnerAction, pAction); }

// The base copy receives the zone set by the scope, so it writes the tag into this same object.
// The inner action is copied too, giving each CCSpeed its own progress; autorelease gives up the
// reference from copy, and initWithAction takes the one that lasts.
CCObject* CCSpeed::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCSpeed> scope(pZone);
    CCAction::copyWithZone(pZone);
    scope.copy->initWithAction(static_cast<CCActionInterval*>(m_pInnerAction->copy()->autorelease()), m_fSpeed);
    return scope.copy;
}

void CCSpeed::startWithTarget(CCNode* pTarget) {
    CCAction::startWithTarget(pTarget);
    m_pInnerAction->startWithTarget(pTarget);
}

void CCSpeed::stop() {
    m_pInnerAction->stop();
    CCAction::stop();
}

// With a speed of 2, a frame of 0.1 s reaches the inner action as 0.2 s. The factor is read on
// each step, so setSpeed takes effect from the next one.
void CCSpeed::step(float dt) { m_pInnerAction->step(dt * m_fSpeed); }

bool CCSpeed::isDone() { return m_pInnerAction->isDone(); }

CCSpeed* CCSpeed::reverse() { return CCSpeed::create(m_pInnerAction->reverse(), m_fSpeed); }

// CCFollow ----------------------------------------------------------------------------------------

CCFollow::~CCFollow() { CC_SAFE_RELEASE(m_pobFollowedNode); }

CCFollow* CCFollow::create(CCNode* pFollowedNode, const CCRect& rect) {
    return action_factory::createIf<CCFollow>([&](CCFollow* p) { return p->initWithTarget(pFollowedNode, rect); });
}

bool CCFollow::initWithTarget(CCNode* pFollowedNode, const CCRect& rect) {
    pFollowedNode->retain();
    m_pobFollowedNode = pFollowedNode;
    m_bBoundarySet = !rect.equals(CCRectZero);
    m_bBoundaryFullyCovered = false;

    // The window size is read once here and stored, so step and later copies keep using it even if
    // the window size changes.
    CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    m_obFullScreenSize = CCPoint(winSize.width, winSize.height);
    m_obHalfScreenSize = ccpMult(m_obFullScreenSize, 0.5f);

    if (m_bBoundarySet) {
        // The limits are positions of the target, not of the followed node, hence the negated
        // signs. For a 480 x 320 window and a boundary of 960 x 640 at the origin, x may run from
        // -480 to 0 and y from -320 to 0.
        m_fLeftBoundary = -((rect.origin.x + rect.size.width) - m_obFullScreenSize.x);
        m_fRightBoundary = -rect.origin.x;
        m_fTopBoundary = -rect.origin.y;
        m_fBottomBoundary = -((rect.origin.y + rect.size.height) - m_obFullScreenSize.y);

        // a boundary smaller than the screen: the target stays at the mean of the limits
        if (m_fRightBoundary < m_fLeftBoundary) {
            m_fRightBoundary = m_fLeftBoundary = (m_fLeftBoundary + m_fRightBoundary) / 2;
        }
        if (m_fTopBoundary < m_fBottomBoundary) {
            m_fTopBoundary = m_fBottomBoundary = (m_fTopBoundary + m_fBottomBoundary) / 2;
        }
        // With both axes reduced to one value there is nothing left to scroll, and step then
        // leaves the target where it is. A boundary exactly as large as the window also ends up
        // here, since its limits are already equal.
        if (m_fTopBoundary == m_fBottomBoundary && m_fLeftBoundary == m_fRightBoundary) {
            m_bBoundaryFullyCovered = true;
        }
    }
    return true;
}

CCObject* CCFollow::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCFollow> scope(pZone);
    CCAction::copyWithZone(pZone);
    CCFollow* pCopy = scope.copy;
    // the whole state: a copy that knew only the tag could not be stepped
    action_factory::assignRetained(pCopy->m_pobFollowedNode, m_pobFollowedNode);
    pCopy->m_bBoundarySet = m_bBoundarySet;
    pCopy->m_bBoundaryFullyCovered = m_bBoundaryFullyCovered;
    pCopy->m_obHalfScreenSize = m_obHalfScreenSize;
    pCopy->m_obFullScreenSize = m_obFullScreenSize;
    pCopy->m_fLeftBoundary = m_fLeftBoundary;
    pCopy->m_fRightBoundary = m_fRightBoundary;
    pCopy->m_fTopBoundary = m_fTopBoundary;
    pCopy->m_fBottomBoundary = m_fBottomBoundary;
    return pCopy;
}

void CCFollow::step(float dt) {
    CC_UNUSED_PARAM(dt);
    if (m_bBoundarySet) {
        if (m_bBoundaryFullyCovered) {
            return;
        }
        // Half the window minus the node's position is the offset that centres it. With the 480 x
        // 320 example and a node at (600, 100) this gives (-360, 60), and the clamp turns it into
        // (-360, 0).
        CCPoint tempPos = ccpSub(m_obHalfScreenSize, m_pobFollowedNode->getPosition());
        m_pTarget->setPosition(ccp(clampf(tempPos.x, m_fLeftBoundary, m_fRightBoundary),
                                   clampf(tempPos.y, m_fBottomBoundary, m_fTopBoundary)));
    } else {
        m_pTarget->setPosition(ccpSub(m_obHalfScreenSize, m_pobFollowedNode->getPosition()));
    }
}

bool CCFollow::isDone() { return !m_pobFollowedNode->isRunning(); }

void CCFollow::stop() {
    m_pTarget = NULL;
    CCAction::stop();
}

NS_CC_END
