// Timers and the scheduler's frame step.
#include "CCScheduler.h"

#include <cstdlib>

#include "CCDirector.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCSet.h"
#include "script_support/CCScriptSupport.h"
#include "support/data_support/ccCArray.h"
#include "uthash.h"
#include "utlist.h"

// Calls targets, timers and script handlers as frame time passes. One step runs the per-frame
// targets in rising priority, then the selector timers target by target, then the script timers,
// and last frees the per-frame entries dropped on the way. Two hash tables keyed by target
// pointer, one for per-frame calls and one for timers, hold at most one entry per target, and each
// entry retains its target. Callbacks may schedule and unschedule while the step runs: what is in
// use then is only marked or kept alive by an extra reference, and the step disposes of it
// afterwards.
NS_CC_BEGIN

// One per-frame entry, in one of the three priority lists (head's prev points at the tail).
typedef struct _listEntry {
    struct _listEntry* prev;
    struct _listEntry* next;
    CCObject* target;  // retained through the hash entry
    int priority;
    bool paused;
    // Set instead of freeing the entry while a step walks the lists; the end of the step frees it.
    bool markedForDeletion;
} tListEntry;

// Finds a target's per-frame entry and its list.
typedef struct _updateHashEntry {
    // Address of the list's head pointer, not the head itself, because deleting the first entry
    // has to change the head.
    tListEntry** list;
    tListEntry* entry;
    CCObject* target;  // retained
    UT_hash_handle hh;
} tHashUpdateEntry;

// A target's timers.
typedef struct _hashSelectorEntry {
    ccArray* timers;
    CCObject* target;  // retained
    // Index of the timer being stepped. Kept here rather than in a local variable so that an
    // unschedule from inside a callback can correct it.
    unsigned int timerIndex;
    // Set only while this timer's update runs, NULL otherwise; unscheduling compares against it to
    // see whether the timer is in use.
    CCTimer* currentTimer;
    // The current timer was unscheduled during its own update and carries one extra reference,
    // which the step releases.
    bool currentTimerSalvaged;
    // Holds for all timers of the target; the per-frame entry has a flag of its own.
    bool paused;
    UT_hash_handle hh;
} tHashTimerEntry;

// CCTimer --------------------------------------------------------------------------------------

CCTimer::CCTimer()
    : m_pTarget(NULL),
      m_fElapsed(-1.0f),
      m_bRunForever(false),
      m_bUseDelay(false),
      m_uTimesExecuted(0),
      m_uRepeat(0),
      m_fDelay(0.0f),
      m_fInterval(0.0f),
      m_pfnSelector(NULL),
      m_nScriptHandler(0) {}

CCTimer* CCTimer::timerWithTarget(CCObject* pTarget, ScheduleSelector pfnSelector) {
    return timerWithTarget(pTarget, pfnSelector, 0.0f);
}

// The timer is autoreleased and does not retain the target, so the caller must keep the target
// alive as long as the timer runs.
CCTimer* CCTimer::timerWithTarget(CCObject* pTarget, ScheduleSelector pfnSelector, float fSeconds) {
    CCTimer* pTimer = new CCTimer();
    pTimer->initWithTarget(pTarget, pfnSelector, fSeconds, kTimerRepeatForever, 0.0f);
    pTimer->autorelease();
    return pTimer;
}

CCTimer* CCTimer::timerWithScriptHandler(int nHandler, float fSeconds) {
    CCTimer* pTimer = new CCTimer();
    pTimer->initWithScriptHandler(nHandler, fSeconds);
    pTimer->autorelease();
    return pTimer;
}

// Leaves target, selector and repeat values as the constructor set them. Such a timer therefore
// counts as limited with 0 repeats, yet goes on firing: the unschedule at the end of update()
// ignores a NULL selector and target.
bool CCTimer::initWithScriptHandler(int nHandler, float seconds) {
    m_nScriptHandler = nHandler;
    m_fElapsed = -1.0f;
    m_fInterval = seconds;
    return true;
}

