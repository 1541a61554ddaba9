// The background panel: background tiles, import and scale.
// (A stand-in until the panel is built: it has the panel's place, size and the operations the
// workspace calls.)
#ifndef PELORIN_CLASSES_BACKGROUNDPANEL_H
#define PELORIN_CLASSES_BACKGROUNDPANEL_H

#include "CIPanel.h"
class DrawView;

class BackgroundPanel : public CIPanel {
public:
    static BackgroundPanel* create();
    bool init() override { return true; }

    void setView(DrawView* view) { m_pView = view; }
    /// A negative ratio re-reads the canvas view's ratio.
    void setZoomRatio(float ratio);
    void scrollWheel(float dx, float dy);

private:
    DrawView* m_pView = nullptr;
};

#endif  // PELORIN_CLASSES_BACKGROUNDPANEL_H
