#ifndef PEL2D_LINUX_CCEVENTDISPATCHER_H
#define PEL2D_LINUX_CCEVENTDISPATCHER_H

// Routes the input events that do not become touches to the registered delegates. The GL view
// queues a copy of each event as it arrives; the frame driver drains the queue after every
// frame, so events reach the delegates on the main thread between frames, in arrival order.
// Three delegate lists (mouse, keyboard, touchpad), each by ascending priority.
//
// The queue holds kQueueCapacity events between two frames. Past that it does not lose what
// matters: a pointer move merges into a move of the same kind at the end of the queue, a wheel
// turn adds its deltas to a wheel turn at the end, and a move or wheel turn that cannot merge,
// or a repeated key press, is dropped. Other events are still queued, up to kQueueLimit, which
// the queue never passes even when nothing drains it (the frame driver is gone): there every
// event but a release is dropped, and a release (of a button or a key, a modifier change, a
// touch that ends) takes the place of the oldest queued event that is not one, or, in a queue of
// nothing but releases, merges into the latest queued release of the same button or key (a
// keyboard and a mouse have fewer buttons and keys than the limit). Dropped events are counted
// and logged once until the next drain.

#include <cstddef>
#include <mutex>
#include <vector>

#include "CCEventDelegate.h"
#include "CCEventDelegateList.h"
#include "CCPlatformEvent.h"

NS_CC_BEGIN

class CC_DLL CCEventDispatcher {
public:
    /// Events held between two frames before the queue starts merging and dropping.
    static constexpr size_t kQueueCapacity = 128;
    /// Most events the queue ever holds.
    static constexpr size_t kQueueLimit = 512;

    /// The one dispatcher, created on first use; it lives as long as the process.
    static CCEventDispatcher* sharedDispatcher();

    /// While false, events are still queued and drained but reach no delegate.
    bool getDispatchEvents() const { return m_bDispatchEvents; }
    void setDispatchEvents(bool dispatch) { m_bDispatchEvents = dispatch; }

    void addMouseDelegate(CCMouseEventDelegate* delegate, int priority);
    void removeMouseDelegate(CCMouseEventDelegate* delegate);
    void removeAllMouseDelegates();
    void addKeyboardDelegate(CCKeyboardEventDelegate* delegate, int priority);
    void removeKeyboardDelegate(CCKeyboardEventDelegate* delegate);
    void removeAllKeyboardDelegates();
    void addTouchDelegate(CCTouchEventDelegate* delegate, int priority);
    void removeTouchDelegate(CCTouchEventDelegate* delegate);
    void removeAllTouchDelegates();

    /// Offers one event now to the list its kind belongs to.
    void dispatchEvent(const CCPlatformEvent& event);

    /// Keeps a copy of the event for the next dispatchQueuedEvents. Any thread.
    void queueEvent(const CCPlatformEvent& event);
    /// Dispatches every queued event in arrival order, also those that delegates queue
    /// meanwhile, and empties the queue.
    void dispatchQueuedEvents();

    size_t queuedEventCount() const;
    /// Events dropped by a full queue since the process started (merged ones are not counted).
    size_t droppedEventCount() const;

private:
    CCEventDispatcher() = default;
    CCEventDispatcher(const CCEventDispatcher&) = delete;
    CCEventDispatcher& operator=(const CCEventDispatcher&) = delete;

    // with the queue full: true when the event merged into the last queued one
    bool mergeIntoLast(const CCPlatformEvent& event);
    // with the queue at its limit: queues a release in place of an older event or merges it into
    // an equal one
    void makeRoomForRelease(const CCPlatformEvent& release);
    void countDropped();

    bool m_bDispatchEvents = true;
    CCEventDelegateList<CCKeyboardEventDelegate> m_keyboardDelegates;
    CCEventDelegateList<CCMouseEventDelegate> m_mouseDelegates;
    CCEventDelegateList<CCTouchEventDelegate> m_touchDelegates;

    mutable std::recursive_mutex m_queueMutex;
    std::vector<CCPlatformEvent> m_queue;
    bool m_bDraining = false;
    size_t m_uDropped = 0;
    bool m_bDropLogged = false;
};

NS_CC_END

#endif  // PEL2D_LINUX_CCEVENTDISPATCHER_H
