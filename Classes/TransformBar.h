// The transform bar: rotation angle by value and slider, apply and cancel.
// (A stand-in until the bar is built: it has the bar's place, size and the operations the
// workspace calls.)
#ifndef PELORIN_CLASSES_TRANSFORMBAR_H
#define PELORIN_CLASSES_TRANSFORMBAR_H

#include "CIBar.h"
class DrawView;

class TransformBar : public CIBar {
public:
    static TransformBar* create();
    bool init() override { return true; }

    void SetView(DrawView* view) { m_pView = view; }
    /// Observer of "notificationSetTransformBar": the angle back to 0.
    void setUIValue(pel2d::CCObject* object = nullptr);

private:
    DrawView* m_pView = nullptr;
};

#endif  // PELORIN_CLASSES_TRANSFORMBAR_H
