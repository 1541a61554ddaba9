// The eraser bar: the eraser brushes and their sliders.
// (A stand-in until the bar is built: it has the bar's place, size and the operations the
// workspace calls.)
#ifndef PELORIN_CLASSES_ERASERBAR_H
#define PELORIN_CLASSES_ERASERBAR_H

#include "CIBar.h"
#include "BrushDelegate.h"

class EraserBar : public CIBar {
public:
    static EraserBar* create();
    bool init() override { return true; }

    void setBrushDelegate(BrushDelegate* delegate) { m_pDelegate = delegate; }
    BrushDelegate* getBrushDelegate() { return m_pDelegate; }
    /// The selected eraser becomes the canvas view's brush.
    void setCurrentEraser();

private:
    BrushDelegate* m_pDelegate = nullptr;
};

#endif  // PELORIN_CLASSES_ERASERBAR_H
