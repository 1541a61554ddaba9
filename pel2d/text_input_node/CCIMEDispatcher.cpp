// The input-method router and the registration of its delegates.
#include "CCIMEDispatcher.h"

#include <cstddef>
#include <list>

// Routes input-method events to registered delegates through one process-wide dispatcher. A
// delegate enters the list in its base constructor and leaves it in its destructor, and only a
// listed delegate can be attached. Attaching and detaching are negotiated through the can and did
// callbacks and decide who receives inserted text and backspaces. Keyboard notifications ignore
// attachment and walk the whole list. The shared state is that list and the attached pointer, and
// neither owns a delegate.
NS_CC_BEGIN

// CCIMEDelegate ---------------------------------------------------------------------------------

CCIMEDelegate::CCIMEDelegate() { CCIMEDispatcher::sharedDispatcher()->addDelegate(this); }

// Runs after the derived parts are gone, so a virtual callback made from here would reach only the
// base versions; removeDelegate therefore makes none.
CCIMEDelegate::~CCIMEDelegate() { CCIMEDispatcher::sharedDispatcher()->removeDelegate(this); }

bool CCIMEDelegate::attachWithIME() { return CCIMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this); }

bool CCIMEDelegate::detachWithIME() { return CCIMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this); }

// CCIMEDispatcher ------------------------------------------------------------------------------

class CCIMEDispatcher::Impl {
public:
    typedef std::list<CCIMEDelegate*> DelegateList;
    typedef DelegateList::iterator DelegateIter;

    DelegateIter findDelegate(CCIMEDelegate* pDelegate) {
        for (DelegateIter it = m_DelegateList.begin(); it != m_DelegateList.end(); ++it) {
            if (*it == pDelegate) {
                return it;
            }
        }
        return m_DelegateList.end();
    }

    // Calls fn on every delegate, newest first. A delegate that goes away during the walk (or
    // was removed by an earlier call) is not called.
    template <typename Fn>
    void notifyAll(Fn fn) {
        // The walk uses a copy because a callback may create or destroy delegates and so change
        // the list. Each pointer is looked up in the live list before fn gets it, and that lookup
        // compares addresses without dereferencing them. A delegate added during the walk is not
        // in the copy and misses this notification.
        DelegateList snapshot = m_DelegateList;
        for (CCIMEDelegate* pDelegate : snapshot) {
            if (pDelegate != NULL && findDelegate(pDelegate) != m_DelegateList.end()) {
                fn(pDelegate);
            }
        }
    }

    DelegateList m_DelegateList;       // newest first
    CCIMEDelegate* m_DelegateWithIme;  // attached, or null
};

CCIMEDispatcher::CCIMEDispatcher() : m_pImpl(new CCIMEDispatcher::Impl) { m_pImpl->m_DelegateWithIme = NULL; }

CCIMEDispatcher::~CCIMEDispatcher() {
    delete m_pImpl;
    m_pImpl = NULL;
}

CCIMEDispatcher* CCIMEDispatcher::sharedDispatcher() {
    // Built on first use, which is at the latest inside the first delegate's constructor. A
    // delegate with static lifetime is therefore destroyed before the dispatcher it has to
    // unregister from.
    static CCIMEDispatcher s_instance;
    return &s_instance;
}

void CCIMEDispatcher::addDelegate(CCIMEDelegate* pDelegate) {
    if (pDelegate == NULL || m_pImpl == NULL) {
        return;
    }
    if (m_pImpl->findDelegate(pDelegate) != m_pImpl->m_DelegateList.end()) {
        return;
    }
    m_pImpl->m_DelegateList.push_front(pDelegate);
}

