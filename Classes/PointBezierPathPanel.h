// The Bezier path panel: the cubic Bezier curve P0-P3 along which the active text layer lays out
// its text. Fifteen preset shapes, applied from the current start point, and eight sliders that
// move one coordinate of one point each. The sliders hold view positions, the layer's format
// canvas coordinates. Like the text bar it reads the active layer's whole format, changes it and
// writes it back, and shows the path the canvas view broadcasts for the active text layer without
// writing anything back (the posting flag is off until 0.5 s after a broadcast or a preset).
#ifndef PELORIN_CLASSES_POINTBEZIERPATHPANEL_H
#define PELORIN_CLASSES_POINTBEZIERPATHPANEL_H

#include "CCControl.h"
#include "CIPanel.h"

class DrawView;

class PointBezierPathPanel : public CIPanel {
public:
    /// Tags of the controls: presets 1 to kPresetCount, sliders kTagFirstSlider + k and their
    /// labels kTagFirstLabel + k for row k (0 p[0].x, 1 p[0].y, ... 7 p[3].y).
    enum { kPresetCount = 15, kTagFirstSlider = 101, kTagFirstLabel = 201, kRowCount = 8 };

    PointBezierPathPanel();
    virtual ~PointBezierPathPanel();
    static PointBezierPathPanel* create();
    bool init() override { return true; }

    /// The panel's size without its done button, then its controls for the height.
    void setContentSize(const pel2d::CCSize& size) override;
    void SetView(DrawView* view) { m_pView = view; }
    /// Observer of "notificationSetPointBezierPathPanel": the sliders show the eight view
    /// positions, nothing is written to the layer.
    void setPathType(pel2d::CCObject* dictionary);
    void setCanBePostNotification();
    bool canBePostNotification() const { return m_bCanBePostNotification; }

    /// A preset (the sender's tag) from the current start point.
    void onButton(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);
    /// One coordinate of one point from its slider.
    void sliderChanged(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);

private:
    void buildControls(float height);

    bool m_bCanBePostNotification;
    DrawView* m_pView;
};

#endif  // PELORIN_CLASSES_POINTBEZIERPATHPANEL_H
