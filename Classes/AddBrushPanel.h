// The favourite-brush panel: the floating panel "Favorite Brushes Selector" in which the user
// browses every brush by category (five tabs), previews one, arranges the row of seven favourite
// brushes by dragging, and picks one brush for the brushes bar's replace slot. Done writes the
// favourites and the picked brush into the favourites file; the brushes bar then rebuilds itself
// from it.
#ifndef PELORIN_CLASSES_ADDBRUSHPANEL_H
#define PELORIN_CLASSES_ADDBRUSHPANEL_H

#include <string>
#include <vector>

#include "CCControlButton.h"
#include "CIPanel.h"
#include "CITabView.h"

class ShowBrushView;

/// One favourite: its name and its button (a child of the panel while shown).
struct BRUSH_BUTTON_ITEM {
    std::string name;
    pel2d::extension::CCControlButton* button = nullptr;
};

/// The category tabs: a tab view that tells its panel of every tab change.
class CMyITabView : public CITabView {
public:
    explicit CMyITabView(int count) : CITabView(count) {}
    void onTabChanged(CITabView* view, int previousTab, int newTab) override;
};

/// Stops the node's running move (the action tagged with the node's tag) and moves it to the point
/// in `duration` seconds, tagged likewise, so that a new move of a button replaces the previous one.
void SetPositionAnimatiaon(pel2d::CCNode* node, float duration, const pel2d::CCPoint& point);

class AddBrushPanel : public CIPanel {
public:
    static constexpr int kTabCount = 5;
    static constexpr int kFavouriteCount = 7;
    /// Entry of the favourites file that the replace slot of the brushes bar shows.
    static constexpr int kReplaceEntry = 7;
    static constexpr int kFavouriteTagBase = 10000;
    static constexpr int kTouchPriority = -2;
    static constexpr int kBrushTouchPriority = 0;
    static constexpr int kDoneTouchPriority = -10;
    static constexpr float kMoveDuration = 0.3f;
    /// The category lists, by tab.
    static const char* const kListFiles[kTabCount];

    AddBrushPanel();
    virtual ~AddBrushPanel();
    static AddBrushPanel* create();
    bool init() override { return true; }

    /// Builds the panel (once).
    void setContentSize(const pel2d::CCSize& size) override;
    /// Enabling shows the hint arrow again and reads the favourites anew, so that the row is the
    /// file's present order (the brushes bar may have reordered it since).
    void enable(bool on) override;
    bool ccTouchBegan(pel2d::CCTouch* touch, pel2d::CCEvent* event) override;
    void ccTouchMoved(pel2d::CCTouch* touch, pel2d::CCEvent* event) override;
    void ccTouchEnded(pel2d::CCTouch* touch, pel2d::CCEvent* event) override;
    void ccTouchCancelled(pel2d::CCTouch* touch, pel2d::CCEvent* event) override;

    /// The name of the selected category brush, null when none is selected.
    const char* getSelectedBrush();
    /// A tab change selects the first brush of the new tab, as a touch-down on it would.
    void notifyTabChanged(CITabView* view, int previousTab, int newTab);

    void selectBrush(pel2d::CCObject* sender, unsigned int event);
    void beginDragInsertBrush(pel2d::CCObject* sender, unsigned int event);
    void selectFavoriateBrush(pel2d::CCObject* sender, unsigned int event);
    void beginDragMoveBrush(pel2d::CCObject* sender, unsigned int event);
    void onDone(pel2d::CCObject* sender, unsigned int event);

    void moveingDragBrush(const pel2d::CCPoint& point);
    void endDragMoveBrush();
    void endDragInsertBrush();
    /// Fills one tab's page with the buttons of its list.
    void updateTabView(int tab);
    /// Replaces the list with the checked names of the file.
    void readBrushNameFromFile(const std::string& path, std::vector<std::string>& list);

    /// Columns and gap of a page of the given width (buttons of 30 points, gaps of at least 10).
    static void pageColumns(float width, int* columns, float* gap);

    CMyITabView* getTabView() const { return m_pTabView; }
    ShowBrushView* getPreview() const { return m_pPreview; }
    pel2d::extension::CCControlButton* getDoneButton() const { return m_pDoneButton; }
    const std::vector<BRUSH_BUTTON_ITEM>& getFavourites() const { return m_favourites; }
    const std::vector<pel2d::CCPoint>& getSlotPositions() const { return m_slots; }
    const std::vector<std::string>& getList(int tab) const { return m_lists[tab]; }
    const std::vector<pel2d::extension::CCControlButton*>& getTabButtons(int tab) const { return m_tabButtons[tab]; }
    int getInsertionIndex() const { return m_nInsertIndex; }
    bool isDragging() const { return m_dragged.button != nullptr; }
    const BRUSH_BUTTON_ITEM& getDraggedItem() const { return m_dragged; }

private:
    /// Reads the favourites file and builds the row of up to seven favourites.
    void buildFavouriteRow();
    void clearFavouriteRow();
    pel2d::extension::CCControlButton* makeFavouriteButton(const std::string& name, int tag);
    /// The favourites move to the slots of their row positions.
    void settleRow();
    /// The smallest favourite tag no favourite of the row has.
    int freeFavouriteTag() const;
    /// Drops a running drag: the lifted favourite goes back, a new brush is discarded.
    void cancelDrag();
    void finishDrag();
    void runArrowHint();
    bool findCategoryButton(pel2d::CCObject* sender, int* tab, int* index) const;

    CMyITabView* m_pTabView = nullptr;
    pel2d::extension::CCControlButton* m_pTouchedButton = nullptr;
    pel2d::CCSprite* m_pArrow = nullptr;
    ShowBrushView* m_pPreview = nullptr;
    pel2d::extension::CCControlButton* m_pDoneButton = nullptr;
    // the selected category brush: its tab and its index in that tab's list; tab -1 for none
    int m_nSelectedTab = -1;
    int m_nSelectedIndex = -1;
    std::vector<std::string> m_lists[kTabCount];
    std::vector<pel2d::extension::CCControlButton*> m_tabButtons[kTabCount];
    std::vector<BRUSH_BUTTON_ITEM> m_favourites;  // each button retained while in the row
    std::vector<pel2d::CCPoint> m_slots;
    BRUSH_BUTTON_ITEM m_dragged;  // its button retained while dragged
    int m_nInsertIndex = -1;
    bool m_bInsert = false;
    bool m_bBuilt = false;
};

#endif  // PELORIN_CLASSES_ADDBRUSHPANEL_H