bool CCTimer::initWithTarget(CCObject* pTarget, ScheduleSelector pfnSelector) {
    return initWithTarget(pTarget, pfnSelector, 0.0f, kTimerRepeatForever, 0.0f);
}

// nRepeat counts the runs after the first, so 0 means one run and 2 means three.
// kTimerRepeatForever turns the counting off, and a delay of 0 or less means no delay.
bool CCTimer::initWithTarget(CCObject* pTarget, ScheduleSelector pfnSelector, float fSeconds, unsigned int nRepeat,
                             float fDelay) {
    m_pTarget = pTarget;
    m_pfnSelector = pfnSelector;
    m_fElapsed = -1.0f;
    m_fInterval = fSeconds;
    m_fDelay = fDelay;
    m_bUseDelay = fDelay > 0.0f;
    m_uRepeat = nRepeat;
    m_bRunForever = nRepeat == kTimerRepeatForever;
    return true;
}

// Hands the callback the time gathered since the last run, not the nominal interval; update()
// therefore resets m_fElapsed only after this call.
void CCTimer::fire() {
    if (m_pTarget != NULL && m_pfnSelector != NULL) {
        (m_pTarget->*m_pfnSelector)(m_fElapsed);
    }
    if (m_nScriptHandler != 0) {
        CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        if (engine != NULL) {
            engine->executeSchedule(m_nScriptHandler, m_fElapsed);
        }
    }
}

// Fires at most once per call, however large dt is. The callback may unschedule this very timer;
// the scheduler's extra reference keeps the object valid for the lines after fire().
void CCTimer::update(float dt) {
    // -1 marks a timer not yet started. The first call only starts the clock and drops its dt, so
    // even a timer with interval 0 first fires on the second call.
    if (m_fElapsed == -1.0f) {
        m_fElapsed = 0.0f;
        m_uTimesExecuted = 0;
        return;
    }

    // An endless timer needs no run count. With interval 0.1 and a dt of 0.25 it fires once,
    // passing 0.25, and starts again from 0; the extra 0.15 is not carried over.
    if (m_bRunForever && !m_bUseDelay) {
        m_fElapsed += dt;
        if (m_fElapsed >= m_fInterval) {
            fire();
            m_fElapsed = 0.0f;
        }
        return;
    }

    m_fElapsed += dt;
    if (m_bUseDelay) {
        if (m_fElapsed >= m_fDelay) {
            fire();
            // The time beyond the delay counts towards the first interval: with delay 2 and 2.1
            // elapsed, 0.1 is kept.
            m_fElapsed = m_fElapsed - m_fDelay;
            m_uTimesExecuted += 1;
            // From now on the interval decides; an endless timer takes the short branch above from
            // the next call.
            m_bUseDelay = false;
        }
    } else if (m_fElapsed >= m_fInterval) {
        fire();
        m_fElapsed = 0.0f;
        m_uTimesExecuted += 1;
    }

    // With m_uRepeat 1 the first run gives 1 > 1, false, and the second gives 2 > 1, so the timer
    // ends after two runs.
    if (!m_bRunForever && m_uTimesExecuted > m_uRepeat) {
        CCDirector::sharedDirector()->getScheduler()->unscheduleSelector(m_pfnSelector, m_pTarget);
    }
}

// CCScheduler ----------------------------------------------------------------------------------

CCScheduler::CCScheduler(void)
    : m_fTimeScale(1.0f),
      m_pUpdatesNegList(NULL),
      m_pUpdates0List(NULL),
      m_pUpdatesPosList(NULL),
      m_pHashForUpdates(NULL),
      m_pHashForTimers(NULL),
      m_pCurrentTarget(NULL),
      m_bCurrentTargetSalvaged(false),
      m_bUpdateHashLocked(false),
      m_pScriptHandlerEntries(NULL) {}

// Must not run inside a step, because unscheduling would then only mark the per-frame entries and
// leave them to that step.
CCScheduler::~CCScheduler(void) {
    unscheduleAll();
    CC_SAFE_RELEASE(m_pScriptHandlerEntries);
}

