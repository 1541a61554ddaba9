#ifndef PEL2D_LINUX_CCEVENTDELEGATELIST_H
#define PEL2D_LINUX_CCEVENTDELEGATELIST_H

// One list of event delegates of the event dispatcher: entries in ascending priority, equal
// priorities in registration order (the same delegate may be registered more than once). An
// event is offered along the list until a delegate swallows it. Delegates may add and remove
// delegates, themselves included, while an event is offered: the walk goes over the entries as
// they were when it began, skips the ones removed meanwhile, and keeps every delegate it may
// still call alive until it ends.

#include <algorithm>
#include <memory>
#include <vector>

#include "CCPlatformEvent.h"
#include "cocoa/CCObject.h"

NS_CC_BEGIN

template <class Delegate>
class CCEventDelegateList {
public:
    typedef bool (Delegate::*Handler)(const CCPlatformEvent&);

    CCEventDelegateList() = default;
    CCEventDelegateList(const CCEventDelegateList&) = delete;
    CCEventDelegateList& operator=(const CCEventDelegateList&) = delete;
    ~CCEventDelegateList() { removeAll(); }

    /// Inserts before the first entry of a greater priority; retains a CCObject delegate.
    void add(Delegate* delegate, int priority, unsigned int flags) {
        if (delegate == nullptr) {
            return;
        }
        auto entry = std::make_shared<Entry>(delegate, priority, flags);
        auto at = std::find_if(m_entries.begin(), m_entries.end(),
                               [priority](const std::shared_ptr<Entry>& e) { return e->priority > priority; });
        m_entries.insert(at, std::move(entry));
    }

    /// Removes the first registration of the delegate; nothing when there is none.
    void remove(Delegate* delegate) {
        auto at = std::find_if(m_entries.begin(), m_entries.end(),
                               [delegate](const std::shared_ptr<Entry>& e) { return e->delegate == delegate; });
        if (at != m_entries.end()) {
            (*at)->removed = true;
            m_entries.erase(at);
        }
    }

    void removeAll() {
        for (auto& entry : m_entries) {
            entry->removed = true;
        }
        m_entries.clear();
    }

    /// Offers the event to the delegates whose flags hold the bit; true when one swallowed it.
    bool dispatch(unsigned int bit, Handler handler, const CCPlatformEvent& event) const {
        const std::vector<std::shared_ptr<Entry>> walk = m_entries;
        for (const auto& entry : walk) {
            if (entry->removed || (entry->flags & bit) == 0) {
                continue;
            }
            if ((entry->delegate->*handler)(event)) {
                return true;
            }
        }
        return false;
    }

    size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        Entry(Delegate* d, int p, unsigned int f)
            : delegate(d), object(dynamic_cast<CCObject*>(d)), priority(p), flags(f) {
            CC_SAFE_RETAIN(object);
        }
        ~Entry() { CC_SAFE_RELEASE(object); }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

        Delegate* delegate;
        CCObject* object;  // the delegate's object base, retained; null for plain delegates
        int priority;
        unsigned int flags;
        bool removed = false;
    };

    std::vector<std::shared_ptr<Entry>> m_entries;
};

NS_CC_END

#endif  // PEL2D_LINUX_CCEVENTDELEGATELIST_H
