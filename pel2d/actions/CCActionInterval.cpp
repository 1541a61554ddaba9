// The interval action's time base and the composition actions.
#include "CCActionInterval.h"

#include <cfloat>
#include <cmath>

#include "CCActionFactory.h"
#include "CCActionInstant.h"
#include "base_nodes/CCNode.h"

// Turns elapsed frame time into a progress fraction from 0 to 1 and builds sequences, spawns,
// repeats, delays and time reversals on it. The outermost action is advanced through step, which
// clamps the fraction and calls update; a composition then hands its parts a rescaled fraction
// through their update, so the parts' own elapsed time does not advance. startWithTarget must come
// before the first update, because it sets the split points, deadlines and counters that update
// reads. Compositions retain their parts and copy them deeply, so a copy shares no progress with
// its original. The endless repeat differs: it steps its inner action directly.
NS_CC_BEGIN

namespace {

// Builds a left-nested chain of pairs from the list: ((a0, a1), a2) ...; a lone action is
// paired with an ExtraAction. Null for a null first action.
template <typename Pair>
Pair* chainFromList(CCFiniteTimeAction* pAction1, va_list args) {
    if (pAction1 == NULL) {
        return NULL;
    }
    CCFiniteTimeAction* pPrev = pAction1;
    bool bOneAction = true;
    for (;;) {
        // Only a NULL ends the reading, so the caller's list has to finish with one.
        CCFiniteTimeAction* pNow = va_arg(args, CCFiniteTimeAction*);
        if (pNow == NULL) {
            break;
        }
        pPrev = Pair::createWithTwoActions(pPrev, pNow);
        bOneAction = false;
    }
    if (bOneAction) {
        return Pair::createWithTwoActions(pPrev, ExtraAction::create());
    }
    // The cast holds because at least one pairing has happened here, so pPrev is a Pair and no
    // longer the caller's first action.
    return static_cast<Pair*>(pPrev);
}

// Same left-nested chain as chainFromList, but from an array; a null or empty array gives null.
// The elements are cast unchecked, so they must all be finite-time actions.
template <typename Pair>
Pair* chainFromArray(CCArray* arrayOfActions) {
    unsigned int count = arrayOfActions != NULL ? arrayOfActions->count() : 0;
    if (count == 0) {
        return NULL;
    }
    CCFiniteTimeAction* pPrev = static_cast<CCFiniteTimeAction*>(arrayOfActions->objectAtIndex(0));
    if (count == 1) {
        return Pair::createWithTwoActions(pPrev, ExtraAction::create());
    }
    for (unsigned int i = 1; i < count; ++i) {
        pPrev = Pair::createWithTwoActions(pPrev, static_cast<CCFiniteTimeAction*>(arrayOfActions->objectAtIndex(i)));
    }
    return static_cast<Pair*>(pPrev);
}

// An autoreleased deep copy of a part, for a composition's copy.
template <typename T>
T* autoreleasedCopy(T* pAction) {
    // copy() hands over a reference of its own; autorelease gives that one up later, which leaves
    // the retain made by the composition's init as the lasting one.
    return static_cast<T*>(pAction->copy()->autorelease());
}

}  // namespace

// CCActionInterval ------------------------------------------------------------------------------

CCActionInterval* CCActionInterval::create(float d) { return action_factory::createInitialised<CCActionInterval>(d); }

// Also rewinds the clock, so an action initialised again, or a fresh copy, begins at elapsed time
// 0.
bool CCActionInterval::initWithDuration(float d) {
    m_fDuration = d;
    // a duration of 0 would divide by zero in step
    if (m_fDuration == 0) {
        m_fDuration = FLT_EPSILON;
    }
    m_elapsed = 0;
    m_bFirstTick = true;
    return true;
}

CCObject* CCActionInterval::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCActionInterval> scope(pZone);
    CCFiniteTimeAction::copyWithZone(pZone);
    scope.copy->initWithDuration(m_fDuration);
    return scope.copy;
}

// Compares time and not progress: an action of length FLT_EPSILON is not done after its first
// step, which leaves the elapsed time at 0, but is done after the next one with a normal dt.
bool CCActionInterval::isDone(void) { return m_elapsed >= m_fDuration; }

