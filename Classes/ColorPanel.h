// The colour panel: the floating panel "Color" that holds the painting colour. A swatch of the
// current colour, the widget kit's colour picker (hue-saturation wheel and brightness slider) and
// a row of seven custom colours filled with the "Add custom color" button. Every change of the
// colour is posted as "notificationColorPickerValueChanged"; the workspace then reads
// getRGBColor and hands the colour to the canvas view.
#ifndef PELORIN_CLASSES_COLORPANEL_H
#define PELORIN_CLASSES_COLORPANEL_H

#include <vector>

#include "CCControlButton.h"
#include "CIColorItem.h"
#include "CIColorPicker.h"
#include "CIPanel.h"

class ColorPanel : public CIPanel, public CIColorPickerDelegate {
public:
    static constexpr int kCustomColorCount = 7;
    static constexpr float kBottomHeight = 60;
    static constexpr int kAddButtonTouchPriority = -10;

    /// Observes "notificationColorItemActive".
    ColorPanel();
    virtual ~ColorPanel();
    static ColorPanel* create();
    bool init() override { return true; }

    /// Builds the panel for its size.
    void setContentSize(const pel2d::CCSize& size) override;

    /// The current colour becomes exactly (r, g, b) (each clamped to 0-255); the picker moves to
    /// it, and its reports tint the swatch and post the change.
    void setRGBColor(int r, int g, int b);
    void getRGBColor(int* r, int* g, int* b);
    /// The picker's report: swatch, current colour, post.
    void colorPickerValueChanged(int r, int g, int b) override;

    /// Observer of "notificationColorItemActive": a touched custom colour becomes the current one.
    void activeColorItem(pel2d::CCObject* item);
    /// The add button: the current colour goes into the next custom colour.
    void onColorConfig(pel2d::CCObject* sender, unsigned int event);

    CIColorPicker* getPicker() const { return m_pPicker; }
    pel2d::CCSprite* getSwatch() const { return m_pSwatch; }
    CIColorItem* getItem(int i) const;
    pel2d::extension::CCControlButton* getAddButton() const { return m_pAddButton; }
    pel2d::CCLayer* getBottomLayer() const { return m_pBottomLayer; }
    int getNextSlot() const { return m_nNextSlot; }
    int getActiveItem() const { return m_nActiveItem; }

private:
    pel2d::CCLayer* m_pBottomLayer = nullptr;
    pel2d::CCSprite* m_pSwatch = nullptr;
    CIColorPicker* m_pPicker = nullptr;
    int m_nRed = 0;
    int m_nGreen = 0;
    int m_nBlue = 0;
    std::vector<CIColorItem*> m_items;
    pel2d::extension::CCControlButton* m_pAddButton = nullptr;
    int m_nNextSlot = 0;
    int m_nActiveItem = 0;
    pel2d::CCSprite* m_pSwatchFrame = nullptr;
    pel2d::CCSprite* m_pSeparator = nullptr;
    pel2d::CCSprite* m_pBottomStrip = nullptr;
    // A colour set from code is the colour, whatever the picker's conversion to hue, saturation
    // and value and back gives in its reports.
    bool m_bSettingFromCode = false;
};

#endif  // PELORIN_CLASSES_COLORPANEL_H
