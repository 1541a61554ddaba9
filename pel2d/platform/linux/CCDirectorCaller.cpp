// The frame driver: the precise timer, its steady schedule and one frame per tick.
#include "CCDirectorCaller.h"

#include <QPointer>
#include <QTimer>

#include <cmath>

#include "CCDirector.h"
#include "CCDisplayChanges.h"
#include "CCEventDispatcher.h"
#include "EAGLView.h"
#include "platform/CCApplicationProtocol.h"

NS_CC_BEGIN

namespace {
CCDirectorCaller* s_pSharedDirectorCaller = nullptr;
}

CCDirectorCaller* CCDirectorCaller::sharedDirectorCaller() {
    if (s_pSharedDirectorCaller == nullptr) {
        s_pSharedDirectorCaller = new CCDirectorCaller();
    }
    return s_pSharedDirectorCaller;
}

CCDirectorCaller* CCDirectorCaller::existingDirectorCaller() { return s_pSharedDirectorCaller; }

CCDirectorCaller::CCDirectorCaller()
    : m_pTimer(new QTimer()),
      m_nInterval(1),
      m_bRunning(false),
      m_bInTick(false),
      m_bEndRequested(false),
      m_bRebuiltInTick(false),
      m_uTicks(0) {
    m_pTimer->setSingleShot(true);
    m_pTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_pTimer.get(), &QTimer::timeout, [this] { timerFired(); });
}

CCDirectorCaller::~CCDirectorCaller() {
    if (s_pSharedDirectorCaller == this) {
        s_pSharedDirectorCaller = nullptr;
    }
    m_pTimer->stop();
    // the timer may be the one whose tick is running
    m_pTimer.release()->deleteLater();
}

void CCDirectorCaller::setInterval(int sixtieths) { m_nInterval = sixtieths > 0 ? sixtieths : 1; }

double CCDirectorCaller::getPeriod() const { return CCApplicationProtocol::frameTimerPeriod(m_nInterval / 60.0); }

bool CCDirectorCaller::isRunning() const { return m_bRunning; }

void CCDirectorCaller::setAnimationInterval(double seconds) {
    setInterval(CCApplicationProtocol::frameTimerSixtieths(seconds));
    startMainLoop();
}

void CCDirectorCaller::startMainLoop() {
    m_bRunning = true;
    m_nextTick = std::chrono::steady_clock::now();
    if (m_bInTick) {
        m_bRebuiltInTick = true;
    }
    armNextTick();
}

void CCDirectorCaller::armNextTick() {
    using namespace std::chrono;
    const auto period = duration_cast<steady_clock::duration>(duration<double>(getPeriod()));
    const auto now = steady_clock::now();
    m_nextTick += period;
    if (now - m_nextTick > period) {
        // more than a whole tick behind: start the schedule again rather than run the missed
        // ticks back to back
        m_nextTick = now;
    }
    double ms = duration<double, std::milli>(m_nextTick - now).count();
    m_pTimer->start(ms > 0.0 ? static_cast<int>(std::lround(ms)) : 0);
}

void CCDirectorCaller::end() {
    m_bRunning = false;
    m_pTimer->stop();
    if (s_pSharedDirectorCaller == this) {
        s_pSharedDirectorCaller = nullptr;
    }
    if (m_bInTick) {
        m_bEndRequested = true;  // timerFired finishes its tick, then deletes the driver
        return;
    }
    delete this;
}

void CCDirectorCaller::timerFired() {
    if (m_bInTick) {
        return;
    }
    m_bInTick = true;
    m_bRebuiltInTick = false;
    ++m_uTicks;

    // Without a GL view whose context Qt has made (none yet, its window never shown, or it is
    // gone) there is nothing to draw with: the tick only delivers events.
    QPointer<EAGLView> view = EAGLView::sharedEGLView();
    if (view != nullptr && view->lockOpenGLContext()) {
        // a frame left undrawn (nothing changed, or no one could see it) leaves on screen what
        // is there: nothing to present
        CCDisplayChanges::setShowing(view->isShownOnScreen());
        const unsigned long long drawn = CCDisplayChanges::drawnFrames();
        CCDirector::sharedDirector()->mainLoop();
        if (view != nullptr) {
            if (CCDisplayChanges::drawnFrames() != drawn) {
                view->flushBuffer();
            }
            view->unlockOpenGLContext();
        }
    }
    CCEventDispatcher::sharedDispatcher()->dispatchQueuedEvents();

    m_bInTick = false;
    if (m_bEndRequested) {
        delete this;
        return;
    }
    if (m_bRunning && !m_bRebuiltInTick) {
        armNextTick();
    }
}

NS_CC_END
