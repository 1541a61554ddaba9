// The advanced text features panel: text mode, edge and wrapped lines.
// (A stand-in until the panel is built: it has the panel's place, size and the operations the
// workspace calls.)
#ifndef PELORIN_CLASSES_TEXTADVANCEDFEATURESPANEL_H
#define PELORIN_CLASSES_TEXTADVANCEDFEATURESPANEL_H

#include "CIPanel.h"
class DrawView;

class TextAdvancedFeaturesPanel : public CIPanel {
public:
    static TextAdvancedFeaturesPanel* create();
    bool init() override { return true; }

    void SetView(DrawView* view) { m_pView = view; }
    /// Observer of "notificationSetEdgePanelAdvanceDrawingFormat".
    void setAdvancedDrawingFormat(pel2d::CCObject* dictionary);

private:
    DrawView* m_pView = nullptr;
};

#endif  // PELORIN_CLASSES_TEXTADVANCEDFEATURESPANEL_H
