// The favourite-brush panel: five brush categories, the favourites row and a live preview.
// (A stand-in until the panel is built: it has the panel's place, size and the operations the
// workspace calls.)
#ifndef PELORIN_CLASSES_ADDBRUSHPANEL_H
#define PELORIN_CLASSES_ADDBRUSHPANEL_H

#include "CIPanel.h"

class AddBrushPanel : public CIPanel {
public:
    static AddBrushPanel* create();
    bool init() override { return true; }

private:
};

#endif  // PELORIN_CLASSES_ADDBRUSHPANEL_H