// The first step after a start ignores dt, so the action begins exactly at 0 however long the
// frame before it was. With a duration of 2 and steps of 0.5, update receives 0, 0.25, 0.5 and so
// on.
void CCActionInterval::step(float dt) {
    if (m_bFirstTick) {
        m_bFirstTick = false;
        m_elapsed = 0;
    } else {
        m_elapsed += dt;
    }

    // The lower bound on the divisor also covers a negative duration, which initWithDuration lets
    // through.
    float q = m_elapsed / (m_fDuration > FLT_EPSILON ? m_fDuration : FLT_EPSILON);
    // written out so that a quotient that is not a number gives 1
    float upper = q < 1.0f ? q : 1.0f;
    this->update(upper > 0.0f ? upper : 0.0f);
}

// Arms the first tick again, which lets the same object be run repeatedly, as the repeats below do
// with their inner action.
void CCActionInterval::startWithTarget(CCNode* pTarget) {
    CCFiniteTimeAction::startWithTarget(pTarget);
    m_elapsed = 0.0f;
    m_bFirstTick = true;
}

// A plain interval has nothing to play backwards, so it answers null; the sequence, spawn,
// repeats, delay and time reversal below override this.
CCActionInterval* CCActionInterval::reverse(void) { return NULL; }

// ExtraAction -----------------------------------------------------------------------------------

ExtraAction* ExtraAction::create() {
    ExtraAction* pRet = new ExtraAction();
    pRet->autorelease();
    return pRet;
}

CCObject* ExtraAction::copyWithZone(CCZone* pZone) {
    CCCopyScope<ExtraAction> scope(pZone);
    CCFiniteTimeAction::copyWithZone(pZone);
    return scope.copy;
}

// Doing nothing is its own reverse, so a lone action padded with this filler can still be reversed
// as a pair.
ExtraAction* ExtraAction::reverse(void) { return ExtraAction::create(); }

void ExtraAction::update(float time) { CC_UNUSED_PARAM(time); }

void ExtraAction::step(float dt) { CC_UNUSED_PARAM(dt); }

// CCSequence ------------------------------------------------------------------------------------

CCSequence* CCSequence::createWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo) {
    return action_factory::createIf<CCSequence>(
        [&](CCSequence* p) { return p->initWithTwoActions(pActionOne, pActionTwo); });
}

CCSequence* CCSequence::create(CCFiniteTimeAction* pAction1, ...) {
    va_list params;
    va_start(params, pAction1);
    CCSequence* pRet = createWithVariableList(pAction1, params);
    va_end(params);
    return pRet;
}

CCSequence* CCSequence::createWithVariableList(CCFiniteTimeAction* pAction1, va_list args) {
    return chainFromList<CCSequence>(pAction1, args);
}

CCSequence* CCSequence::create(CCArray* arrayOfActions) { return chainFromArray<CCSequence>(arrayOfActions); }

// Both actions must be non-null, as their durations are read first. Two instant parts add up to 0,
// which initWithDuration raises to FLT_EPSILON, so the division in startWithTarget stays defined.
bool CCSequence::initWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo) {
    CCActionInterval::initWithDuration(pActionOne->getDuration() + pActionTwo->getDuration());
    m_pActions[0] = pActionOne;
    pActionOne->retain();
    m_pActions[1] = pActionTwo;
    pActionTwo->retain();
    return true;
}

CCSequence::~CCSequence(void) {
    CC_SAFE_RELEASE(m_pActions[0]);
    CC_SAFE_RELEASE(m_pActions[1]);
}

CCObject* CCSequence::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCSequence> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    scope.copy->initWithTwoActions(autoreleasedCopy(m_pActions[0]), autoreleasedCopy(m_pActions[1]));
    return scope.copy;
}

void CCSequence::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // The split is the first part's share of the whole: parts of 1 and 3 seconds give 0.25. An
    // instant first part gives 0, so the first update at 0 already goes on to the second part.
    m_split = m_pActions[0]->getDuration() / m_fDuration;
    // -1 means that neither part has been started in this run.
    m_last = -1;
}

