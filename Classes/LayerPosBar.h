// The layer position bar, the property bar of the layer-move mode: an "Auto Selection" toggle
// (when on, a press on the canvas first picks the layer under the pointer) and a "Layer Alpha"
// slider for the active layer's opacity, previewed while the thumb moves and recorded once when
// the touch ends.
#ifndef PELORIN_CLASSES_LAYERPOSBAR_H
#define PELORIN_CLASSES_LAYERPOSBAR_H

#include "CCControlButton.h"
#include "CCMyControlSlider.h"
#include "CIBar.h"
class DrawView;

class LayerPosBar : public CIBar {
public:
    static LayerPosBar* create();
    bool init() override { return true; }

    /// The bar's size, then its controls laid out for it.
    void setContentSize(const pel2d::CCSize& size) override;
    void SetView(DrawView* view) { m_pView = view; }

    /// The toggle: auto-selection on or off; the button stays highlighted while it is on.
    void checkAutoSelectLayer(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);
    /// The slider: the opacity trunc(value x 255), previewed on ValueChanged (unless the layer has
    /// it already), recorded on release.
    void sliderValueChanged(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);
    /// Observer of "notificationLayerPosSetLayerAlpha": the slider shows the active layer's
    /// opacity (the dictionary's content is not read).
    void refreshLayerAlpha(pel2d::CCObject* dictionary);

    CCMyControlSlider* getAlphaSlider() const { return m_pAlphaSlider; }
    pel2d::extension::CCControlButton* getToggleButton() const { return m_pToggleButton; }
    bool isAutoSelectLayer() const { return m_bAutoSelectLayer; }

    /// The opacity a slider value stands for: its integer part of value x 255.
    static int alphaForSliderValue(float value);
    /// The slider value that shows an opacity (0-255): alpha / 255, which gives it back exactly.
    static float sliderValueForAlpha(int alpha);

private:
    void initUI(float width, float height);

    DrawView* m_pView = nullptr;
    CCMyControlSlider* m_pAlphaSlider = nullptr;
    pel2d::extension::CCControlButton* m_pToggleButton = nullptr;
    bool m_bAutoSelectLayer = false;
};

#endif  // PELORIN_CLASSES_LAYERPOSBAR_H
