// N pages shown one at a time under a row of N equal tab buttons along the top 30 points. Only
// the selected page is a child of the view; the view owns the others and adds them back when
// their tab is chosen. Subclasses react to a change by overriding onTabChanged.
#ifndef PELORIN_CONTROLLER_CITABVIEW_H
#define PELORIN_CONTROLLER_CITABVIEW_H

#include <vector>

#include "CCControlButton.h"
#include "CITabLayer.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

class CITabView : public pel2d::CCLayer {
public:
    /// Height of the tab row.
    static const float kTabHeight;
    /// Touch priority of the tab buttons.
    static constexpr int kButtonTouchPriority = -10;

    /// A view of `count` tabs, none selected yet.
    explicit CITabView(int count);
    /// Removes all children and releases every page.
    virtual ~CITabView();

    /// Background over the whole view; tab buttons and pages made on the first call, laid out
    /// on every call: buttons along the top, pages under them.
    virtual void setContentSize(const pel2d::CCSize& size);
    /// Called after every selection, also of the tab already selected.
    virtual void onTabChanged(CITabView* view, int previousTab, int newTab);

    /// The action of every tab button: selects the tab of the sender's tag.
    void onSelectTab(pel2d::CCObject* sender, unsigned int event);
    /// The page of tab i; null outside 0 .. pages - 1.
    CITabLayer* getTab(int i);
    /// Tab button i's normal background; for tab 0 it also marks tab 0 selected.
    void setTabImage(int i, const char* file);

    int getSelectedTab() { return m_nSelectedTab; }
    int getTabCount() { return m_nTabCount; }
    pel2d::extension::CCControlButton* getTabButton(int i);

private:
    int m_nTabCount;
    int m_nSelectedTab;
    std::vector<pel2d::extension::CCControlButton*> m_tabButtons;
    std::vector<CITabLayer*> m_pages;
};

#endif  // PELORIN_CONTROLLER_CITABVIEW_H
