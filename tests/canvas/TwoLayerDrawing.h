// The small drawing the tests of damaged drawings start from: two paint layers of two strokes
// each, every second stroke over the first (versions stored against others), layer 2 active.
#pragma once

#include "CanvasTestUtil.h"

namespace canvas_test {

class TwoLayerDrawingTest : public CanvasTest {
protected:
    // Paints the two layers on the open canvas, left open.
    void PaintTwoLayers() {
        void* b = Brush();
        ASSERT_TRUE(PumpUntilIdle());
        Stroke(b, 0x0000FF, 20, 20, 200, 60);
        Stroke(b, 0xFF0000, 30, 40, 180, 90);
        ZPD_Layer_Add(handle, 1);
        ASSERT_TRUE(PumpUntilIdle());
        Stroke(b, 0x00FF00, 30, 200, 220, 120);
        Stroke(b, 0x00FFFF, 40, 150, 140, 230);
    }
};

}  // namespace canvas_test