void CCSequence::stop(void) {
    // Only the part entered last can still be running; update has already stopped the other one
    // when it crossed the split.
    if (m_last != -1) {
        m_pActions[m_last]->stop();
    }
    CCActionInterval::stop();
}

// Finds the part that t falls in, finishes the part being left, then starts or continues the found
// one with its own fraction. With a split of 0.25, t = 0.125 gives the first part 0.5, and t =
// 0.625 gives the second (0.625 - 0.25) / 0.75 = 0.5.
void CCSequence::update(float t) {
    int found = 0;
    float new_t = 0.0f;

    if (t < m_split) {
        found = 0;
        // With a split of 0 this branch is reached only by a negative t; the test avoids dividing
        // by zero.
        new_t = m_split != 0 ? t / m_split : 1;
    } else {
        // also when t is not a number; t equal to the split starts the second part at 0
        found = 1;
        // A split of 1 means the second part has no length, and (t - 1) / (1 - 1) would be
        // undefined, so it is taken as complete.
        new_t = m_split == 1 ? 1 : (t - m_split) / (1 - m_split);
    }

    if (found == 1) {
        if (m_last == -1) {
            // the first part never ran (zero length, or the first frame already past it)
            m_pActions[0]->startWithTarget(m_pTarget);
            // The first part must reach its end value before the second is started below, because
            // the second may read the target's state when it starts. This also keeps a long frame
            // from skipping an instant first part.
            m_pActions[0]->update(1.0f);
            m_pActions[0]->stop();
        } else if (m_last == 0) {
            m_pActions[0]->update(1.0f);
            m_pActions[0]->stop();
        }
    } else if (m_last == 1) {
        // time ran backwards (inside a reverse-time action)
        m_pActions[1]->update(0);
        m_pActions[1]->stop();
    }

    // an instant part runs once per entry into its half
    if (found == m_last && m_pActions[found]->isDone()) {
        // An instant action always reports done, so it is not run again while t stays in its half.
        // A repeat that has finished its count is left alone in the same way, whereas a part using
        // the interval's own isDone keeps receiving updates, since only step advances its elapsed
        // time.
        return;
    }

    if (found != m_last) {
        m_pActions[found]->startWithTarget(m_pTarget);
    }
    m_pActions[found]->update(new_t);
    m_last = found;
}

CCActionInterval* CCSequence::reverse(void) {
    // The parts change places as well as direction: A then B becomes reversed B, then reversed A.
    // Both parts must therefore have a non-null reverse.
    return CCSequence::createWithTwoActions(m_pActions[1]->reverse(), m_pActions[0]->reverse());
}

// CCSpawn ---------------------------------------------------------------------------------------

CCSpawn* CCSpawn::create(CCFiniteTimeAction* pAction1, ...) {
    va_list params;
    va_start(params, pAction1);
    CCSpawn* pRet = createWithVariableList(pAction1, params);
    va_end(params);
    return pRet;
}

CCSpawn* CCSpawn::createWithVariableList(CCFiniteTimeAction* pAction1, va_list args) {
    return chainFromList<CCSpawn>(pAction1, args);
}

CCSpawn* CCSpawn::create(CCArray* arrayOfActions) { return chainFromArray<CCSpawn>(arrayOfActions); }

CCSpawn* CCSpawn::createWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2) {
    return action_factory::createIf<CCSpawn>([&](CCSpawn* p) { return p->initWithTwoActions(pAction1, pAction2); });
}

bool CCSpawn::initWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2) {
    float d1 = pAction1->getDuration();
    float d2 = pAction2->getDuration();

    CCActionInterval::initWithDuration(d1 >= d2 ? d1 : d2);

    m_pOne = pAction1;
    m_pTwo = pAction2;
    // the shorter action finishes at its own time and then waits
    if (d1 > d2) {
        // Padding makes both sides equally long, so update can pass one fraction to both. Lengths
        // of 3 and 1 turn the second action into a sequence of itself and a delay of 2, with a
        // split of 1/3. An instant action padded this way gets a split of 0 and runs on the first
        // update.
        m_pTwo = CCSequence::createWithTwoActions(pAction2, CCDelayTime::create(d1 - d2));
    } else if (d1 < d2) {
        m_pOne = CCSequence::createWithTwoActions(pAction1, CCDelayTime::create(d2 - d1));
    }
    // Retained only after the padding, so that the autoreleased wrapper is what gets held; the
    // wrapper in turn retains the caller's action.
    m_pOne->retain();
    m_pTwo->retain();
    return true;
}

