// Grid actions, the amplitude wrappers and the grid switches.
#include "CCActionGrid.h"

#include <cmath>
#include <cstdio>
#include <typeinfo>

#include "CCActionFactory.h"
#include "base_nodes/CCNode.h"
#include "effects/CCGrid.h"

// Grid actions place a mesh on their target when they start, then read and write its vertices or
// tiles through the target while they run. A start either goes on with the grid already on the
// node or swaps in a fresh one, depending on the reuse count that CCReuseGrid adds to that grid.
// CCReuseGrid therefore has to run while the earlier grid is still active and before the next grid
// action starts. The amplitude wrappers install nothing themselves: they start another action on
// the same target and, on every update, set its amplitude before passing t on.
NS_CC_BEGIN

// CCGridAction ------------------------------------------------------------------------------------

CCGridAction* CCGridAction::create(float duration, const CCSize& gridSize) {
    return action_factory::createIf<CCGridAction>(
        [&](CCGridAction* p) { return p->initWithDuration(duration, gridSize); });
}

// The size is stored only once the base has accepted the duration; on false, create() deletes the
// object and returns null.
bool CCGridAction::initWithDuration(float duration, const CCSize& gridSize) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_sGridSize = gridSize;
    return true;
}

CCObject* CCGridAction::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCGridAction> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    // This call is virtual, so a subclass that overrides the two-argument initialiser has its own
    // version run on the copy.
    scope.copy->initWithDuration(m_fDuration, m_sGridSize);
    return scope.copy;
}

void CCGridAction::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);

    // made at every start; dropped with the pool when the target's grid is reused
    CCGridBase* pNewGrid = getGrid();
    // The call above makes a grid for this action; this one reads the grid the node already holds,
    // which may be null.
    CCGridBase* pTargetGrid = m_pTarget->getGrid();

    // The old grid is kept only if all of this holds: a reuse count above 0, still active, exactly
    // the same class (typeid does not accept a subclass) and an equal size, compared without
    // tolerance. A 15 x 10 grid marked for reuse is not taken over by a 16 x 10 action. The new
    // grid has to exist by now because its class is what the old one is compared with.
    if (pTargetGrid != NULL && pTargetGrid->getReuseGrid() > 0 && pTargetGrid->isActive() && pNewGrid != NULL &&
        typeid(*pTargetGrid) == typeid(*pNewGrid) && pTargetGrid->getGridSize().width == m_sGridSize.width &&
        pTargetGrid->getGridSize().height == m_sGridSize.height) {
        pTargetGrid->reuse();
        return;
    }

    // a grid marked for reuse that this action cannot go on with is replaced like any other
    if (pNewGrid == NULL) {
        // Reached when getGrid() gives null, as in the base class. It returns before the old grid
        // is touched, so the target keeps that grid in the state it was in.
        fprintf(stderr, "Pel2d: a grid action has no grid of %g x %g to draw through; it changes nothing\n",
                m_sGridSize.width, m_sGridSize.height);
        return;
    }
    // The old grid is switched off while the node still holds it, because setGrid() puts the new
    // one in its place.
    if (pTargetGrid != NULL && pTargetGrid->isActive()) {
        pTargetGrid->setActive(false);
    }
    m_pTarget->setGrid(pNewGrid);
    m_pTarget->getGrid()->setActive(true);
}

// The wrapper is handed this very object, not a copy.
CCActionInterval* CCGridAction::reverse(void) { return CCReverseTime::create(this); }

CCGridBase* CCGridAction::getGrid(void) { return NULL; }

// CCGrid3DAction ----------------------------------------------------------------------------------

CCGrid3DAction* CCGrid3DAction::create(float duration, const CCSize& gridSize) {
    return action_factory::createIf<CCGrid3DAction>(
        [&](CCGrid3DAction* p) { return p->initWithDuration(duration, gridSize); });
}

CCObject* CCGrid3DAction::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCGrid3DAction, CCGridAction>(this, pZone);
}

