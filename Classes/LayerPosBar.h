// The layer position bar: automatic layer selection and the layer opacity slider.
// (A stand-in until the bar is built: it has the bar's place, size and the operations the
// workspace calls.)
#ifndef PELORIN_CLASSES_LAYERPOSBAR_H
#define PELORIN_CLASSES_LAYERPOSBAR_H

#include "CIBar.h"
class DrawView;

class LayerPosBar : public CIBar {
public:
    static LayerPosBar* create();
    bool init() override { return true; }

    void SetView(DrawView* view) { m_pView = view; }
    /// Observer of "notificationLayerPosSetLayerAlpha".
    void refreshLayerAlpha(pel2d::CCObject* dictionary);

private:
    DrawView* m_pView = nullptr;
};

#endif  // PELORIN_CLASSES_LAYERPOSBAR_H