CCSpawn::~CCSpawn(void) {
    CC_SAFE_RELEASE(m_pOne);
    CC_SAFE_RELEASE(m_pTwo);
}

CCObject* CCSpawn::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCSpawn> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    // The parts passed on are already padded to equal length, so init normally adds no further
    // delay.
    scope.copy->initWithTwoActions(autoreleasedCopy(m_pOne), autoreleasedCopy(m_pTwo));
    return scope.copy;
}

void CCSpawn::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_pOne->startWithTarget(pTarget);
    m_pTwo->startWithTarget(pTarget);
}

void CCSpawn::stop(void) {
    m_pOne->stop();
    m_pTwo->stop();
    CCActionInterval::stop();
}

// The order matters when both actions set the same property: the second one writes last and wins.
void CCSpawn::update(float time) {
    if (m_pOne != NULL) {
        m_pOne->update(time);
    }
    if (m_pTwo != NULL) {
        m_pTwo->update(time);
    }
}

// Reversing the padded parts puts the delay first. With lengths 3 and 1, the short action's
// reverse waits 2 seconds and ends together with the long one, a true mirror of the original.
CCActionInterval* CCSpawn::reverse(void) { return CCSpawn::createWithTwoActions(m_pOne->reverse(), m_pTwo->reverse()); }

// CCRepeat --------------------------------------------------------------------------------------

CCRepeat* CCRepeat::create(CCFiniteTimeAction* pAction, unsigned int times) {
    return action_factory::createIf<CCRepeat>([&](CCRepeat* p) { return p->initWithAction(pAction, times); });
}

bool CCRepeat::initWithAction(CCFiniteTimeAction* pAction, unsigned int times) {
    // Four runs of 0.5 seconds give 2. An instant action or a count of 0 gives 0, which
    // initWithDuration raises to FLT_EPSILON.
    float d = pAction->getDuration() * static_cast<float>(times);
    if (!CCActionInterval::initWithDuration(d)) {
        return false;
    }
    // the count is kept as given: an instant action does nothing when started, so all of
    // its runs happen in update
    m_uTimes = times;
    m_pInnerAction = pAction;
    pAction->retain();
    // True only for the action itself: a sequence made of instant actions is an interval action
    // and counts as not instant.
    m_bActionInstant = dynamic_cast<CCActionInstant*>(pAction) != NULL;
    m_uTotal = 0;
    return true;
}

// Replaces the inner action alone; the total duration, the count and the instant flag keep the
// values initWithAction gave them.
void CCRepeat::setInnerAction(CCFiniteTimeAction* pAction) { action_factory::assignRetained(m_pInnerAction, pAction); }

CCRepeat::~CCRepeat(void) { CC_SAFE_RELEASE(m_pInnerAction); }

CCObject* CCRepeat::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCRepeat> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    scope.copy->initWithAction(autoreleasedCopy(m_pInnerAction), m_uTimes);
    return scope.copy;
}

void CCRepeat::startWithTarget(CCNode* pTarget) {
    m_uTotal = 0;
    // The deadline of the first repetition, as a fraction of the whole: 0.25 for four runs. For an
    // instant action it is 0.
    m_fNextDt = m_pInnerAction->getDuration() / m_fDuration;
    CCActionInterval::startWithTarget(pTarget);
    m_pInnerAction->startWithTarget(pTarget);
}

void CCRepeat::stop(void) {
    m_pInnerAction->stop();
    CCActionInterval::stop();
}

