// The Bezier path panel: presets and the four path points of the active text layer.
// (A stand-in until the panel is built: it has the panel's place, size and the operations the
// workspace calls.)
#ifndef PELORIN_CLASSES_POINTBEZIERPATHPANEL_H
#define PELORIN_CLASSES_POINTBEZIERPATHPANEL_H

#include "CIPanel.h"
class DrawView;

class PointBezierPathPanel : public CIPanel {
public:
    static PointBezierPathPanel* create();
    bool init() override { return true; }

    void SetView(DrawView* view) { m_pView = view; }
    /// Observer of "notificationSetPointBezierPathPanel".
    void setPathType(pel2d::CCObject* dictionary);

private:
    DrawView* m_pView = nullptr;
};

#endif  // PELORIN_CLASSES_POINTBEZIERPATHPANEL_H
