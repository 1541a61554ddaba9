// The background panel: the floating panel "Background" in which the user chooses the canvas
// background. A scrolling grid of the background images the application lists in
// "backgroundConfig.txt" (the first entry clears the background), a button that imports an image
// file as background, and a slider with a percentage label for the background's scale.
#ifndef PELORIN_CLASSES_BACKGROUNDPANEL_H
#define PELORIN_CLASSES_BACKGROUNDPANEL_H

#include <string>
#include <vector>

#include "CCControlButton.h"
#include "CCMyControlSlider.h"
#include "CIPanel.h"
#include "CIScrollView.h"
#include "label_nodes/CCLabelTTF.h"

class DrawView;

class BackgroundPanel : public CIPanel, public pel2d::extension::CCScrollViewDelegate {
public:
    static const char* const kListFile;
    static constexpr int kScrollViewTag = 1000;
    /// Grid geometry: cell pitch, margin and picture size.
    static constexpr float kPitch = 76;
    static constexpr float kMargin = 16;
    static constexpr float kPictureSide = 60;
    static constexpr float kStripHeight = 35;
    static constexpr int kGridTouchPriority = -1;
    static constexpr int kStripTouchPriority = -10;

    BackgroundPanel();
    virtual ~BackgroundPanel();
    static BackgroundPanel* create();
    bool init() override { return true; }

    void setView(DrawView* view) { m_pView = view; }
    /// Builds the panel for its size.
    void setContentSize(const pel2d::CCSize& size) override;
    /// A negative ratio means the canvas view's present ratio; the slider and label show it.
    void setZoomRatio(float ratio);
    void scrollWheel(float dx, float dy);

    void scrollViewDidScroll(pel2d::extension::CCScrollView* view) override;
    void scrollViewDidZoom(pel2d::extension::CCScrollView* view) override {}

    void onBackgroundBtn(pel2d::CCObject* sender, unsigned int event);
    void onImportImage(pel2d::CCObject* sender, unsigned int event);
    void sliderValueChanged(pel2d::CCObject* sender, unsigned int event);
    /// Appends the checked names of the list file.
    void readBackgroundImageNameFromFile(const std::string& path);

    /// Columns of the grid for a panel width: integer part of (width - 16) / 76.
    static int columnsForWidth(float width);
    /// The label of a ratio: "%d%%" of the integer part of ratio x 100.
    static std::string ratioText(float ratio);

    const std::vector<std::string>& getNames() const { return m_names; }
    const std::string& getChosenFileName() const { return m_strChosen; }
    CIScrollView* getScrollView() const { return m_pScrollView; }
    pel2d::CCLayer* getGrid() const { return m_pGrid; }
    pel2d::extension::CCControlButton* getButton(int tag) const;
    pel2d::extension::CCControlButton* getImportButton() const { return m_pImportButton; }
    pel2d::CCLabelTTF* getRatioLabel() const { return m_pRatioLabel; }
    CCMyControlSlider* getRatioSlider() const { return m_pRatioSlider; }

private:
    void initUI(float width, float height);

    std::string m_strChosen;  // the last chosen image's file name ("<name>.png"), never longer than 511 bytes
    std::vector<std::string> m_names;
    DrawView* m_pView = nullptr;
    pel2d::CCLabelTTF* m_pRatioLabel = nullptr;
    CCMyControlSlider* m_pRatioSlider = nullptr;
    bool m_bShowingRatio = false;
    pel2d::CCLayer* m_pGrid = nullptr;
    CIScrollView* m_pScrollView = nullptr;
    std::vector<pel2d::extension::CCControlButton*> m_buttons;
    pel2d::extension::CCControlButton* m_pStripButton = nullptr;
    pel2d::extension::CCControlButton* m_pImportButton = nullptr;
};

#endif  // PELORIN_CLASSES_BACKGROUNDPANEL_H