// The target pointer is copied first because pElement is freed before the release. Not to be
// called for the entry being stepped, which update() still reads.
void CCScheduler::removeHashElement(_hashSelectorEntry* pElement) {
    CCObject* target = pElement->target;
    ccArrayFree(pElement->timers);
    HASH_DEL(m_pHashForTimers, pElement);
    free(pElement);
    // the target goes last, so that a target destroyed by this release is in no table
    target->release();
}

void CCScheduler::scheduleSelector(ScheduleSelector pfnSelector, CCObject* pTarget, float fInterval, bool bPaused) {
    scheduleSelector(pfnSelector, pTarget, fInterval, kTimerRepeatForever, 0.0f, bPaused);
}

// A selector is scheduled once per target. Scheduling it again changes only the interval; the new
// repeat and delay are ignored. Likewise bPaused counts only when the target gets its first timer
// entry; later timers follow the entry's state.
void CCScheduler::scheduleSelector(ScheduleSelector pfnSelector, CCObject* pTarget, float fInterval,
                                   unsigned int repeat, float delay, bool bPaused) {
    if (pTarget == NULL || pfnSelector == NULL) {
        return;
    }

    tHashTimerEntry* pElement = NULL;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, pElement);
    if (pElement == NULL) {
        // Zeroed memory matters: timers and currentTimer must start as NULL and the salvage flag
        // as false.
        pElement = static_cast<tHashTimerEntry*>(calloc(1, sizeof(*pElement)));
        if (pElement == NULL) {
            exit(-1);
        }
        pElement->target = pTarget;
        pTarget->retain();
        // The target field is the hash key, so it has to be set before this and must not change
        // while the entry is in the table.
        HASH_ADD_PTR(m_pHashForTimers, target, pElement);
        pElement->paused = bPaused;
    }

    if (pElement->timers == NULL) {
        pElement->timers = ccArrayNew(10);
    } else {
        for (unsigned int i = 0; i < pElement->timers->num; ++i) {
            CCTimer* timer = static_cast<CCTimer*>(pElement->timers->arr[i]);
            if (pfnSelector == timer->getSelector()) {
                timer->setInterval(fInterval);
                return;
            }
        }
        ccArrayEnsureExtraCapacity(pElement->timers, 1);
    }

    CCTimer* pTimer = new CCTimer();
    pTimer->initWithTarget(pTarget, pfnSelector, fInterval, repeat, delay);
    ccArrayAppendObject(pElement->timers, pTimer);
    // The array holds its own reference now and becomes the timer's only owner.
    pTimer->release();
}

// NULL arguments and unknown targets or selectors are ignored. Removing the last timer also drops
// the entry and with it the reference to the target.
void CCScheduler::unscheduleSelector(ScheduleSelector pfnSelector, CCObject* pTarget) {
    if (pTarget == NULL || pfnSelector == NULL) {
        return;
    }

    tHashTimerEntry* pElement = NULL;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, pElement);
    if (pElement == NULL || pElement->timers == NULL) {
        return;
    }

    for (unsigned int i = 0; i < pElement->timers->num; ++i) {
        CCTimer* pTimer = static_cast<CCTimer*>(pElement->timers->arr[i]);
        if (pfnSelector != pTimer->getSelector()) {
            continue;
        }
        // The timer is inside its own update, and the removal below would drop the array's
        // reference. The extra one keeps it alive until the step releases it; the flag prevents a
        // second retain.
        if (pTimer == pElement->currentTimer && !pElement->currentTimerSalvaged) {
            pElement->currentTimer->retain();
            pElement->currentTimerSalvaged = true;
        }
        ccArrayRemoveObjectAtIndex(pElement->timers, i, true);
        // the stepping loop adds 1: continue with the timer that moved into place i
        if (pElement->timerIndex >= i) {
            // Stepping B in A, B, C (index 1) and removing A gives index 0, and the loop's
            // increment then reaches C at 1. Removing the timer at index 0 wraps the unsigned
            // index to its maximum, and the increment brings it back to 0.
            pElement->timerIndex--;
        }
        if (pElement->timers->num == 0) {
            // The step still reads this entry, so it is only flagged here and removed once the
            // step has moved on.
            if (m_pCurrentTarget == pElement) {
                m_bCurrentTargetSalvaged = true;
            } else {
                removeHashElement(pElement);
            }
        }
        return;
    }
}

