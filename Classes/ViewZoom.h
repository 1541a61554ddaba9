// The canvas rectangle a zoom shows: the size that counts as 100 % over the zoom ratio, about
// the centre of the view it zooms from. The library shows whole canvas units, and a rectangle of
// an odd width has no whole unit at its centre: read back from the library at every step, the
// centre would move by the half unit the rounding drops, and zooming in and back out would leave
// the view elsewhere, a little further at every turn of the wheel. The exact centre is kept from
// one zoom to the next instead, for as long as nothing else has moved the view.
#ifndef PELORIN_CLASSES_VIEWZOOM_H
#define PELORIN_CLASSES_VIEWZOOM_H

#include "kestrum/kestrum.h"

class ViewZoom {
public:
    struct Step {
        ZP_RECT view;  // the rectangle to show, in whole units
        float width;   // its size before it was rounded to whole units
        float height;
    };

    /// The rectangle that shows the canvas at ratio (1 for 100 %), zooming from shown, the one
    /// shown now: width100 x height100 over ratio, about the centre shown.
    Step zoom(const ZP_RECT& shown, int width100, int height100, float ratio);

private:
    ZP_RECT m_zoomed{};    // what the last zoom gave
    double m_centreX = 0;  // its exact centre
    double m_centreY = 0;
    bool m_kept = false;
};

#endif  // PELORIN_CLASSES_VIEWZOOM_H
