// The layer panel: the layer table (the canvas view is its data source and delegate), the
// background row and the add, delete and clear buttons.
// (A stand-in until the panel is built: it has the panel's place, size and the operations the
// workspace calls.)
#ifndef PELORIN_CLASSES_LAYERPANEL_H
#define PELORIN_CLASSES_LAYERPANEL_H

#include "CIPanel.h"

class DrawView;

class LayerPanel : public CIPanel {
public:
    LayerPanel(pel2d::CCSize panelSize, pel2d::CCSize cellSize, DrawView* view);
    virtual ~LayerPanel();

    void tableViewReload(pel2d::CCObject* object = nullptr);
    void setTableViewAddLayer(pel2d::CCObject* object = nullptr);
    /// Observer of "notificationTableViewReloadCell" (a CCInteger row).
    void updateCell(pel2d::CCObject* row);
    /// Observer of "notificationSetBackgroundCell" (a CCString background name).
    void setBackgroundCell(pel2d::CCObject* name);
    void scrollWheel(float dx, float dy);

private:
    DrawView* m_pView;
};

#endif  // PELORIN_CLASSES_LAYERPANEL_H