namespace {

// Allocated with malloc, so each field must be set here. The target is not retained at this point;
// addUpdateHashEntry does that for both entries.
tListEntry* newListEntry(CCObject* pTarget, int nPriority, bool bPaused) {
    tListEntry* pListElement = static_cast<tListEntry*>(malloc(sizeof(tListEntry)));
    if (pListElement == NULL) {
        exit(-1);
    }
    pListElement->target = pTarget;
    pListElement->priority = nPriority;
    pListElement->paused = bPaused;
    pListElement->next = pListElement->prev = NULL;
    pListElement->markedForDeletion = false;
    return pListElement;
}

}  // namespace

void CCScheduler::addUpdateHashEntry(tListEntry** ppList, tListEntry* pListElement) {
    tHashUpdateEntry* pHashElement = static_cast<tHashUpdateEntry*>(calloc(1, sizeof(*pHashElement)));
    if (pHashElement == NULL) {
        exit(-1);
    }
    pHashElement->target = pListElement->target;
    pListElement->target->retain();
    pHashElement->list = ppList;
    pHashElement->entry = pListElement;
    HASH_ADD_PTR(m_pHashForUpdates, target, pHashElement);
}

// Keeps the list sorted by rising priority. With 1 and 3 present, a new 2 stops at 3 and goes
// before it; a new 3 finds nothing greater and goes to the end.
void CCScheduler::priorityIn(tListEntry** ppList, CCObject* pTarget, int nPriority, bool bPaused) {
    tListEntry* pListElement = newListEntry(pTarget, nPriority, bPaused);

    // before the first entry of a greater priority: equal priorities keep scheduling order
    tListEntry* pElement = NULL;
    for (pElement = *ppList; pElement != NULL; pElement = pElement->next) {
        if (nPriority < pElement->priority) {
            break;
        }
    }
    if (pElement == NULL) {
        DL_APPEND(*ppList, pListElement);
    } else {
        DL_PREPEND_ELEM(*ppList, pElement, pListElement);
    }
    addUpdateHashEntry(ppList, pListElement);
}

// All entries here have priority 0, so appending keeps the scheduling order without a search.
void CCScheduler::appendIn(tListEntry** ppList, CCObject* pTarget, bool bPaused) {
    tListEntry* pListElement = newListEntry(pTarget, 0, bPaused);
    DL_APPEND(*ppList, pListElement);
    addUpdateHashEntry(ppList, pListElement);
}

void CCScheduler::scheduleUpdateForTarget(CCObject* pTarget, int nPriority, bool bPaused) {
    if (pTarget == NULL) {
        return;
    }
    tHashUpdateEntry* pHashElement = NULL;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, pHashElement);
    // An entry unscheduled earlier in the same step is still in the table, marked. Clearing the
    // mark revives it before the end of the step would free it.
    if (pHashElement != NULL) {
        // the existing entry keeps its priority and paused state
        pHashElement->entry->markedForDeletion = false;
        return;
    }

    // Splitting by sign lets the common priority 0 skip the sorted insert, while walking the
    // negative, zero and positive lists in turn still gives rising priority overall.
    if (nPriority == 0) {
        appendIn(&m_pUpdates0List, pTarget, bPaused);
    } else if (nPriority < 0) {
        priorityIn(&m_pUpdatesNegList, pTarget, nPriority, bPaused);
    } else {
        priorityIn(&m_pUpdatesPosList, pTarget, nPriority, bPaused);
    }
}

// Unlinks and frees both the list entry and the hash entry, so the caller must not touch the entry
// afterwards. The release comes last because it may destroy the target, and code run by that must
// find no entry.
void CCScheduler::removeUpdateFromHash(struct _listEntry* entry) {
    tHashUpdateEntry* element = NULL;
    HASH_FIND_PTR(m_pHashForUpdates, &entry->target, element);
    if (element == NULL) {
        return;
    }
    CCObject* target = element->target;
    DL_DELETE(*element->list, element->entry);
    free(element->entry);
    HASH_DEL(m_pHashForUpdates, element);
    free(element);
    target->release();
}

