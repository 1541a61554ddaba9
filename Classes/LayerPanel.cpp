// Stand-in of the layer panel: what the workspace calls, until the real one is built.
#include "LayerPanel.h"

using namespace pel2d;

LayerPanel::LayerPanel(CCSize panelSize, CCSize, DrawView* view) : m_pView(view) {
    setClassName("LayerPanel");
    setContentSize(panelSize);
}

LayerPanel::~LayerPanel() {}

void LayerPanel::tableViewReload(CCObject*) {}
void LayerPanel::setTableViewAddLayer(CCObject*) {}
void LayerPanel::updateCell(CCObject*) {}
void LayerPanel::setBackgroundCell(CCObject*) {}
void LayerPanel::scrollWheel(float, float) {}
