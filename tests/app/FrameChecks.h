// What the window tests that read frames back share: engine work done with the view's context
// current, as the shell has it, the count of pixels two pictures differ in, the canvas's white,
// whether the window is at rest, and the engine's own clock, which the engine's delays count by.
#pragma once

#include <QColor>
#include <QImage>

#include "CCDirector.h"
#include "CCDisplayChanges.h"
#include "CCScheduler.h"
#include "GLContextScope.h"
#include "actions/CCActionManager.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCObject.h"
#include "layers_scenes_transitions_nodes/CCScene.h"

namespace pelorin_test {

template <typename F>
void gl(F f) {
    GLContextScope context;
    f();
}

inline bool isWhite(const QColor& c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; }

// Every pixel (and one more) when the sizes differ.
inline int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

// Whether an action runs on the node or below it: its next step may change what shows, although
// the last frame showed its last step.
inline bool actionsRun(pel2d::CCNode* node) {
    if (node == nullptr) return false;
    if (pel2d::CCDirector::sharedDirector()->getActionManager()->numberOfRunningActionsInTarget(node) > 0) return true;
    pel2d::CCArray* children = node->getChildren();
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i)
        if (actionsRun(static_cast<pel2d::CCNode*>(children->objectAtIndex(i)))) return true;
    return false;
}

// Nothing is left for a frame to show: no canvas refreshes or changed since its last display,
// and the engine has nothing else to draw, now or in a later step (a button's zoom on selection
// runs for a few frames).
inline bool atRest() {
    return !pel2d::CCDisplayChanges::frameIsDue(false) &&
           !actionsRun(pel2d::CCDirector::sharedDirector()->getRunningScene());
}

// The engine's clock from now on: passed() once the scheduler has stepped on by the seconds given
// (its frames' times added up), so that a test waits for one of the engine's delays to be over
// (a quiet time, a delayed close) and not for a time that a loaded machine hands out late.
class EngineTime {
public:
    explicit EngineTime(float seconds) : m_pTimer(new Timer) {
        pel2d::CCDirector::sharedDirector()->getScheduler()->scheduleSelector(schedule_selector(Timer::ring), m_pTimer,
                                                                              seconds, 0, seconds, false);
    }
    ~EngineTime() {
        pel2d::CCDirector::sharedDirector()->getScheduler()->unscheduleSelector(schedule_selector(Timer::ring),
                                                                                m_pTimer);
        m_pTimer->release();
    }
    EngineTime(const EngineTime&) = delete;
    EngineTime& operator=(const EngineTime&) = delete;

    bool passed() const { return m_pTimer->rang; }

private:
    struct Timer : pel2d::CCObject {
        void ring(float) { rang = true; }
        bool rang = false;
    };
    Timer* m_pTimer;
};

}  // namespace pelorin_test