void CCScheduler::unscheduleUpdateForTarget(const CCObject* pTarget) {
    if (pTarget == NULL) {
        return;
    }
    tHashUpdateEntry* pElement = NULL;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, pElement);
    if (pElement == NULL) {
        return;
    }
    // A step has already read the next entry of the list it walks; freeing that one here would
    // leave the walk on freed memory.
    if (m_bUpdateHashLocked) {
        pElement->entry->markedForDeletion = true;
    } else {
        removeUpdateFromHash(pElement->entry);
    }
}

// A minimum of -3 visits -3 to -1, the zero list and the positive list; a minimum of 2 visits only
// positive entries from 2 up.
template <typename Fn>
void CCScheduler::forEachUpdateWithMinPriority(int nMinPriority, Fn fn) {
    // the negative list only for a negative minimum, the zero list for one up to 0; the next
    // entry is read before fn runs
    tListEntry* pEntry = NULL;
    tListEntry* pTmp = NULL;
    if (nMinPriority < 0) {
        DL_FOREACH_SAFE(m_pUpdatesNegList, pEntry, pTmp) {
            if (pEntry->priority >= nMinPriority) {
                fn(pEntry);
            }
        }
    }
    if (nMinPriority <= 0) {
        DL_FOREACH_SAFE(m_pUpdates0List, pEntry, pTmp) { fn(pEntry); }
    }
    DL_FOREACH_SAFE(m_pUpdatesPosList, pEntry, pTmp) {
        if (pEntry->priority >= nMinPriority) {
            fn(pEntry);
        }
    }
}

void CCScheduler::unscheduleAll(void) { unscheduleAllWithMinPriority(kCCPrioritySystem); }

// The minimum filters only the per-frame entries. Timers have no priority, so every target with
// timers loses them, together with its per-frame entry whatever that one's priority. Script
// entries go as well.
void CCScheduler::unscheduleAllWithMinPriority(int nMinPriority) {
    tHashTimerEntry* pElement = NULL;
    tHashTimerEntry* pNextElement = NULL;
    for (pElement = m_pHashForTimers; pElement != NULL;) {
        pNextElement = static_cast<tHashTimerEntry*>(pElement->hh.next);
        unscheduleAllForTarget(pElement->target);
        pElement = pNextElement;
    }

    forEachUpdateWithMinPriority(nMinPriority,
                                 [this](tListEntry* pEntry) { unscheduleUpdateForTarget(pEntry->target); });

    if (m_pScriptHandlerEntries != NULL) {
        m_pScriptHandlerEntries->removeAllObjects();
    }
}

void CCScheduler::unscheduleAllForTarget(CCObject* pTarget) {
    if (pTarget == NULL) {
        return;
    }

    tHashTimerEntry* pElement = NULL;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, pElement);
    if (pElement != NULL) {
        if (pElement->timers != NULL) {
            // Same rescue as in unscheduleSelector: clearing the array would otherwise destroy the
            // timer whose callback made this call.
            if (pElement->currentTimer != NULL && !pElement->currentTimerSalvaged &&
                ccArrayContainsObject(pElement->timers, pElement->currentTimer)) {
                pElement->currentTimer->retain();
                pElement->currentTimerSalvaged = true;
            }
            ccArrayRemoveAllObjects(pElement->timers);
        }
        if (m_pCurrentTarget == pElement) {
            m_bCurrentTargetSalvaged = true;
        } else {
            removeHashElement(pElement);
        }
    }

    // Runs for targets without timers too. Only the pointer's value serves for the lookup, and a
    // per-frame entry holds its own reference to the target.
    unscheduleUpdateForTarget(pTarget);
}

