// The zoom bar: zoom levels, slider and percentage label.
// (A stand-in until the bar is built: it has the bar's place, size and the operations the
// workspace calls.)
#ifndef PELORIN_CLASSES_ZOOMBAR_H
#define PELORIN_CLASSES_ZOOMBAR_H

#include "CIBar.h"

class ZoomBar : public CIBar {
public:
    static ZoomBar* create();
    bool init() override { return true; }

    /// Back to 100 % (observer of "notificationSetZoomBar").
    void setUIValue(pel2d::CCObject* object = nullptr);
    /// The slider's value, 1.0 = 100 %.
    float getZoomRatio();
    /// Sets the slider (clamped to 0.2-8.0), which posts the zoom.
    void setZoomRatio(float ratio);

private:
    float m_fRatio = 1.0f;
};

#endif  // PELORIN_CLASSES_ZOOMBAR_H
