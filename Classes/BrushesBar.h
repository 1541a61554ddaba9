// The brushes bar: the property bar of the draw mode. A row of up to eight favourite-brush
// buttons read from the user's favourites file, the replace button that opens the favourite-brush
// panel, and the radius, opacity, pressure and hardness sliders of the current brush. Brushes are
// chosen and changed through the BrushDelegate (the canvas view); the sliders' values per brush
// live in the brush parameter memory. The selected favourite can be dragged along the row; the
// new order is written to the favourites file 0.9 s after the drop.
#ifndef PELORIN_CLASSES_BRUSHESBAR_H
#define PELORIN_CLASSES_BRUSHESBAR_H

#include <string>
#include <vector>

#include "BrushDelegate.h"
#include "BrushSliders.h"
#include "CCControlButton.h"
#include "CCScale9Sprite.h"
#include "CIBar.h"

class BrushesBar : public CIBar {
public:
    /// Buttons shown at most; the last of them is the replace slot the favourite-brush panel sets.
    static constexpr int kMaxButtons = 8;
    static constexpr int kReplaceSlot = 7;
    /// Touch priorities: the bar, its favourite buttons, its replace button and sliders.
    static constexpr int kTouchPriority = -11;
    static constexpr int kButtonTouchPriority = -10;
    static constexpr int kControlTouchPriority = -12;
    /// Seconds from a drop on another slot to the rewrite of the favourites file.
    static constexpr float kRewriteDelay = 0.9f;
    /// Seconds a favourite takes to move to its new slot during a drag.
    static constexpr float kMoveDuration = 0.2f;

    BrushesBar();
    virtual ~BrushesBar();
    static BrushesBar* create();
    /// Reads the favourites path and the names; touches at priority -11.
    bool init() override;

    void setContentSize(const pel2d::CCSize& size) override;
    bool ccTouchBegan(pel2d::CCTouch* touch, pel2d::CCEvent* event) override;
    void ccTouchMoved(pel2d::CCTouch* touch, pel2d::CCEvent* event) override;
    void ccTouchEnded(pel2d::CCTouch* touch, pel2d::CCEvent* event) override;
    void ccTouchCancelled(pel2d::CCTouch* touch, pel2d::CCEvent* event) override;

    void setBrushDelegate(BrushDelegate* delegate) { m_pDelegate = delegate; }
    BrushDelegate* getBrushDelegate() { return m_pDelegate; }
    /// The selected favourite becomes the canvas view's brush; its remembered slider values return.
    void setCurrentBrush();
    void setSliderValueFromRecord();
    /// Rebuilds the favourite buttons from the favourites file.
    void refreshBrushes();

    void selectBrush(pel2d::CCObject* sender, unsigned int event);
    void replaceBrush(pel2d::CCObject* sender, unsigned int event);
    void sliderValueChanged(pel2d::CCObject* sender, unsigned int event);

    /// The slot whose recorded x is within 0.1 of the button's, -1 when none.
    int getButtonIndex(pel2d::extension::CCControlButton* button);
    /// The n-th visible button standing at the slot, or null.
    pel2d::extension::CCControlButton* getButtonFromPos(int slot, int n);
    void MoveBrushButtonsWhileDrag(const pel2d::CCPoint& point);
    /// Writes the favourites in the order the row shows them.
    void DelayProcess();
    /// Index of the name among the favourites, -1 when none.
    int isBrushInVector(const char* name);

    const std::vector<std::string>& getNames() const { return m_names; }
    const std::vector<pel2d::extension::CCControlButton*>& getButtons() const { return m_buttons; }
    const std::vector<pel2d::CCPoint>& getSlotPositions() const { return m_slots; }
    int getSelectedIndex() const { return m_nSelected; }
    /// The name of the selected favourite, or "" when there is none.
    std::string selectedName() const;
    pel2d::extension::CCControlButton* getReplaceButton() const { return m_pReplaceButton; }
    pel2d::CCSprite* getSeparator() const { return m_pSeparator; }
    pel2d::extension::CCControlSlider* getSlider(int tag) const { return m_sliders.slider(tag); }
    pel2d::CCLabelTTF* getLabel(int tag) const { return m_sliders.label(tag); }
    float getColumnWidth(int tag) const { return m_sliders.columnWidth(tag); }
    const std::string& getFavouritesPath() const { return m_strFavouritesPath; }

private:
    void readNames();
    /// Lays out the row for the bar's height: buttons, replace button, separator and sliders.
    void layoutRow();
    pel2d::extension::CCControlButton* makeFavouriteButton(int index);
    void removeButtons();
    void select(pel2d::extension::CCControlButton* button);
    void removeDragImage();

    int m_nSelected = 0;
    int m_nDragStartSlot = -1;
    BrushDelegate* m_pDelegate = nullptr;
    std::vector<std::string> m_names;
    std::vector<std::string> m_refused;  // entries of the file the bar cannot show; written back last
    std::vector<pel2d::extension::CCControlButton*> m_buttons;
    std::vector<pel2d::CCPoint> m_slots;
    BrushSliders m_sliders;
    pel2d::extension::CCScale9Sprite* m_pDragImage = nullptr;
    pel2d::extension::CCControlButton* m_pTouchedButton = nullptr;
    int m_nCurrentDragSlot = -1;
    std::string m_strFavouritesPath;

    pel2d::CCSprite* m_pToolSprite = nullptr;
    pel2d::extension::CCControlButton* m_pReplaceButton = nullptr;
    pel2d::CCSprite* m_pSeparator = nullptr;
};

#endif  // PELORIN_CLASSES_BRUSHESBAR_H