// Does not look for duplicates: the same handler scheduled twice gets two entries. The returned
// id, not the handler, is what unscheduleScriptEntry expects.
unsigned int CCScheduler::scheduleScriptFunc(unsigned int nHandler, float fInterval, bool bPaused) {
    CCSchedulerScriptHandlerEntry* pEntry =
        CCSchedulerScriptHandlerEntry::create(static_cast<int>(nHandler), fInterval, bPaused);
    if (m_pScriptHandlerEntries == NULL) {
        m_pScriptHandlerEntries = CCArray::createWithCapacity(20);
        m_pScriptHandlerEntries->retain();
    }
    m_pScriptHandlerEntries->addObject(pEntry);
    return static_cast<unsigned int>(pEntry->getEntryId());
}

// Only marks the entry; the script pass of update() takes it out of the array when it next reaches
// it, so a handler can unschedule itself while it runs.
void CCScheduler::unscheduleScriptEntry(unsigned int uScheduleScriptEntryID) {
    if (m_pScriptHandlerEntries == NULL) {
        return;
    }
    for (int i = static_cast<int>(m_pScriptHandlerEntries->count()) - 1; i >= 0; i--) {
        CCSchedulerScriptHandlerEntry* pEntry =
            static_cast<CCSchedulerScriptHandlerEntry*>(m_pScriptHandlerEntries->objectAtIndex(i));
        if (static_cast<unsigned int>(pEntry->getEntryId()) == uScheduleScriptEntryID) {
            pEntry->markedForDeletion();
            break;
        }
    }
}

// Sets both entries of the target. A target with neither is ignored, and nothing is remembered for
// a later schedule.
void CCScheduler::setTargetPaused(CCObject* pTarget, bool bPaused) {
    if (pTarget == NULL) {
        return;
    }
    tHashTimerEntry* pElement = NULL;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, pElement);
    if (pElement != NULL) {
        pElement->paused = bPaused;
    }
    tHashUpdateEntry* pElementUpdate = NULL;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, pElementUpdate);
    if (pElementUpdate != NULL) {
        pElementUpdate->entry->paused = bPaused;
    }
}

void CCScheduler::resumeTarget(CCObject* pTarget) { setTargetPaused(pTarget, false); }

void CCScheduler::pauseTarget(CCObject* pTarget) { setTargetPaused(pTarget, true); }

// The timer entry answers first; the per-frame entry counts only when the target has no timers,
// since the two flags can differ. NULL and unknown targets count as not paused.
bool CCScheduler::isTargetPaused(CCObject* pTarget) {
    if (pTarget == NULL) {
        return false;
    }
    tHashTimerEntry* pElement = NULL;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, pElement);
    if (pElement != NULL) {
        return pElement->paused;
    }
    tHashUpdateEntry* pElementUpdate = NULL;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, pElementUpdate);
    if (pElementUpdate != NULL) {
        return pElementUpdate->entry->paused;
    }
    return false;
}

CCSet* CCScheduler::pauseAllTargets() { return pauseAllTargetsWithMinPriority(kCCPrioritySystem); }

// Pauses all timer entries and, from the minimum up, the per-frame entries; script entries are not
// touched. The returned set also holds targets that were paused before, so passing it to
// resumeTargets resumes those too. It is autoreleased: a caller that needs it later must retain
// it.
CCSet* CCScheduler::pauseAllTargetsWithMinPriority(int nMinPriority) {
    CCSet* idsWithSelectors = new CCSet();
    idsWithSelectors->autorelease();

    for (tHashTimerEntry* element = m_pHashForTimers; element != NULL;
         element = static_cast<tHashTimerEntry*>(element->hh.next)) {
        element->paused = true;
        idsWithSelectors->addObject(element->target);
    }

    forEachUpdateWithMinPriority(nMinPriority, [idsWithSelectors](tListEntry* pEntry) {
        pEntry->paused = true;
        idsWithSelectors->addObject(pEntry->target);
    });
    return idsWithSelectors;
}

void CCScheduler::resumeTargets(CCSet* pTargetsToResume) {
    if (pTargetsToResume == NULL) {
        return;
    }
    for (CCSetIterator it = pTargetsToResume->begin(); it != pTargetsToResume->end(); ++it) {
        resumeTarget(*it);
    }
}