// The size is read at each call, so setGridSize() takes effect at the next start and not on a grid
// already installed.
CCGridBase* CCGrid3DAction::getGrid(void) { return CCGrid3D::create(m_sGridSize); }

// Looked up at every access because another grid action may have replaced the node's grid
// meanwhile. Null before the first start, without a grid, or with a grid of the other kind.
CCGrid3D* CCGrid3DAction::targetGrid(void) {
    return m_pTarget != NULL ? dynamic_cast<CCGrid3D*>(m_pTarget->getGrid()) : NULL;
}

ccVertex3F CCGrid3DAction::vertex(const CCPoint& position) {
    CCGrid3D* pGrid = targetGrid();
    return pGrid != NULL ? pGrid->vertex(position) : vertex3(0, 0, 0);
}

ccVertex3F CCGrid3DAction::originalVertex(const CCPoint& position) {
    CCGrid3D* pGrid = targetGrid();
    return pGrid != NULL ? pGrid->originalVertex(position) : vertex3(0, 0, 0);
}

void CCGrid3DAction::setVertex(const CCPoint& position, const ccVertex3F& vertex) {
    CCGrid3D* pGrid = targetGrid();
    if (pGrid != NULL) {
        pGrid->setVertex(position, vertex);
    }
}

// CCTiledGrid3DAction -----------------------------------------------------------------------------

CCTiledGrid3DAction* CCTiledGrid3DAction::create(float duration, const CCSize& gridSize) {
    return action_factory::createIf<CCTiledGrid3DAction>(
        [&](CCTiledGrid3DAction* p) { return p->initWithDuration(duration, gridSize); });
}

CCObject* CCTiledGrid3DAction::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCTiledGrid3DAction, CCGridAction>(this, pZone);
}

CCGridBase* CCTiledGrid3DAction::getGrid(void) { return CCTiledGrid3D::create(m_sGridSize); }

CCTiledGrid3D* CCTiledGrid3DAction::targetGrid(void) {
    return m_pTarget != NULL ? dynamic_cast<CCTiledGrid3D*>(m_pTarget->getGrid()) : NULL;
}

ccQuad3 CCTiledGrid3DAction::tile(const CCPoint& position) {
    CCTiledGrid3D* pGrid = targetGrid();
    return pGrid != NULL ? pGrid->tile(position) : ccQuad3();
}

ccQuad3 CCTiledGrid3DAction::originalTile(const CCPoint& position) {
    CCTiledGrid3D* pGrid = targetGrid();
    return pGrid != NULL ? pGrid->originalTile(position) : ccQuad3();
}

void CCTiledGrid3DAction::setTile(const CCPoint& position, const ccQuad3& coords) {
    CCTiledGrid3D* pGrid = targetGrid();
    if (pGrid != NULL) {
        pGrid->setTile(position, coords);
    }
}

// Amplitude wrappers ------------------------------------------------------------------------------

template <typename T>
CCAmplitudeAction<T>::~CCAmplitudeAction(void) {
    // The field is still null when initWithAction() refused its arguments, and the macro skips
    // null, so create() can delete such an object.
    CC_SAFE_RELEASE(m_pOther);
}

// T is the concrete wrapper class, so a subclass gets a create() and a copy of its own type and
// has to write only update().
template <typename T>
T* CCAmplitudeAction<T>::create(CCAction* pAction, float duration) {
    return action_factory::createIf<T>([&](T* p) { return p->initWithAction(pAction, duration); });
}

template <typename T>
bool CCAmplitudeAction<T>::initWithAction(CCAction* pAction, float duration) {
    if (pAction == NULL || !CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    // Every initialisation resets the rate, so setRate() has to come afterwards, as in
    // copyWithZone().
    m_fRate = 1.0f;
    action_factory::assignRetained(m_pOther, pAction);
    return true;
}

template <typename T>
CCObject* CCAmplitudeAction<T>::copyWithZone(CCZone* pZone) {
    CCCopyScope<T> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    // The other action is copied too, so the two wrappers do not drive one shared action. The
    // autorelease balances the reference copy() hands over; initWithAction() takes its own.
    scope.copy->initWithAction(static_cast<CCAction*>(m_pOther->copy()->autorelease()), m_fDuration);
    scope.copy->setRate(m_fRate);
    return scope.copy;
}

template <typename T>
void CCAmplitudeAction<T>::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_pOther->startWithTarget(pTarget);
}

