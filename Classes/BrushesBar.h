// The brushes bar: favourite brushes, the replace button and the radius, opacity, pressure and hardness sliders.
// (A stand-in until the bar is built: it has the bar's place, size and the operations the
// workspace calls.)
#ifndef PELORIN_CLASSES_BRUSHESBAR_H
#define PELORIN_CLASSES_BRUSHESBAR_H

#include "CIBar.h"
#include "BrushDelegate.h"

class BrushesBar : public CIBar {
public:
    static BrushesBar* create();
    bool init() override { return true; }

    void setBrushDelegate(BrushDelegate* delegate) { m_pDelegate = delegate; }
    BrushDelegate* getBrushDelegate() { return m_pDelegate; }
    /// The selected favourite becomes the canvas view's brush; its remembered slider values return.
    void setCurrentBrush();
    /// Rebuilds the favourite buttons from the favourites file.
    void refreshBrushes();

private:
    BrushDelegate* m_pDelegate = nullptr;
};

#endif  // PELORIN_CLASSES_BRUSHESBAR_H
