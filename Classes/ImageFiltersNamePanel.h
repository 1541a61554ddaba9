// The filter-name panel: the list of image filters.
// (A stand-in until the panel is built: it has the panel's place, size and the operations the
// workspace calls.)
#ifndef PELORIN_CLASSES_IMAGEFILTERSNAMEPANEL_H
#define PELORIN_CLASSES_IMAGEFILTERSNAMEPANEL_H

#include "CIPanel.h"
class DrawView;

class ImageFiltersNamePanel : public CIPanel {
public:
    static ImageFiltersNamePanel* create();
    bool init() override { return true; }

    void SetView(DrawView* view) { m_pView = view; }

private:
    DrawView* m_pView = nullptr;
};

#endif  // PELORIN_CLASSES_IMAGEFILTERSNAMEPANEL_H