template <typename T>
CCActionInterval* CCAmplitudeAction<T>::reverse(void) {
    CCFiniteTimeAction* pFinite = dynamic_cast<CCFiniteTimeAction*>(m_pOther);
    // When the other action's reverse is null, create() refuses it and the result is null as well.
    return pFinite != NULL ? T::create(pFinite->reverse(), m_fDuration) : NULL;
}

// The factor goes in first, so that the update that follows already works with it. An action that
// is not an interval action gets only the time.
template <typename T>
void CCAmplitudeAction<T>::updateOther(float factor, float time) {
    CCActionInterval* pInterval = dynamic_cast<CCActionInterval*>(m_pOther);
    if (pInterval != NULL) {
        pInterval->setAmplitudeRate(factor);
    }
    m_pOther->update(time);
}

// The template's members are defined in this source and not in the header, so these lines emit
// them for other sources. A further wrapper class needs its own line here, or its users fail to
// link.
template class CCAmplitudeAction<CCAccelAmplitude>;
template class CCAmplitudeAction<CCDeccelAmplitude>;
template class CCAmplitudeAction<CCAccelDeccelAmplitude>;

void CCAccelAmplitude::update(float time) { updateOther(powf(time, m_fRate), time); }

// With rate 2, t = 0.25 gives 0.75^2 = 0.5625. A rate of 0 gives 1 at all times, which is the full
// amplitude throughout.
void CCDeccelAmplitude::update(float time) { updateOther(powf(1 - time, m_fRate), time); }

void CCAccelDeccelAmplitude::update(float time) {
    // f climbs from 0 to 1 at t = 0.5 and is mirrored after that: t = 0.25 gives 0.5, and t = 0.75
    // gives 1.5, folded back to 0.5.
    float f = time * 2;
    if (f > 1) {
        f = 1 - (f - 1);
    }
    updateOther(powf(f, m_fRate), time);
}

// CCStopGrid, CCReuseGrid -------------------------------------------------------------------------

CCStopGrid* CCStopGrid::create(void) {
    return action_factory::createIf<CCStopGrid>([](CCStopGrid*) { return true; });
}

CCObject* CCStopGrid::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCStopGrid, CCActionInstant>(this, pZone);
}

// A grid switched off here no longer meets the active test in CCGridAction::startWithTarget(), so
// the next grid action installs a new one even if reuses were left.
void CCStopGrid::startWithTarget(CCNode* pTarget) {
    CCActionInstant::startWithTarget(pTarget);
    CCGridBase* pGrid = m_pTarget->getGrid();
    if (pGrid != NULL && pGrid->isActive()) {
        pGrid->setActive(false);
    }
}

CCReuseGrid* CCReuseGrid::create(int times) {
    return action_factory::createIf<CCReuseGrid>([&](CCReuseGrid* p) { return p->initWithTimes(times); });
}

bool CCReuseGrid::initWithTimes(int times) {
    m_nTimes = times;
    return true;
}

CCObject* CCReuseGrid::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCReuseGrid> scope(pZone);
    CCActionInstant::copyWithZone(pZone);
    scope.copy->initWithTimes(m_nTimes);
    return scope.copy;
}

void CCReuseGrid::startWithTarget(CCNode* pTarget) {
    CCActionInstant::startWithTarget(pTarget);
    CCGridBase* pGrid = m_pTarget->getGrid();
    if (pGrid != NULL && pGrid->isActive()) {
        // The count is added to, not set: two of these with 1 each, run before the next grid
        // action, leave 2 more. A missing or inactive grid is not marked.
        pGrid->setReuseGrid(pGrid->getReuseGrid() + m_nTimes);
    }
}

NS_CC_END
