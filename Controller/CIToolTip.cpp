// The tooltip registry: items, ids and the refresh towards the shell.
#include "CIToolTip.h"

#include "BridgeFunctions.h"
#include "cocoa/CCAffineTransform.h"

using namespace pel2d;

namespace {

// The process-wide id counter, shared by every registry.
int nGUID = 0;

}  // namespace

CIToolTip::CIToolTip(CCLayer* owner) : m_pOwner(owner) {}

// Works from the stored ids, rectangles and texts alone, so neither the owner nor a control is
// touched here.
CIToolTip::~CIToolTip() {
    for (const Item& item : m_items) {
        if (item.bRegistered) {
            sendRemoval(item);
        }
    }
}

int CIToolTip::getGUID() {
    // The test comes before the id is handed out: 16777216 is still returned and leaves the
    // counter at 16777217, and the next call starts over at 0.
    if (nGUID > kMaxGUID) {
        nGUID = 0;
    }
    return nGUID++;
}

int CIToolTip::append(CCLayer* control, const CCRect& rect, const std::string& text) {
    Item item;
    item.nID = getGUID();
    // Remembered separately, since the weak reference reads null both for a fixed rectangle and
    // for a destroyed control.
    item.bHasControl = control != nullptr;
    item.control = control;
    item.rect = control != nullptr ? CCRectZero : rect;
    item.strText = text;
    item.bRegistered = false;
    m_items.push_back(item);
    return 0;
}

int CIToolTip::AddToolTip(CCLayer* control, const std::string& text) { return append(control, CCRectZero, text); }

int CIToolTip::AddToolTipRect(const CCRect& rect, const std::string& text) { return append(nullptr, rect, text); }

int CIToolTip::GetCount() { return static_cast<int>(m_items.size()); }

int CIToolTip::GetItemInfo(int index, TOOLTIP_ITEM* item) {
    if (index < 0 || index >= GetCount() || item == nullptr) {
        return -1;
    }
    const Item& found = m_items[static_cast<size_t>(index)];
    item->nID = found.nID;
    item->pControl = found.control.get();
    item->rect = found.rect;
    item->strText = found.strText;
    return 0;
}

int CIToolTip::GetItemFromContrle(CCLayer* control) {
    // Null is refused because it would match the first fixed rectangle or destroyed control.
    if (control == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].control.get() == control) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CIToolTip::GetItemFromString(const std::string& text, int n) {
    int seen = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].strText == text) {
            // Matches count from 0: with the texts a, b, a, looking for a with n = 1 passes index
            // 0 and returns 2. A negative n finds nothing.
            if (seen == n) {
                return static_cast<int>(i);
            }
            ++seen;
        }
    }
    return -1;
}

int CIToolTip::RemoveToolTip(int index) {
    if (index < 0 || index >= GetCount()) {
        return -1;
    }
    m_items.erase(m_items.begin() + index);
    return 0;
}

// Sends enable flag 0 with the rectangle last sent, because a destroyed control can no longer be
// measured.
void CIToolTip::sendRemoval(const Item& item) {
    refreshToolTipArea(item.nID, 0, item.sentRect.origin.x, item.sentRect.origin.y, item.sentRect.size.width,
                       item.sentRect.size.height, item.strText.c_str());
}

void CIToolTip::dropItemsWhoseControlIsGone() {
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (it->bHasControl && it->control.get() == nullptr) {
            if (it->bRegistered) {
                sendRemoval(*it);
            }
            // erase returns the item after the removed one, so the iterator is advanced only in
            // the other branch.
            it = m_items.erase(it);
        } else {
            ++it;
        }
    }
}

void CIToolTip::Refresh(bool enable) {
    // While the owner has no parent nothing is sent or dropped, and the items keep their
    // registered state.
    if (m_pOwner == nullptr || m_pOwner->getParent() == nullptr) {
        return;
    }
    // Has to run before the loop, which uses each control without a null check.
    dropItemsWhoseControlIsGone();
    for (Item& item : m_items) {
        CCRect area;
        if (item.bHasControl) {
            CCLayer* control = item.control.get();
            const CCSize& size = control->getContentSize();
            // Measured anew at each refresh, so a control that has moved is reported at its new
            // place only from the next refresh on.
            area = CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height), control->nodeToWorldTransform());
        } else {
            area = CCRectApplyAffineTransform(item.rect, m_pOwner->nodeToWorldTransform());
        }
        refreshToolTipArea(item.nID, enable ? 1 : 0, area.origin.x, area.origin.y, area.size.width, area.size.height,
                           item.strText.c_str());
        // After a refresh with false the item counts as unregistered, so neither dropping it nor
        // the destructor sends another removal.
        item.bRegistered = enable;
        item.sentRect = area;
    }
}