bool CCIMEDispatcher::attachDelegateWithIME(CCIMEDelegate* pDelegate) {
    if (pDelegate == NULL || m_pImpl == NULL) {
        return false;
    }
    if (m_pImpl->findDelegate(pDelegate) == m_pImpl->m_DelegateList.end()) {
        return false;
    }

    CCIMEDelegate* pOld = m_pImpl->m_DelegateWithIme;
    if (pOld != NULL) {
        // Both sides are asked before anything changes, so a refusal by either leaves the old
        // delegate attached. Attaching the delegate that is already attached takes this path too:
        // it answers both questions and gets both did callbacks.
        if (!pOld->canDetachWithIME() || !pDelegate->canAttachWithIME()) {
            return false;
        }
        m_pImpl->m_DelegateWithIme = NULL;
        pOld->didDetachWithIME();

        m_pImpl->m_DelegateWithIme = pDelegate;
        pDelegate->didAttachWithIME();
        return true;
    }

    if (!pDelegate->canAttachWithIME()) {
        return false;
    }
    m_pImpl->m_DelegateWithIme = pDelegate;
    pDelegate->didAttachWithIME();
    return true;
}

bool CCIMEDispatcher::detachDelegateWithIME(CCIMEDelegate* pDelegate) {
    if (pDelegate == NULL || m_pImpl == NULL || m_pImpl->m_DelegateWithIme != pDelegate) {
        return false;
    }
    if (!pDelegate->canDetachWithIME()) {
        return false;
    }
    // Cleared before the callback, so attachedDelegate() already returns null while
    // didDetachWithIME runs.
    m_pImpl->m_DelegateWithIme = NULL;
    pDelegate->didDetachWithIME();
    return true;
}

void CCIMEDispatcher::removeDelegate(CCIMEDelegate* pDelegate) {
    if (pDelegate == NULL || m_pImpl == NULL) {
        return;
    }
    Impl::DelegateIter iter = m_pImpl->findDelegate(pDelegate);
    if (iter == m_pImpl->m_DelegateList.end()) {
        return;
    }
    if (m_pImpl->m_DelegateWithIme == pDelegate) {
        m_pImpl->m_DelegateWithIme = NULL;
    }
    m_pImpl->m_DelegateList.erase(iter);
}

CCIMEDelegate* CCIMEDispatcher::attachedDelegate() { return m_pImpl != NULL ? m_pImpl->m_DelegateWithIme : NULL; }

void CCIMEDispatcher::dispatchInsertText(const char* pText, int nLen) {
    if (m_pImpl == NULL || pText == NULL || nLen <= 0 || m_pImpl->m_DelegateWithIme == NULL) {
        return;
    }
    m_pImpl->m_DelegateWithIme->insertText(pText, nLen);
}

void CCIMEDispatcher::dispatchDeleteBackward() {
    if (m_pImpl == NULL || m_pImpl->m_DelegateWithIme == NULL) {
        return;
    }
    m_pImpl->m_DelegateWithIme->deleteBackward();
}

const char* CCIMEDispatcher::getContentText() {
    const char* pszContentText = NULL;
    if (m_pImpl != NULL && m_pImpl->m_DelegateWithIme != NULL) {
        pszContentText = m_pImpl->m_DelegateWithIme->getContentText();
    }
    // A null from the delegate becomes an empty string as well, so callers need no null check.
    return pszContentText != NULL ? pszContentText : "";
}

void CCIMEDispatcher::dispatchKeyboardWillShow(CCIMEKeyboardNotificationInfo& info) {
    if (m_pImpl != NULL) {
        // The same info object goes to each delegate by reference, so a change made by one is seen
        // by those after it.
        m_pImpl->notifyAll([&info](CCIMEDelegate* d) { d->keyboardWillShow(info); });
    }
}

void CCIMEDispatcher::dispatchKeyboardDidShow(CCIMEKeyboardNotificationInfo& info) {
    if (m_pImpl != NULL) {
        m_pImpl->notifyAll([&info](CCIMEDelegate* d) { d->keyboardDidShow(info); });
    }
}

void CCIMEDispatcher::dispatchKeyboardWillHide(CCIMEKeyboardNotificationInfo& info) {
    if (m_pImpl != NULL) {
        m_pImpl->notifyAll([&info](CCIMEDelegate* d) { d->keyboardWillHide(info); });
    }
}

void CCIMEDispatcher::dispatchKeyboardDidHide(CCIMEKeyboardNotificationInfo& info) {
    if (m_pImpl != NULL) {
        m_pImpl->notifyAll([&info](CCIMEDelegate* d) { d->keyboardDidHide(info); });
    }
}

NS_CC_END
