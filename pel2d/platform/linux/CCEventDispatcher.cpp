// The event dispatcher: delegate lists, routing by event kind, and the queue between frames.
#include "CCEventDispatcher.h"

#include "platform/CCCommon.h"

NS_CC_BEGIN

namespace {

// Which delegate method and mask bit each kind goes to.
struct MouseRoute {
    CCEventKind kind;
    unsigned int bit;
    CCEventDelegateList<CCMouseEventDelegate>::Handler handler;
};

const MouseRoute kMouseRoutes[] = {
    {CCEventKind::LeftMouseDown, kCCMouseEventDown, &CCMouseEventDelegate::ccMouseDown},
    {CCEventKind::MouseMoved, kCCMouseEventMoved, &CCMouseEventDelegate::ccMouseMoved},
    {CCEventKind::LeftMouseDragged, kCCMouseEventDragged, &CCMouseEventDelegate::ccMouseDragged},
    {CCEventKind::LeftMouseUp, kCCMouseEventUp, &CCMouseEventDelegate::ccMouseUp},
    {CCEventKind::RightMouseDown, kCCMouseEventRightDown, &CCMouseEventDelegate::ccRightMouseDown},
    {CCEventKind::RightMouseDragged, kCCMouseEventRightDragged, &CCMouseEventDelegate::ccRightMouseDragged},
    {CCEventKind::RightMouseUp, kCCMouseEventRightUp, &CCMouseEventDelegate::ccRightMouseUp},
    {CCEventKind::OtherMouseDown, kCCMouseEventOtherDown, &CCMouseEventDelegate::ccOtherMouseDown},
    {CCEventKind::OtherMouseDragged, kCCMouseEventOtherDragged, &CCMouseEventDelegate::ccOtherMouseDragged},
    {CCEventKind::OtherMouseUp, kCCMouseEventOtherUp, &CCMouseEventDelegate::ccOtherMouseUp},
    {CCEventKind::ScrollWheel, kCCMouseEventScrollWheel, &CCMouseEventDelegate::ccScrollWheel},
    {CCEventKind::MouseEntered, kCCMouseEventEntered, &CCMouseEventDelegate::ccMouseEntered},
    {CCEventKind::MouseExited, kCCMouseEventExited, &CCMouseEventDelegate::ccMouseExited},
};

struct KeyboardRoute {
    CCEventKind kind;
    unsigned int bit;
    CCEventDelegateList<CCKeyboardEventDelegate>::Handler handler;
};

const KeyboardRoute kKeyboardRoutes[] = {
    {CCEventKind::KeyDown, kCCKeyboardEventKeyDown, &CCKeyboardEventDelegate::ccKeyDown},
    {CCEventKind::KeyUp, kCCKeyboardEventKeyUp, &CCKeyboardEventDelegate::ccKeyUp},
    {CCEventKind::FlagsChanged, kCCKeyboardEventFlagsChanged, &CCKeyboardEventDelegate::ccFlagsChanged},
};

struct TouchRoute {
    CCEventKind kind;
    unsigned int bit;
    CCEventDelegateList<CCTouchEventDelegate>::Handler handler;
};

const TouchRoute kTouchRoutes[] = {
    {CCEventKind::TouchesBegan, kCCTouchEventBegan, &CCTouchEventDelegate::ccTouchesBeganWithEvent},
    {CCEventKind::TouchesMoved, kCCTouchEventMoved, &CCTouchEventDelegate::ccTouchesMovedWithEvent},
    {CCEventKind::TouchesEnded, kCCTouchEventEnded, &CCTouchEventDelegate::ccTouchesEndedWithEvent},
    {CCEventKind::TouchesCancelled, kCCTouchEventCancelled, &CCTouchEventDelegate::ccTouchesCancelledWithEvent},
};

template <class Route, size_t N, class List>
bool route(const Route (&routes)[N], List& list, const CCPlatformEvent& event) {
    for (const Route& r : routes) {
        if (r.kind == event.type) {
            list.dispatch(r.bit, r.handler, event);
            return true;
        }
    }
    return false;
}

// Events a full queue may drop: they only refresh what a later event of the same kind says.
bool droppable(const CCPlatformEvent& event) {
    return ccEventIsPointerMove(event.type) || event.type == CCEventKind::ScrollWheel ||
           (event.type == CCEventKind::KeyDown && event.isARepeat);
}

// Events that say a button, key or touch is let go. A delegate that saw the press waits for
// them, so a full queue never drops one.
bool isRelease(const CCEventKind kind) {
    switch (kind) {
    case CCEventKind::LeftMouseUp:
    case CCEventKind::RightMouseUp:
    case CCEventKind::OtherMouseUp:
    case CCEventKind::KeyUp:
    case CCEventKind::FlagsChanged:  // a modifier key let go comes as one
    case CCEventKind::TouchesEnded:
    case CCEventKind::TouchesCancelled:
        return true;
    default:
        return false;
    }
}

// Two releases of the same button or key: the later one says nothing the earlier does not.
bool releasesTheSame(const CCPlatformEvent& a, const CCPlatformEvent& b) {
    return a.type == b.type && a.keyCode == b.keyCode && a.buttonNumber == b.buttonNumber;
}

}  // namespace

CCEventDispatcher* CCEventDispatcher::sharedDispatcher() {
    static CCEventDispatcher* s_pDispatcher = new CCEventDispatcher();
    return s_pDispatcher;
}

