// The tooltip registry of one panel. The engine draws everything into one OpenGL view, so the
// window's own tooltips know nothing of the controls inside it: the registry keeps a list of
// tooltip items (a control, or a fixed rectangle in the owner's space, with its text) and on
// request sends each item's rectangle in view coordinates to the shell (refreshToolTipArea),
// which adds or removes a tooltip rectangle under the item's id.
//
// Controls are not retained. An item's control is held weakly: once the control is destroyed the
// item is dropped at the next refresh and its rectangle taken back from the shell, and a registry
// that is destroyed takes back every rectangle it still has registered, so nothing is ever
// measured through a freed node and no rectangle outlives its owner.
#ifndef PELORIN_CONTROLLER_CITOOLTIP_H
#define PELORIN_CONTROLLER_CITOOLTIP_H

#include <string>
#include <vector>

#include "base_nodes/CCNode.h"
#include "cocoa/CCWeakReference.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

/// One tooltip as the registry reports it.
struct TOOLTIP_ITEM {
    int nID = 0;                         // key of the rectangle in the shell
    pel2d::CCLayer* pControl = nullptr;  // the control covered; null for a fixed rectangle (or a control that is gone)
    pel2d::CCRect rect;                  // the fixed rectangle in the owner's space; zero with a control
    std::string strText;
};

class CIToolTip : public pel2d::CCNode {
public:
    /// Ids above this start again at 0.
    static constexpr int kMaxGUID = 1 << 24;

    /// An empty registry for the owner layer (not retained; the owner holds the registry).
    explicit CIToolTip(pel2d::CCLayer* owner);
    /// Takes back from the shell every rectangle still registered.
    virtual ~CIToolTip();

    /// The next id of the process-wide counter: 0, 1, ... kMaxGUID, then 0 again.
    static int getGUID();

    /// Appends an item for the control; 0. Nothing is sent to the shell.
    int AddToolTip(pel2d::CCLayer* control, const std::string& text);
    /// Appends an item for a fixed rectangle in the owner's space; 0.
    int AddToolTipRect(const pel2d::CCRect& rect, const std::string& text);
    int GetCount();
    /// Copies item `index`: 0, or -1 for an index outside the list.
    int GetItemInfo(int index, TOOLTIP_ITEM* item);
    /// Index of the first item of the control, -1 when none.
    int GetItemFromContrle(pel2d::CCLayer* control);
    /// Index of the (n + 1)-th item whose text is exactly `text`, -1 when there are fewer.
    int GetItemFromString(const std::string& text, int n);
    /// Erases item `index` (later items move down): 0, or -1 for an index outside the list. The
    /// shell is not told; a rectangle already sent stays registered under its id.
    int RemoveToolTip(int index);
    /// While the owner is shown (has a parent): sends every item's present rectangle in view
    /// coordinates with the enable flag, in list order. Items whose control is gone are dropped
    /// first and their rectangles removed at the shell.
    void Refresh(bool enable);

private:
    struct Item {
        int nID;
        bool bHasControl;
        pel2d::CCWeakPtr<pel2d::CCLayer> control;
        pel2d::CCRect rect;
        std::string strText;
        bool bRegistered;        // the shell holds a rectangle under the id
        pel2d::CCRect sentRect;  // the rectangle last sent with enable 1
    };

    int append(pel2d::CCLayer* control, const pel2d::CCRect& rect, const std::string& text);
    void dropItemsWhoseControlIsGone();
    static void sendRemoval(const Item& item);

    std::vector<Item> m_items;
    pel2d::CCLayer* m_pOwner;
};

#endif  // PELORIN_CONTROLLER_CITOOLTIP_H
