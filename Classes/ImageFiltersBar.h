// The image-filter bar, the property bar of the image-filter mode: a combo box with the name of
// the active layer's filter (its button opens the filter-name panel) and one control per
// parameter of that filter, a slider for a number (previewed while dragged, recorded on
// release) and a colour button for a colour (recorded when picked in the colour dialog). The
// canvas view's filter bar dictionary rebuilds the parameter controls.
#ifndef PELORIN_CLASSES_IMAGEFILTERSBAR_H
#define PELORIN_CLASSES_IMAGEFILTERSBAR_H

#include <memory>

#include "CCControl.h"
#include "CIBar.h"
#include "PlatformHelpers.h"
class DrawView;

class ImageFiltersBar : public CIBar {
public:
    /// The filter-name box, under which the filter-name panel opens.
    static constexpr int kTagFilterNameBox = 110;
    /// The filter's name in the box.
    static constexpr int kTagFilterName = 102;
    /// The box's button that opens the filter-name panel.
    static constexpr int kTagFilterNameButton = 101;
    /// The container of the parameter controls.
    static constexpr int kTagParameters = 103;
    /// Tags of parameter i's controls in the container: its name, its slider, its colour button.
    static constexpr int kTagParameterName = 200;
    static constexpr int kTagParameterSlider = 300;
    static constexpr int kTagParameterColour = 500;

    static ImageFiltersBar* create();
    bool init() override { return true; }
    /// Closes a colour dialog the bar opened.
    virtual ~ImageFiltersBar();

    /// The bar's size, then the filter-name box and the (empty) parameter area.
    void setContentSize(const pel2d::CCSize& size) override;
    void SetView(DrawView* view) { m_pView = view; }

    /// The box's button: posts "notificationOpenImageFiltersPanel".
    void openImageFilters(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);
    /// Observer of "notificationSetImageFilterBar": the filter's name and its parameter controls
    /// built anew from the filter bar dictionary. A colour dialog opened for the controls before
    /// is closed: its colour belongs to a control that is gone.
    void setImageFiltersBar(pel2d::CCObject* dictionary);
    /// Observer of "notificationSetImageFilterBarColorBtn": a colour picked for parameter
    /// "paramIndex" tints its button and is recorded; ignored unless that parameter has a colour
    /// button now.
    void setImageFiltersBarColorBtn(pel2d::CCObject* dictionary);
    void sliderChanged(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);
    void openColorPanel(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);

    /// The container of the parameter controls.
    pel2d::CCNode* getParameters() const { return m_pParameters; }
    /// The colour dialog's request, while one is open.
    MyColorPanelMac* getColorPanel() const { return m_pColorPanel.get(); }

private:
    void initUI(float width, float height);
    void closeColorPanel();

    std::unique_ptr<MyColorPanelMac> m_pColorPanel;
    DrawView* m_pView = nullptr;
    pel2d::CCNode* m_pParameters = nullptr;  // child of the bar
};

#endif  // PELORIN_CLASSES_IMAGEFILTERSBAR_H
