// The colour panel: colour wheel, swatch and custom colours.
// (A stand-in until the panel is built: it has the panel's place, size and the operations the
// workspace calls.)
#ifndef PELORIN_CLASSES_COLORPANEL_H
#define PELORIN_CLASSES_COLORPANEL_H

#include "CIPanel.h"

class ColorPanel : public CIPanel {
public:
    static ColorPanel* create();
    bool init() override { return true; }

    void setRGBColor(int r, int g, int b);
    void getRGBColor(int* r, int* g, int* b);

private:
    int m_nRed = 0, m_nGreen = 0, m_nBlue = 0;
};

#endif  // PELORIN_CLASSES_COLORPANEL_H