// Completes each repetition whose deadline has passed, then shows the progress of the current one.
// With four runs, t = 0.6 passes the deadlines 0.25 and 0.5, so two runs are counted, the deadline
// becomes 0.75 and the third run gets (0.6 - 0.5) / 0.25 = 0.4.
void CCRepeat::update(float t) {
    if (t >= m_fNextDt) {
        float share = m_pInnerAction->getDuration() / m_fDuration;
        // The count bounds the loop for an instant action, whose share of 0 never moves the
        // deadline; all its runs happen in the first update with t above 0.
        while (t > m_fNextDt && m_uTotal < m_uTimes) {
            m_pInnerAction->update(1.0f);
            m_uTotal++;
            m_pInnerAction->stop();
            // Restarting from the state the last run left behind is what lets relative movements
            // add up over the repetitions.
            m_pInnerAction->startWithTarget(m_pTarget);
            m_fNextDt += share;
        }

        // a final step exactly on the last deadline completes the last repetition
        if (t >= 1.0f && m_uTotal < m_uTimes) {
            m_uTotal++;
        }

        // an instant inner action has no progress to hand on
        if (!m_bActionInstant) {
            if (m_uTotal == m_uTimes) {
                m_pInnerAction->update(1);
                m_pInnerAction->stop();
            } else if (share > 0) {
                // progress into the repetition that has just begun
                m_pInnerAction->update((t - (m_fNextDt - share)) / share);
            }
        }
    } else {
        // Before the deadline the fractional part is the current run's progress: with four runs, t
        // = 0.7 gives 2.8 and so 0.8.
        m_pInnerAction->update(fmodf(t * static_cast<float>(m_uTimes), 1.0f));
    }
}

// Goes by completed runs instead of elapsed time, so the action cannot end before its last run is
// counted. A count of 0 is done at once.
bool CCRepeat::isDone(void) { return m_uTotal == m_uTimes; }

CCActionInterval* CCRepeat::reverse(void) { return CCRepeat::create(m_pInnerAction->reverse(), m_uTimes); }

// CCRepeatForever -------------------------------------------------------------------------------

CCRepeatForever::~CCRepeatForever() { CC_SAFE_RELEASE(m_pInnerAction); }

CCRepeatForever* CCRepeatForever::create(CCActionInterval* pAction) {
    return action_factory::createIf<CCRepeatForever>([&](CCRepeatForever* p) { return p->initWithAction(pAction); });
}

// The action must be non-null. No duration is set here, as an endless action has no end to measure
// against.
bool CCRepeatForever::initWithAction(CCActionInterval* pAction) {
    pAction->retain();
    m_pInnerAction = pAction;
    return true;
}

void CCRepeatForever::setInnerAction(CCActionInterval* pAction) {
    action_factory::assignRetained(m_pInnerAction, pAction);
}

CCObject* CCRepeatForever::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCRepeatForever> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    scope.copy->initWithAction(autoreleasedCopy(m_pInnerAction));
    return scope.copy;
}

void CCRepeatForever::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_pInnerAction->startWithTarget(pTarget);
}

void CCRepeatForever::step(float dt) {
    m_pInnerAction->step(dt);
    // At most one restart happens per call. If the carried time exceeds a whole cycle, it stays in
    // the inner action's elapsed time and the next call carries on from it.
    if (m_pInnerAction->isDone()) {
        // the time beyond the end of this cycle is carried into the next
        float diff = m_pInnerAction->getElapsed() - m_pInnerAction->getDuration();
        m_pInnerAction->startWithTarget(m_pTarget);
        // Uses up the first tick, which ignores its dt; without it the carried time would be lost
        // and the cycles would drift. An inner duration of 1 reaching 1.2 restarts and continues
        // at 0.2.
        m_pInnerAction->step(0.0f);
        m_pInnerAction->step(diff);
    }
}

bool CCRepeatForever::isDone() { return false; }

CCActionInterval* CCRepeatForever::reverse() { return CCRepeatForever::create(m_pInnerAction->reverse()); }

// CCDelayTime -----------------------------------------------------------------------------------

CCDelayTime* CCDelayTime::create(float d) { return action_factory::createInitialised<CCDelayTime>(d); }

CCObject* CCDelayTime::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCDelayTime> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    return scope.copy;
}

// The waiting comes entirely from the duration, which holds back whatever follows in a sequence.
void CCDelayTime::update(float time) { CC_UNUSED_PARAM(time); }