void CCEventDispatcher::addMouseDelegate(CCMouseEventDelegate* delegate, int priority) {
    if (delegate != nullptr) {
        m_mouseDelegates.add(delegate, priority, delegate->mouseEventMask());
    }
}

void CCEventDispatcher::removeMouseDelegate(CCMouseEventDelegate* delegate) { m_mouseDelegates.remove(delegate); }

void CCEventDispatcher::removeAllMouseDelegates() { m_mouseDelegates.removeAll(); }

void CCEventDispatcher::addKeyboardDelegate(CCKeyboardEventDelegate* delegate, int priority) {
    if (delegate != nullptr) {
        m_keyboardDelegates.add(delegate, priority, delegate->keyboardEventMask());
    }
}

void CCEventDispatcher::removeKeyboardDelegate(CCKeyboardEventDelegate* delegate) {
    m_keyboardDelegates.remove(delegate);
}

void CCEventDispatcher::removeAllKeyboardDelegates() { m_keyboardDelegates.removeAll(); }

void CCEventDispatcher::addTouchDelegate(CCTouchEventDelegate* delegate, int priority) {
    if (delegate != nullptr) {
        m_touchDelegates.add(delegate, priority, delegate->touchEventMask());
    }
}

void CCEventDispatcher::removeTouchDelegate(CCTouchEventDelegate* delegate) { m_touchDelegates.remove(delegate); }

void CCEventDispatcher::removeAllTouchDelegates() { m_touchDelegates.removeAll(); }

void CCEventDispatcher::dispatchEvent(const CCPlatformEvent& event) {
    if (!m_bDispatchEvents) {
        return;
    }
    if (!route(kMouseRoutes, m_mouseDelegates, event) && !route(kKeyboardRoutes, m_keyboardDelegates, event)) {
        route(kTouchRoutes, m_touchDelegates, event);
    }
}

bool CCEventDispatcher::mergeIntoLast(const CCPlatformEvent& event) {
    CCPlatformEvent& last = m_queue.back();
    if (last.type != event.type || last.modifierFlags != event.modifierFlags) {
        return false;
    }
    if (ccEventIsPointerMove(event.type)) {
        if (last.buttonNumber != event.buttonNumber || last.isTablet != event.isTablet) {
            return false;
        }
        last = event;  // a move only says where the pointer is now
        return true;
    }
    if (event.type == CCEventKind::ScrollWheel && last.hasPreciseScrollingDeltas == event.hasPreciseScrollingDeltas) {
        float dx = last.scrollingDeltaX + event.scrollingDeltaX;
        float dy = last.scrollingDeltaY + event.scrollingDeltaY;
        last = event;
        last.scrollingDeltaX = dx;
        last.scrollingDeltaY = dy;
        return true;
    }
    return false;
}

void CCEventDispatcher::countDropped() {
    ++m_uDropped;
    if (!m_bDropLogged) {
        m_bDropLogged = true;
        CCLog(
            "CCEventDispatcher: the event queue is full; input is merged and dropped (never a release) "
            "until the queue is drained");
    }
}

void CCEventDispatcher::makeRoomForRelease(const CCPlatformEvent& release) {
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (!isRelease(it->type)) {
            m_queue.erase(it);
            countDropped();
            m_queue.push_back(release);
            return;
        }
    }
    for (auto it = m_queue.rbegin(); it != m_queue.rend(); ++it) {
        if (releasesTheSame(*it, release)) {
            *it = release;
            return;
        }
    }
    // Releases of as many different buttons and keys as the limit, more than a keyboard and a
    // mouse have: the release is kept all the same.
    m_queue.push_back(release);
}

void CCEventDispatcher::queueEvent(const CCPlatformEvent& event) {
    std::lock_guard<std::recursive_mutex> lock(m_queueMutex);
    // events that delegates queue while the queue is drained are always taken: they are
    // dispatched in the same pass
    if (m_queue.size() >= kQueueCapacity && !m_bDraining) {
        if (mergeIntoLast(event)) {
            return;
        }
        if (droppable(event)) {
            countDropped();
            return;
        }
        if (m_queue.size() >= kQueueLimit) {
            if (isRelease(event.type)) {
                makeRoomForRelease(event);
            } else {
                countDropped();
            }
            return;
        }
    }
    m_queue.push_back(event);
}

void CCEventDispatcher::dispatchQueuedEvents() {
    std::lock_guard<std::recursive_mutex> lock(m_queueMutex);
    if (m_bDraining) {
        return;  // a delegate asked for it: the pass under way takes the new events too
    }
    m_bDraining = true;
    for (size_t i = 0; i < m_queue.size(); ++i) {
        // a copy: delegates may queue events and so move the queue's storage
        const CCPlatformEvent event = m_queue[i];
        dispatchEvent(event);
    }
    m_queue.clear();
    m_bDraining = false;
    m_bDropLogged = false;
}

size_t CCEventDispatcher::queuedEventCount() const {
    std::lock_guard<std::recursive_mutex> lock(m_queueMutex);
    return m_queue.size();
}

size_t CCEventDispatcher::droppedEventCount() const {
    std::lock_guard<std::recursive_mutex> lock(m_queueMutex);
    return m_uDropped;
}

NS_CC_END