void CCScheduler::update(float dt) {
    // While this is set, unscheduling a per-frame target only marks it. It stays set through
    // timers and script handlers, since the marked entries are freed after them.
    m_bUpdateHashLocked = true;

    // A scale of 0.5 turns a dt of 0.02 into 0.01. With 0 the targets are still called, with dt 0,
    // and timers gather no time.
    if (m_fTimeScale != 1.0f) {
        dt *= m_fTimeScale;
    }

    // per-frame updates, by priority
    tListEntry* pEntry = NULL;
    tListEntry* pTmp = NULL;
    // Addresses of the heads, since callbacks may insert in front and change a head during the
    // step.
    tListEntry** heads[3] = {&m_pUpdatesNegList, &m_pUpdates0List, &m_pUpdatesPosList};
    for (int l = 0; l < 3; ++l) {
        DL_FOREACH_SAFE(*heads[l], pEntry, pTmp) {
            // Checked just before each call, so a target paused or unscheduled by an earlier one
            // is skipped in this same step.
            if (!pEntry->paused && !pEntry->markedForDeletion) {
                pEntry->target->update(dt);
            }
        }
    }

    // selector timers, target by target in creation order
    for (tHashTimerEntry* elt = m_pHashForTimers; elt != NULL;) {
        m_pCurrentTarget = elt;
        m_bCurrentTargetSalvaged = false;

        // Read once per target: a timer that pauses its own target does not hold back the target's
        // other timers in this step.
        if (!m_pCurrentTarget->paused) {
            // the count is re-read every time: timers may be removed while stepping
            for (elt->timerIndex = 0; elt->timers != NULL && elt->timerIndex < elt->timers->num; ++(elt->timerIndex)) {
                // The array is read afresh each time because a callback that schedules a timer may
                // make it grow and move.
                elt->currentTimer = static_cast<CCTimer*>(elt->timers->arr[elt->timerIndex]);
                elt->currentTimerSalvaged = false;

                elt->currentTimer->update(dt);

                if (elt->currentTimerSalvaged) {
                    // unscheduled during its own step: the unschedule kept it alive until now
                    elt->currentTimer->release();
                }
                elt->currentTimer = NULL;
            }
        }

        // Read after the timers ran, as they may add or remove other targets, and before this
        // entry may be freed below.
        elt = static_cast<tHashTimerEntry*>(elt->hh.next);

        // The flag alone is not enough: a callback may unschedule the last timer and schedule a
        // new one on the same target, and then the entry must stay.
        if (m_bCurrentTargetSalvaged && (m_pCurrentTarget->timers == NULL || m_pCurrentTarget->timers->num == 0)) {
            removeHashElement(m_pCurrentTarget);
        }
    }

    // script timers
    if (m_pScriptHandlerEntries != NULL) {
        // Backwards, so that removing entry i shifts only entries already visited. Entries added
        // by a handler land behind i and wait for the next step.
        for (int i = static_cast<int>(m_pScriptHandlerEntries->count()) - 1; i >= 0; i--) {
            CCSchedulerScriptHandlerEntry* pScriptEntry =
                static_cast<CCSchedulerScriptHandlerEntry*>(m_pScriptHandlerEntries->objectAtIndex(i));
            if (pScriptEntry->isMarkedForDeletion()) {
                m_pScriptHandlerEntries->removeObjectAtIndex(i);
            } else if (!pScriptEntry->isPaused()) {
                pScriptEntry->getTimer()->update(dt);
            }
        }
    }

    // per-frame entries unscheduled during this step
    for (int l = 0; l < 3; ++l) {
        DL_FOREACH_SAFE(*heads[l], pEntry, pTmp) {
            if (pEntry->markedForDeletion) {
                removeUpdateFromHash(pEntry);
            }
        }
    }

    // From here on, unscheduling a per-frame target frees its entry at once.
    m_bUpdateHashLocked = false;
    m_pCurrentTarget = NULL;
}

NS_CC_END