// Waiting is the same in both directions, so the reverse is a new delay of equal length.
CCActionInterval* CCDelayTime::reverse(void) { return CCDelayTime::create(m_fDuration); }

// CCReverseTime ---------------------------------------------------------------------------------

CCReverseTime* CCReverseTime::create(CCFiniteTimeAction* pAction) {
    return action_factory::createIf<CCReverseTime>([&](CCReverseTime* p) { return p->initWithAction(pAction); });
}

// Takes over the other action's duration, so both run at the same pace; the action must be
// non-null.
bool CCReverseTime::initWithAction(CCFiniteTimeAction* pAction) {
    if (!CCActionInterval::initWithDuration(pAction->getDuration())) {
        return false;
    }
    CC_SAFE_RELEASE(m_pOther);
    m_pOther = pAction;
    pAction->retain();
    return true;
}

CCReverseTime::~CCReverseTime(void) { CC_SAFE_RELEASE(m_pOther); }

CCObject* CCReverseTime::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCReverseTime> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    scope.copy->initWithAction(autoreleasedCopy(m_pOther));
    return scope.copy;
}

void CCReverseTime::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // The other action is started in the ordinary way and needs no reverse of its own, because
    // only the fraction it receives is mirrored.
    m_pOther->startWithTarget(pTarget);
}

void CCReverseTime::stop(void) {
    m_pOther->stop();
    CCActionInterval::stop();
}

void CCReverseTime::update(float time) {
    if (m_pOther != NULL) {
        // A progress of 0.25 becomes 0.75. The first update therefore puts the other action at its
        // end, and a sequence inside crosses its split from the second part back to the first.
        m_pOther->update(1 - time);
    }
}

CCActionInterval* CCReverseTime::reverse(void) {
    // Reversing twice gives the forward action. A copy is handed out so that running it does not
    // disturb the one held here.
    CCFiniteTimeAction* pForward = autoreleasedCopy(m_pOther);
    CCActionInterval* pInterval = dynamic_cast<CCActionInterval*>(pForward);
    if (pInterval != NULL) {
        return pInterval;
    }
    // an instant (or other finite) action is handed out as an interval action that runs it once
    return CCSequence::createWithTwoActions(pForward, ExtraAction::create());
}

// CCTargetedAction ------------------------------------------------------------------------------

CCTargetedAction::~CCTargetedAction() {
    CC_SAFE_RELEASE(m_pForcedTarget);
    CC_SAFE_RELEASE(m_pAction);
}

CCTargetedAction* CCTargetedAction::create(CCNode* pTarget, CCFiniteTimeAction* pAction) {
    return action_factory::createIf<CCTargetedAction>(
        [&](CCTargetedAction* p) { return p->initWithTarget(pTarget, pAction); });
}

// The action must be non-null, as its duration is read. The forced target is retained and so stays
// alive as long as it is held here.
bool CCTargetedAction::initWithTarget(CCNode* pTarget, CCFiniteTimeAction* pAction) {
    if (!CCActionInterval::initWithDuration(pAction->getDuration())) {
        return false;
    }
    CC_SAFE_RETAIN(pTarget);
    m_pForcedTarget = pTarget;
    CC_SAFE_RETAIN(pAction);
    m_pAction = pAction;
    return true;
}

void CCTargetedAction::setForcedTarget(CCNode* pForcedTarget) {
    action_factory::assignRetained(m_pForcedTarget, pForcedTarget);
}

CCObject* CCTargetedAction::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCTargetedAction> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    // The copy acts on the same forced node, which is shared and not copied, but has its own copy
    // of the action.
    scope.copy->initWithTarget(m_pForcedTarget, autoreleasedCopy(m_pAction));
    return scope.copy;
}

// The node this action runs on is recorded as its own target, while the wrapped action is started
// on the forced one; update and stop then need no target of their own.
void CCTargetedAction::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_pAction->startWithTarget(m_pForcedTarget);
}

void CCTargetedAction::stop(void) { m_pAction->stop(); }

void CCTargetedAction::update(float time) { m_pAction->update(time); }

NS_CC_END
