// The tool palette: one column of tool buttons (zoom and pan, effect, text, pick colour, eraser,
// brush, transform, move) and one button per loaded plug-in. Selecting a tool posts the
// notifications that show its bar and switch the mode.
// (A stand-in until the palette's buttons are built: the tool entry points post as the buttons
// will.)
#ifndef PELORIN_CLASSES_TOOLPANEL_H
#define PELORIN_CLASSES_TOOLPANEL_H

#include "CIPanel.h"

class ToolPanel : public CIPanel {
public:
    static ToolPanel* create();
    bool init() override { return true; }

    void toolBrush();
    void toolEraser();
    void toolText();
    void toolImage();
    void toolPlay();
    void toolPickColor();
    void toolCanvasZoom();
};

#endif  // PELORIN_CLASSES_TOOLPANEL_H
